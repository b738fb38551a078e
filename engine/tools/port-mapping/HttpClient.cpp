#include "engine/tools/port-mapping/HttpClient.h"

#include <algorithm>
#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <cerrno>

#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Clock.h"

namespace tools::upnp {

using core::common::Log;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

struct HttpClient::Network {
    explicit Network(asio::io_context& io) : io(io), resolver(io), socket(io), timer(io) {}
    asio::io_context& io;
    tcp::resolver resolver;
    tcp::socket socket;
    // A redirect arms it again for the next request: the time-out of the one before never ends that one.
    core::tarnel::Timer timer;
    std::array<char, 4096> buffer{};
    std::string outgoing;
};

HttpClient::HttpClient(asio::io_context& ioService, std::shared_ptr<HttpClientListener> listener)
    : net_(std::make_unique<Network>(ioService)), listener_(std::move(listener)) {}

HttpClient::~HttpClient() = default;

void HttpClient::download(const std::string& target, bool keepRedirectCount) {
    close();
    closed_ = false;
    finished_ = false;
    url = target;
    localAddress.clear();
    responseCode = -1;
    responseVersion.clear();
    responseDetails.clear();
    responseHeaders.clear();
    responseBody.clear();
    succeeded = false;
    pending_.clear();
    contentLength_ = -1;
    chunked_ = headerComplete_ = bodyComplete_ = false;
    if (!keepRedirectCount) {
        redirects_ = 0;
    }
    std::string scheme;
    std::string directory;
    uint16_t port = 0;
    core::common::parseUrl(url, scheme, host_, port, directory, requestUri_, true);
    if (requestUri_.empty()) {
        requestUri_ = "/";
    }
    if (port != 0) {
        port_ = port;
        hostValue_ = core::common::format("%s:%u", host_.c_str(), port);
    } else {
        port_ = scheme == "https" ? 443 : 80;
        hostValue_ = host_;
    }
    Log::trace("tools::upnp::HttpClient(%d)::[%s]Start download url(%s) ...", __LINE__, taskName.c_str(),
               url.c_str());

    auto self = shared_from_this();
    net_->timer.expiresAfter(int64_t{std::max(timeoutMs, 1)} * 1000);
    net_->timer.asyncWait([self](int error) {
        if (error != 0 || self->closed_) {
            return;
        }
        Log::info("tools::upnp::HttpClient(%d)::[%s]Request timed out, url(%s)", __LINE__,
                  self->taskName.c_str(), self->url.c_str());
        self->finish();
    });
    if (!core::common::LoopbackGuard::allow(host_, "port mapping")) {
        boost::asio::post(net_->resolver.get_executor(),
                          [self]() { self->onResolved(EACCES, "outside loopback", "", 0); });
        return;
    }
    net_->resolver.async_resolve(
        host_, std::to_string(port_), tcp::resolver::address_configured,
        [self](const boost::system::error_code& error, tcp::resolver::results_type results) {
            if (error || results.empty()) {
                self->onResolved(error ? error.value() : -1, error ? error.message() : "no address", "", 0);
                return;
            }
            const auto endpoint = results.begin()->endpoint();
            self->onResolved(0, "", endpoint.address().to_string(), endpoint.port());
        });
}

void HttpClient::onResolved(int error, const std::string& message, const std::string& address,
                            uint16_t port) {
    if (closed_) {
        return;
    }
    if (error != 0) {
        Log::info("tools::upnp::HttpClient(%d)::[%s]Resolve domain failed, host(%s), url(%s) (%u:%s)",
                  __LINE__, taskName.c_str(), host_.c_str(), url.c_str(), static_cast<unsigned>(error),
                  message.c_str());
        finish();
        return;
    }
    remote_ = core::common::format("%s:%u", address.c_str(), port);
    boost::system::error_code ignored;
    const tcp::endpoint endpoint(asio::ip::make_address(address, ignored), port);
    auto self = shared_from_this();
    net_->socket.async_connect(endpoint, [self](const boost::system::error_code& e) {
        self->onConnected(e ? e.value() : 0, e ? e.message() : "");
    });
}

void HttpClient::onConnected(int error, const std::string& message) {
    if (closed_) {
        return;
    }
    if (error != 0) {
        Log::info("tools::upnp::HttpClient(%d)::[%s]Connect to server failed, host(%s), url(%s) (%u:%s)",
                  __LINE__, taskName.c_str(), host_.c_str(), url.c_str(), static_cast<unsigned>(error),
                  message.c_str());
        finish();
        return;
    }
    boost::system::error_code ignored;
    localAddress = net_->socket.local_endpoint(ignored).address().to_string();
    std::string& out = net_->outgoing;
    out = core::common::format(
        "%s %s %s\r\nHost: %s\r\nAccept: */*\r\nUser-Agent: Tarnel Downloader/%d.%d.%d\r\nAccept-Encoding: "
        "none\r\nConnection: close\r\n",
        method.empty() ? "POST" : method.c_str(), requestUri_.c_str(),
        httpVersion.empty() ? "HTTP/1.0" : httpVersion.c_str(), hostValue_.c_str(), 1, 0, 22);
    for (const auto& [name, value] : requestHeaders) {
        out += name + ": " + value + "\r\n";
    }
    if (!requestBody.empty()) {
        out += core::common::format("Content-Length: %d\r\n\r\n", static_cast<int>(requestBody.size()));
        out += requestBody;
    } else {
        out += "\r\n";
    }
    auto self = shared_from_this();
    asio::async_write(net_->socket, asio::buffer(out), [self](const boost::system::error_code& e, size_t) {
        if (self->closed_ || !e) {
            return;
        }
        Log::info("tools::upnp::HttpClient(%d)::Write failed to(%s), url(%s) (%u:%s)", __LINE__,
                  self->remote_.c_str(), self->url.c_str(), static_cast<unsigned>(e.value()),
                  e.message().c_str());
        self->finish();
    });
    readMore();
}

void HttpClient::readMore() {
    if (closed_) {
        return;
    }
    auto self = shared_from_this();
    net_->socket.async_read_some(
        asio::buffer(net_->buffer), [self](const boost::system::error_code& e, size_t count) {
            self->onRead(e ? e.value() : 0, e == asio::error::eof, e ? e.message() : "", count);
        });
}

void HttpClient::onRead(int error, bool endOfFile, const std::string& message, size_t count) {
    if (closed_) {
        return;
    }
    if (error != 0) {
        if (endOfFile && headerComplete_ && contentLength_ < 0 && !chunked_) {
            bodyComplete_ = true;
            succeeded = true;
        }
        Log::info("tools::upnp::HttpClient(%d)::[%s]Read failed from(%s), url(%s) (%u:%s)", __LINE__,
                  taskName.c_str(), remote_.c_str(), url.c_str(), static_cast<unsigned>(error),
                  message.c_str());
        finish();
        return;
    }
    pending_.append(net_->buffer.data(), count);
    for (;;) {
        const int step = parseStep();
        if (step < 0) {
            finish();
            return;
        }
        if (bodyComplete_) {
            succeeded = true;
            finish();
            return;
        }
        if (step == 0 || pending_.empty()) {
            break;
        }
    }
    readMore();
}

bool HttpClient::parseHeader(const std::string& block) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos) {
            end = block.size();
        }
        lines.push_back(block.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) {
        return false;
    }
    std::vector<std::string> parts;
    const std::string& first = lines[0];
    size_t position = 0;
    while (parts.size() < 2 && position <= first.size()) {
        const size_t space = first.find(' ', position);
        if (space == std::string::npos) {
            break;
        }
        parts.push_back(first.substr(position, space - position));
        position = space + 1;
    }
    parts.push_back(first.substr(std::min(position, first.size())));
    if (parts.size() < 2) {
        return false;
    }
    responseVersion = trimmed(parts[0]);
    responseCode = core::common::toInt(parts[1], 0);
    responseDetails = parts.size() > 2 ? trimmed(parts[2]) : std::string();
    contentLength_ = -1;
    for (const auto& line : lines) {
        const size_t colon = line.find(':');
        const std::string name = lowered(trimmed(colon == std::string::npos ? line : line.substr(0, colon)));
        const std::string value =
            colon == std::string::npos ? std::string() : trimmed(line.substr(colon + 1));
        responseHeaders[name] = value;
        if (name == "content-length") {
            contentLength_ = core::common::toInt(value, -1);
        } else if (name == "transfer-encoding") {
            chunked_ = lowered(value) == "chunked";
        }
    }
    return true;
}

