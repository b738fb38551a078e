#include "engine/tools/port-mapping/UpnpServiceImpl.h"

#include <tinyxml.h>
#include <cerrno>

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/XmlText.h"

namespace tools::upnp {

using core::common::format;
using core::common::Log;
namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

constexpr const char* kSearchText =
    "M-SEARCH * HTTP/1.1\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nMX: 3\r\n"
    "Man:\"ssdp:discover\"\r\nHOST: 239.255.255.250:1900\r\n\r\n";
constexpr const char* kIpConnection = "urn:schemas-upnp-org:service:WANIPConnection:1";
constexpr const char* kPppConnection = "urn:schemas-upnp-org:service:WANPPPConnection:1";

std::string upnpTrim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::string upnpLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool startsWithHttp(const std::string& text) {
    return upnpLower(text.substr(0, 7)) == "http://";
}

std::string upnpChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent == nullptr ? nullptr : parent->FirstChildElement(name);
    return child != nullptr && child->GetText() != nullptr ? child->GetText() : std::string();
}

const TiXmlElement* findFirstElement(const TiXmlElement* root, const char* name) {
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (std::string(child->Value()) == name) {
            return child;
        }
        if (const TiXmlElement* found = findFirstElement(child, name)) {
            return found;
        }
    }
    return nullptr;
}

int32_t numericChild(const TiXmlElement* parent, const char* name) {
    const std::string text = upnpChildText(parent, name);
    if (text.empty()) {
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0') {
        Log::info("tools::upnp::tinyxml_element:get_numeric(%d)::%s parse to int error ...", __LINE__,
                  text.c_str());
        return 0;
    }
    return static_cast<int32_t>(value);
}

const TiXmlElement* findDevice(const TiXmlElement* parent, int level, DeviceInfo& device) {
    static const char* const kTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                         "urn:schemas-upnp-org:device:WANDevice:1",
                                         "urn:schemas-upnp-org:device:WANConnectionDevice:1"};
    for (const TiXmlElement* element = parent->FirstChildElement("device"); element != nullptr;
         element = element->NextSiblingElement()) {
        if (level == 0) {
            device.friendlyName = upnpChildText(element, "friendlyName");
            device.modelDescription = upnpChildText(element, "modelDescription");
            device.modelName = upnpChildText(element, "modelName");
            device.modelNumber = upnpChildText(element, "modelNumber");
        }
        if (upnpChildText(element, "deviceType") != kTypes[level]) {
            continue;
        }
        if (level == 2) {
            return element;
        }
        const TiXmlElement* list = element->FirstChildElement("deviceList");
        return list == nullptr ? nullptr : findDevice(list, level + 1, device);
    }
    return nullptr;
}

bool isSuccessStatus(int code) {
    return code >= 200 && code <= 300;
}

}  // namespace

struct UpnpServiceImpl::Network {
    explicit Network(asio::io_context& io) : socket(io), timer(io) {}
    udp::socket socket;
    udp::endpoint target;
    udp::endpoint sender;
    asio::steady_timer timer;
    std::array<char, 4096> buffer{};
};

UpnpServiceImpl::UpnpServiceImpl(asio::io_context& ioService, MapEventListener* front,
                                 const MapSettings& settings)
    : front_(front), ioService_(ioService), settings_(settings), net_(std::make_unique<Network>(ioService)) {
    boost::system::error_code error;
    net_->socket.open(udp::v4(), error);
    net_->target = udp::endpoint(asio::ip::make_address_v4(settings.ssdpAddress, error), settings.ssdpPort);
}

UpnpServiceImpl::~UpnpServiceImpl() {
    Log::trace("UpnpServiceImpl::~UpnpServiceImpl(%d)::Object destoryed!", __LINE__);
}

void UpnpServiceImpl::map(const MapInfo& request) {
    auto self = shared_from_this();
    asio::post(ioService_, [self, request] { self->startRun(request); });
}

void UpnpServiceImpl::stop() {
    boost::system::error_code ignored;
    net_->timer.cancel();
    net_->socket.close(ignored);
    stopped_ = true;
}

void UpnpServiceImpl::startRun(const MapInfo& request) {
    current_ = request;
    current_.description = "VRN-UPNP";
    location_.clear();
    serviceType_.clear();
    controlUrl_.clear();
    localAddress_.clear();
    externalAddress_.clear();
    device_ = DeviceInfo();
    entryIndex_ = addFailures_ = searchCount_ = 0;
    searchEnded_ = false;
    onSearchTimer();
}

