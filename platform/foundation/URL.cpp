/*
 * Parsing first checks the bytes and escapes, then cuts the text apart: fragment, query, scheme,
 * authority, and what is left is the path. The pieces are stored still encoded; path() decodes on
 * request, and the last component and extension are taken from its result. File URLs are encoded
 * and sent through the same parser, while appending goes through URLComponents, which builds new
 * text and parses that.
 */
#include "platform/foundation/URL.h"

#include <filesystem>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLComponents.h"

namespace {
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Bytes a URL may hold as they are: unreserved, reserved and "%" (checked separately).
bool isUrlByte(unsigned char c) {
    static const CharacterSet allowed =
        CharacterSet::URLUnreservedCharacterSet().adding(":/?#[]@!$&'()*+,;=%");
    return allowed.contains(c);
}

bool isSchemeStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSchemeByte(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
}  // namespace

std::optional<URL> URL::URLWithString(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!isUrlByte(c)) {
            return std::nullopt;
        }
        // Both digits must lie inside the text: in "a%4" the escape starts at 1, and 1 + 2 reaches
        // the size of 3, so it is refused.
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) {
            return std::nullopt;
        }
    }
    URL url;
    url.text_ = text;
    std::string_view rest(text);

    // The fragment is cut before the query because a "?" after "#" belongs to the fragment:
    // "a#b?c" has the fragment "b?c" and no query. A bare trailing "#" or "?" gives a present but
    // empty value.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (!rest.empty() && isSchemeStart(rest[0])) {
        std::size_t i = 1;
        while (i < rest.size() && isSchemeByte(rest[i])) {
            ++i;
        }
        // Without a colon right after the scheme bytes the text stays part of the path: "img/a:b"
        // stops at the slash and has no scheme.
        if (i < rest.size() && rest[i] == ':') {
            url.scheme_ = std::string(rest.substr(0, i));
            rest = rest.substr(i + 1);
        }
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // The last "@" ends the user info, so earlier ones stay in it; the first colon inside then
        // splits user from password.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            auto colon = userInfo.find(':');
            url.user_ = std::string(userInfo.substr(0, colon));
            if (colon != std::string_view::npos) {
                url.password_ = std::string(userInfo.substr(colon + 1));
            }
        }
        std::string_view portText;
        // A bracketed host may hold colons, so the port is looked for only after the "]":
        // "[::1]:80" gives host "::1" and port 80. The brackets are not stored;
        // URLComponents::string() puts them back.
        if (!authority.empty() && authority[0] == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            url.host_ = std::string(authority.substr(1, close - 1));
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') {
                    return std::nullopt;
                }
                portText = after.substr(1);
            }
        } else {
            // The first colon ends a plain host. A second one lands in the port text and fails the
            // digit check; a colon with nothing after it means no port.
            auto colon = authority.find(':');
            url.host_ = std::string(authority.substr(0, colon));
            if (colon != std::string_view::npos) {
                portText = authority.substr(colon + 1);
            }
        }
        if (url.host_.find_first_of("[]") != std::string::npos) {
            return std::nullopt;
        }
        if (!portText.empty()) {
            // Five digits reach at most 99999, so the sum below cannot overflow before the range
            // check.
            if (portText.size() > 5) {
                return std::nullopt;
            }
            int port = 0;
            for (char c : portText) {
                if (c < '0' || c > '9') {
                    return std::nullopt;
                }
                port = port * 10 + (c - '0');
            }
            if (port > 65535) {
                return std::nullopt;
            }
            url.port_ = port;
        }
    }
    // Brackets pass the byte check but are refused in the path. The query and fragment were cut
    // off earlier and may hold them.
    if (rest.find_first_of("[]") != std::string_view::npos) {
        return std::nullopt;
    }
    url.path_ = std::string(rest);
    return url;
}

URL URL::fileURLWithPath(const std::string& path) {
    std::filesystem::path absolute(path);
    if (absolute.is_relative()) {
        std::error_code ec;
        absolute = std::filesystem::absolute(absolute, ec);
    }
    std::string encoded =
        addingPercentEncoding(absolute.string(), CharacterSet::URLPathAllowedCharacterSet());
    return *URLWithString("file://" + encoded);
}

std::string URL::path() const {
    return removingPercentEncoding(path_).value_or(path_);
}

bool URL::isFileURL() const {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "FILE" matches too.
    return scheme_.size() == 4 && (scheme_[0] == 'f' || scheme_[0] == 'F') && (scheme_[1] | 0x20) == 'i' &&
           (scheme_[2] | 0x20) == 'l' && (scheme_[3] | 0x20) == 'e';
}

std::string URL::lastPathComponent() const {
    std::string decoded = path();
    // Trailing slashes are ignored, so "/a/b//" gives "b"; the size test keeps the root as "/".
    while (decoded.size() > 1 && decoded.back() == '/') {
        decoded.pop_back();
    }
    if (decoded == "/") {
        return decoded;
    }
    auto slash = decoded.rfind('/');
    return slash == std::string::npos ? decoded : decoded.substr(slash + 1);
}

std::string URL::pathExtension() const {
    std::string last = lastPathComponent();
    auto dot = last.rfind('.');
    // A leading dot marks no extension and a final dot has nothing after it: ".profile" and "a."
    // give "", "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) {
        return {};
    }
    return last.substr(dot + 1);
}

URL URL::URLByAppendingPathComponent(const std::string& component) const {
    URLComponents components(*this);
    std::string joined = components.path;
    if (joined.empty() || joined.back() != '/') {
        joined.push_back('/');
    }
    std::string_view tail(component);
    // Slashes at the front of the component are dropped, so "/a" and "//b" join as "/a/b".
    while (!tail.empty() && tail.front() == '/') {
        tail.remove_prefix(1);
    }
    joined += tail;
    components.path = joined;
    components.setPercentEncodedQuery(std::nullopt);
    components.fragment.reset();
    auto url = components.url();
    // When the components make no valid URL, the result is this URL unchanged, with its query and
    // fragment.
    return url ? *url : *this;
}