int HttpClient::parseStep() {
    if (!headerComplete_) {
        if (pending_.size() < 4) {
            return 0;
        }
        const size_t end = pending_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (pending_.size() > kMaxHeaderBytes) {
                Log::trace(
                    "tools::upnp::HttpClient(%d)::[%s]Read invalid shakehand header length(%d/%d) from(%s)",
                    __LINE__, taskName.c_str(), static_cast<int>(pending_.size()),
                    static_cast<int>(kMaxHeaderBytes), remote_.c_str());
                return -1;
            }
            return 0;
        }
        headerComplete_ = true;
        if (!parseHeader(pending_.substr(0, end))) {
            Log::trace("tools::upnp::HttpClient(%d)::[%s]Invalid query size(%d) from(%s), first line error",
                       __LINE__, taskName.c_str(), static_cast<int>(end), remote_.c_str());
            return -1;
        }
        pending_.erase(0, end + 4);
        return 1;
    }
    if (chunked_) {
        const size_t cr = pending_.find('\r');
        if (cr == std::string::npos) {
            return 0;
        }
        size_t size = 0;
        for (size_t i = 0; i < cr; ++i) {
            const char c = pending_[i];
            const int digit =
                std::isxdigit(static_cast<unsigned char>(c))
                    ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10)
                    : 0;
            size = size * 16 + static_cast<size_t>(digit);
            if (size > maxBodyBytes) {
                break;
            }
        }
        if (size == 0) {
            bodyComplete_ = true;
            pending_.erase(0, std::min(pending_.size(), cr + 2));
            return 1;
        }
        if (responseBody.size() + size > maxBodyBytes) {
            Log::trace(
                "tools::upnp::HttpClient(%d)::[%s]Too large chunked content data length(%d/%d) from(%s)",
                __LINE__, taskName.c_str(), static_cast<int>(responseBody.size() + size),
                static_cast<int>(maxBodyBytes), remote_.c_str());
            return -1;
        }
        if (pending_.size() < cr + 2 + size + 2) {
            return 0;
        }
        responseBody.append(pending_, cr + 2, size);
        pending_.erase(0, cr + 2 + size + 2);
        return 1;
    }
    if (pending_.empty()) {
        return 0;
    }
    size_t take = pending_.size();
    if (contentLength_ > 0) {
        take = std::min<size_t>(take, static_cast<size_t>(contentLength_) - responseBody.size());
    }
    if (responseBody.size() + take > maxBodyBytes) {
        Log::trace("tools::upnp::HttpClient(%d)::[%s]Too large content data length(%d/%d) from(%s)", __LINE__,
                   taskName.c_str(), static_cast<int>(responseBody.size() + take),
                   static_cast<int>(maxBodyBytes), remote_.c_str());
        return -1;
    }
    responseBody.append(pending_, 0, take);
    pending_.erase(0, take);
    if (contentLength_ > 0 && responseBody.size() >= static_cast<size_t>(contentLength_)) {
        bodyComplete_ = true;
    }
    return 1;
}