void UpnpServiceImpl::onSearchTimer() {
    if (!location_.empty()) {
        net_->timer.cancel();
        return;
    }
    if (searchCount_ >= kMaxSearches) {
        net_->timer.cancel();
        searchEnded_ = true;
        reportResult(current_, false, MapInfo::kNoGateway);
        return;
    }
    Log::trace("tools::upnp::UpnpServiceImpl::map(%d)::Send: \r\n%s\r\n", __LINE__, kSearchText);
    Log::trace("tools::upnp::UpnpServiceImpl::onSearchDeviceTimer(%d)::begin to search device", __LINE__);
    searchCount_ += 1;
    auto self = shared_from_this();
    if (!core::common::LoopbackGuard::allow(net_->target.address().to_string(), "upnp search")) {
        onSent(EACCES, "outside loopback");
        return;
    }
    net_->socket.async_send_to(asio::buffer(kSearchText, std::char_traits<char>::length(kSearchText)),
                               net_->target, [self](const boost::system::error_code& error, size_t) {
                                   self->onSent(error ? error.value() : 0, error ? error.message() : "");
                               });
    net_->timer.expires_after(std::chrono::seconds(2));
    net_->timer.async_wait([self](const boost::system::error_code& error) {
        if (!error) {
            self->onSearchTimer();
        }
    });
}

void UpnpServiceImpl::onSent(int error, const std::string& message) {
    if (error != 0) {
        reportResult(current_, false, MapInfo::kSearchFailed);
        if (error != asio::error::operation_aborted) {
            Log::info("tools::upnp::UpnpServiceImpl::onUdpWrite(%d)::search packet send failed %s ", __LINE__,
                      message.c_str());
        }
        return;
    }
    auto self = shared_from_this();
    net_->socket.async_receive_from(asio::buffer(net_->buffer), net_->sender,
                                    [self](const boost::system::error_code& e, size_t count) {
                                        self->onReceived(e ? e.value() : 0, e ? e.message() : "", count,
                                                         self->net_->sender.address().to_string());
                                    });
}

bool UpnpServiceImpl::parseSearchReply(const std::string& text, std::map<std::string, std::string>& headers) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) {
        Log::info("tools::upnp::UpnpServiceImpl::processSearchResult(%d)::headerLines empty ", __LINE__);
        return false;
    }
    const std::string first = upnpTrim(lines[0]);
    const size_t a = first.find(' ');
    const size_t b = a == std::string::npos ? std::string::npos : first.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos || b == a + 1 || b + 1 >= first.size()) {
        Log::info("tools::upnp::UpnpServiceImpl::processSearchResult(%d)::split headerLines failed",
                  __LINE__);
        return false;
    }
    for (const auto& line : lines) {
        const size_t colon = line.find(':');
        const std::string name =
            upnpLower(upnpTrim(colon == std::string::npos ? line : line.substr(0, colon)));
        headers[name] = colon == std::string::npos ? std::string() : upnpTrim(line.substr(colon + 1));
    }
    return true;
}

void UpnpServiceImpl::onReceived(int error, const std::string& message, size_t count,
                                 const std::string& sender) {
    if (!location_.empty()) {
        return;
    }
    if (error != 0) {
        reportResult(current_, false, MapInfo::kSearchFailed);
        if (error != asio::error::operation_aborted) {
            Log::info("tools::upnp::UpnpServiceImpl::onUdpRead(%d)::search packet receive failed %s ",
                      __LINE__, message.c_str());
        }
        return;
    }
    const std::string text(net_->buffer.data(), count);
    Log::trace("tools::upnp::UpnpServiceImpl::processSearchResult(%d)::IGD response %s", __LINE__,
               text.c_str());
    std::map<std::string, std::string> headers;
    if (!parseSearchReply(text, headers)) {
        Log::info("tools::upnp::UpnpServiceImpl::onUdpRead(%d)::processSearchResult failed ", __LINE__);
        reportResult(current_, false, MapInfo::kGatewayUnusable);
        return;
    }
    for (auto& [name, value] : headers) {
        replyHeaders_[name] = value;
    }
    const std::string location = headers["location"];
    if (location.empty()) {
        Log::info("tools::upnp::UpnpServiceImpl::onUdpRead(%d)::processSearchResult failed no location",
                  __LINE__);
        reportResult(current_, false, MapInfo::kGatewayUnusable);
        return;
    }
    // Only the gateway itself may name its description: a reply from another host of the network, or one
    // pointing elsewhere, is ignored and the search goes on.
    std::string scheme, host, directory, path;
    uint16_t port = 0;
    core::common::parseUrl(location, scheme, host, port, directory, path, false);
    if (host != sender || (!settings_.gatewayAddress.empty() && sender != settings_.gatewayAddress)) {
        Log::info("tools::upnp::UpnpServiceImpl::onUdpRead(%d)::ignore search reply from(%s), location(%s)",
                  __LINE__, sender.c_str(), location.c_str());
        return;
    }
    net_->timer.cancel();
    location_ = location;
    auto client = newClient(kDescription, "task::get-igd");
    client->method = "GET";
    client->download(location, false);
}

