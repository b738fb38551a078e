#include "engine/front/wrapper/VrnUrl.h"

#include <cstdio>
#include <cstring>

#include "platform/foundation/Base64.h"
#include "platform/net/DeviceInfo.h"

std::string vrnEscapeUrl(const std::string& text, const char* alsoPlain) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || (c != 0 && std::strchr(alsoPlain, c) != nullptr);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string vrnBase64Text(const std::string& text) {
    return text.empty() ? std::string() : base64Encode(text);
}

VrnUrl::VrnUrl(const std::string& url, int64_t port, const std::string& other)
    : escapedUrl(vrnEscapeUrl(url)), port(static_cast<int>(port)), other(other) {}

std::string VrnUrl::createUrl(const std::string& path) const {
    std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/" + path + "?enc=" + enc + "&url=" + escapedUrl;
    if (!other.empty())
        url += "&" + other;
    return url;
}

std::string VrnUrl::getDeviceParams() {
    return vrnBase64Text("product=" + DeviceInfo::systemName() + "&platform=" + DeviceInfo::model() +
                         "&version=" + DeviceInfo::systemVersion());
}

std::string VrnUrl::getDeviceParams1() {
    return vrnBase64Text("model=" + DeviceInfo::model() + "&version=" + DeviceInfo::systemVersion() +
                         "&mac=" + DeviceInfo::macAddress());
}