void HttpClient::finish() {
    if (finished_) {
        return;
    }
    close();
    const auto location = responseHeaders.find("location");
    if ((responseCode == 302 || responseCode == 303) && redirects_ <= kMaxRedirects - 1 &&
        location != responseHeaders.end() && !location->second.empty()) {
        const std::string next = core::common::resolveUrl(location->second, url);
        redirects_ += 1;
        Log::info(
            "tools::upnp::HttpClient(%d)::[%s]Download auto redirect, url(%s) to(%s), redirect %d times",
            __LINE__, taskName.c_str(), url.c_str(), next.c_str(), redirects_);
        download(next, true);
        return;
    }
    finished_ = true;
    Log::trace(
        "tools::upnp::HttpClient(%d)::[%s]Download %s, url(%s), response code(%d), version(%s), details(%s), "
        "data(%d "
        "Bytes), transfer(%s)",
        __LINE__, taskName.c_str(), succeeded ? "OK" : "FAILED", url.c_str(), responseCode,
        responseVersion.c_str(), responseDetails.c_str(), static_cast<int>(responseBody.size()),
        chunked_ ? "chunked" : "normal");
    if (listener_) {
        listener_->onHttpResponse(this);
    }
}

void HttpClient::close() {
    closed_ = true;
    boost::system::error_code ignored;
    net_->timer.cancel();
    net_->resolver.cancel();
    if (net_->socket.is_open()) {
        net_->socket.shutdown(tcp::socket::shutdown_both, ignored);
        net_->socket.close(ignored);
    }
}

}  // namespace tools::upnp