std::shared_ptr<HttpClient> UpnpServiceImpl::newClient(int kind, const std::string& task) {
    auto client = std::make_shared<HttpClient>(ioService_, shared_from_this());
    client->taskName = task;
    client->requestType = kind;
    client->timeoutMs = settings_.httpTimeoutMs;
    client->maxBodyBytes = settings_.httpMaxBodyBytes;
    return client;
}

int UpnpServiceImpl::onHttpResponse(HttpClient* client) {
    switch (client->requestType) {
        case kDescription:
            processIgdResponse(*client);
            break;
        case kGetEntry:
            processGetMappedPort(*client);
            break;
        case kAddMapping:
            processAddMappedPort(*client);
            break;
        case kExternalAddress:
            processGetExternalIpAddress(*client);
            break;
        default:
            break;
    }
    return 0;
}

bool UpnpServiceImpl::parseDeviceDescription(const std::string& text, const std::string& location,
                                             DeviceInfo& device, std::string& serviceType,
                                             std::string& controlUrl) {
    Log::trace("tools::upnp::UpnpServiceImpl::parseDeviceDescription(%d)::%s", __LINE__, text.c_str());
    TiXmlDocument document;
    if (!core::tarnel::parseXml(document, text)) {
        Log::info("tools::upnp::UpnpServiceImpl::parseDeviceDescription(%d)::parse xml failed", __LINE__);
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        return false;
    }
    std::string base = upnpChildText(root, "URLBase");
    if (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (const TiXmlElement* versionElement = root->FirstChildElement("specVersion")) {
        device.version =
            upnpChildText(versionElement, "major") + "." + upnpChildText(versionElement, "minor");
    }
    const TiXmlElement* found = findDevice(root, 0, device);
    if (found == nullptr) {
        return false;
    }
    const TiXmlElement* services = found->FirstChildElement("serviceList");
    if (services == nullptr) {
        Log::info(
            "tools::upnp::MapServiceImpl::parseDeviceDescription(%d)::parse xml failed cannot find "
            "serviceList",
            __LINE__);
        return false;
    }
    const TiXmlElement* chosen = nullptr;
    for (const TiXmlElement* service = services->FirstChildElement("service"); service != nullptr;
         service = service->NextSiblingElement()) {
        const std::string type = upnpChildText(service, "serviceType");
        if (type == kIpConnection || type == kPppConnection) {
            chosen = service;
            serviceType = type;
            break;
        }
    }
    if (chosen == nullptr) {
        Log::info(
            "tools::upnp::MapServiceImpl::parseDeviceDescription(%d)::parse xml failed connot find "
            "serviceType",
            __LINE__);
        return false;
    }
    const std::string control = upnpChildText(chosen, "controlURL");
    if (control.empty()) {
        Log::info(
            "tools::upnp::MapServiceImpl::parseDeviceDescription(%d)::parse xml failed control_url empty",
            __LINE__);
        return false;
    }
    if (startsWithHttp(control)) {
        controlUrl = control;
        return true;
    }
    if (startsWithHttp(base + control)) {
        controlUrl = base + control;
        return true;
    }
    std::string scheme, host, directory, path;
    uint16_t port = 0;
    core::common::parseUrl(location, scheme, host, port, directory, path, false);
    if (host.empty()) {
        return false;
    }
    const std::string joined = base + control;
    if (port == 0) {
        port = 80;
    }
    if (!joined.empty() && joined[0] == '/') {
        controlUrl = format("http://%s:%d", host.c_str(), port) + joined;
    } else {
        if (directory.empty()) {
            directory = "/";
        }
        if (directory.back() != '/') {
            directory += "/";
        }
        controlUrl = format("http://%s:%d", host.c_str(), port) + directory + joined;
    }
    return true;
}

void UpnpServiceImpl::processIgdResponse(HttpClient& client) {
    if (isSuccessStatus(client.responseCode) && !client.responseBody.empty()) {
        localAddress_ = client.localAddress;
        current_.internalClient = localAddress_;
        if (parseDeviceDescription(client.responseBody, location_, device_, serviceType_, controlUrl_)) {
            Log::trace(
                "tools::upnp::UpnpServiceImpl::getExternalIpAddress(%d)::getExternalIpAddress %s internal %u "
                "external %u",
                __LINE__, current_.protocol.c_str(), current_.internalPort, current_.externalPort);
            sendSoapRequest(kExternalAddress, "", "GetExternalIPAddress");
            return;
        }
        Log::info(
            "tools::upnp::UpnpServiceImpl::processIgdResponse(%d)::parseDeviceDescription failed "
            "responseCode %d",
            __LINE__, client.responseCode);
    } else {
        Log::info(
            "tools::upnp::UpnpServiceImpl::processIgdResponse(%d)::processIgdResponse failed responseCode %d",
            __LINE__, client.responseCode);
    }
    reportResult(current_, false, MapInfo::kGatewayUnusable);
}

void UpnpServiceImpl::processGetExternalIpAddress(HttpClient& client) {
    if (isSuccessStatus(client.responseCode) && !client.responseBody.empty()) {
        TiXmlDocument document;
        const TiXmlElement* root =
            core::tarnel::parseXml(document, client.responseBody) ? document.RootElement() : nullptr;
        const TiXmlElement* answer =
            root == nullptr ? nullptr : findFirstElement(root, "u:GetExternalIPAddressResponse");
        if (answer != nullptr) {
            externalAddress_ = upnpChildText(answer, "NewExternalIPAddress");
        } else {
            Log::info("tools::upnp::UpnpServiceImpl::parseExternalIpAddress(%d)::parse xml failed", __LINE__);
        }
        current_.externalAddress = externalAddress_;
    } else {
        Log::info(
            "tools::upnp::UpnpServiceImpl::processGetExternalIpAddress(%d)::Get external ip "
            "failed,responseCode %d",
            __LINE__, client.responseCode);
    }
    getGenericPortMappingEntry(0);
}

void UpnpServiceImpl::getGenericPortMappingEntry(int index) {
    entryIndex_ = index;
    sendSoapRequest(kGetEntry, format("<NewPortMappingIndex>%d</NewPortMappingIndex>", index),
                    "GetGenericPortMappingEntry");
}

void UpnpServiceImpl::processGetMappedPort(HttpClient& client) {
    if (!isSuccessStatus(client.responseCode) || client.responseBody.empty()) {
        Log::info(
            "tools::upnp::UpnpServiceImpl::processGetMappedPort(%d)::parsePortMappingInfo failed,error_code "
            "%d",
            __LINE__, client.responseCode);
        addPortMapping();
        return;
    }
    TiXmlDocument document;
    const TiXmlElement* root =
        core::tarnel::parseXml(document, client.responseBody) ? document.RootElement() : nullptr;
    const TiXmlElement* entry =
        root == nullptr ? nullptr : findFirstElement(root, "u:GetGenericPortMappingEntryResponse");
    if (entry == nullptr) {
        Log::info(
            "tools::upnp::UpnpServiceImpl::processGetMappedPort(%d)::parsePortMappingInfo failed,error_code "
            "%d",
            __LINE__, client.responseCode);
        reportResult(current_, false, MapInfo::kGatewayUnusable);
        return;
    }
    MapInfo found;
    found.description = upnpChildText(entry, "NewPortMappingDescription");
    found.externalPort = static_cast<uint16_t>(numericChild(entry, "NewExternalPort"));
    found.internalPort = static_cast<uint16_t>(numericChild(entry, "NewInternalPort"));
    found.protocol = upnpChildText(entry, "NewProtocol");
    found.internalClient = upnpChildText(entry, "NewInternalClient");
    found.enabled = static_cast<uint32_t>(numericChild(entry, "NewEnabled"));
    found.leaseDuration = static_cast<uint32_t>(numericChild(entry, "NewLeaseDuration"));
    if (found.internalPort == current_.internalPort &&
        upnpLower(found.protocol) == upnpLower(current_.protocol) && found.internalClient == localAddress_ &&
        found.enabled != 0) {
        Log::info("tools::upnp::UpnpServiceImpl::processGetMappedPort(%d)::Map Port already exsists. %s",
                  __LINE__, describeMapping(current_).c_str());
        found.externalAddress = externalAddress_;
        reportResult(found, true, MapInfo::kSuccess);
        return;
    }
    if (entryIndex_ < 101) {
        getGenericPortMappingEntry(entryIndex_ + 1);
        return;
    }
    Log::info(
        "tools::upnp::UpnpServiceImpl::processGetMappedPort(%d)::Map Port failed,tryed so many times. %s",
        __LINE__, describeMapping(current_).c_str());
    reportResult(current_, false, MapInfo::kNoMatchingEntry);
}

void UpnpServiceImpl::addPortMapping() {
    sendSoapRequest(
        kAddMapping,
        format("<NewRemoteHost></NewRemoteHost>\r\n<NewExternalPort>%u</NewExternalPort>\r\n<NewProtocol>%s<"
               "/NewProtocol>\r\n<NewInternalPort>%u</NewInternalPort>\r\n<NewInternalClient>%s</"
               "NewInternalClient>\r\n<NewEnabled>1</NewEnabled>\r\n<NewPortMappingDescription>%s</"
               "NewPortMappingDescription>\r\n<NewLeaseDuration>%d</NewLeaseDuration>\r\n",
               current_.externalPort, current_.protocol.c_str(), current_.internalPort,
               current_.internalClient.c_str(), current_.description.c_str(),
               static_cast<int>(current_.leaseDuration)),
        "AddPortMapping");
}

void UpnpServiceImpl::processAddMappedPort(HttpClient& client) {
    if (isSuccessStatus(client.responseCode) && !client.responseBody.empty()) {
        Log::info("tools::upnp::UpnpServiceImpl::processAddMappedPort(%d)::Map Port succuss : %s", __LINE__,
                  describeMapping(current_).c_str());
        reportResult(current_, true, MapInfo::kSuccess);
        return;
    }
    const int taken = addFailures_++;
    if (taken > 4) {
        Log::info(
            "tools::upnp::UpnpServiceImpl::processAddMappedPort(%d)::Map Port failed, tryed more then 5 "
            "times: %s",
            __LINE__, describeMapping(current_).c_str());
        reportResult(current_, false, MapInfo::kAddRefused);
        return;
    }
    Log::info(
        "tools::upnp::UpnpServiceImpl::processAddMappedPort(%d)::Add port mapping(%d=>%d failed) retry, "
        "response %d",
        __LINE__, current_.internalPort, current_.externalPort, client.responseCode);
    current_.externalPort = static_cast<uint16_t>(current_.externalPort + addFailures_);
    addPortMapping();
}

void UpnpServiceImpl::sendSoapRequest(int kind, const std::string& arguments, const std::string& action) {
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    body +=
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n";
    body += "<s:Body>\r\n";
    body += format("<u:%s xmlns:u=\"%s\">\r\n", action.c_str(), serviceType_.c_str());
    body += arguments + format("</u:%s>\r\n", action.c_str());
    body += "</s:Body>\r\n";
    body += "</s:Envelope>\r\n";
    auto client = newClient(kind, format("task::type-%d", kind));
    client->method = "POST";
    client->requestHeaders["Content-Type"] = "text/xml ; charset=\"utf-8\"";
    client->requestHeaders["SOAPACTION"] = "\"" + serviceType_ + "#" + action + "\"";
    client->requestBody = body;
    client->download(controlUrl_, false);
}

void UpnpServiceImpl::reportResult(const MapInfo& info, bool success, int status) {
    MapInfo copy = info;
    copy.status = status;
    copy.deviceVersion = device_.version;
    copy.deviceModel = device_.modelName;
    if (!stopped_ && front_ != nullptr) {
        front_->onMapResult(copy, success);
    }
}

std::string UpnpServiceImpl::describeMapping(const MapInfo& info) const {
    return format("%s %s:%d-->%s:%d Device (%s) Ver %s", info.protocol.c_str(), info.internalClient.c_str(),
                  info.internalPort, info.externalAddress.c_str(), info.externalPort,
                  device_.modelName.c_str(), device_.version.c_str());
}

}  // namespace tools::upnp
