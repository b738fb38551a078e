/*
 * Sends each request through one of two engine clients, chosen by the address, and hides the
 * difference from the caller. download() picks or makes the engine client, copies the options into
 * it and starts it; its events come back through Transport, which passes them to the listener. The
 * result getters read straight from the current exchange and give neutral values when there is
 * none. After close(true) the listener is gone for good, so a later request needs a new HttpClient
 * to be heard.
 */
#include "engine/download/HttpClient.h"

#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpsDownloader.h"
#include "engine/transport/http/TlsContext.h"

namespace logic::download {

namespace {

core::tarnel::TlsContext& downloadTls() {
    // One TLS setting (system roots, peer verification) for every download of the process.
    static core::tarnel::TlsContext tls;
    return tls;
}

}  // namespace

// Holds whichever engine client carries the current address and forwards its events. It outlives
// the HttpClient while transport operations are outstanding, so it never calls a dead owner: the
// owner clears `owner` when it goes.
struct HttpClient::Transport final : core::tarnel::HttpDownloaderListener,
                                     core::tarnel::HttpsDownloaderListener {
    HttpClient* owner = nullptr;
    std::shared_ptr<core::tarnel::HttpDownloader> plain;
    std::shared_ptr<core::tarnel::HttpsDownloader> secure;

    // At most one of the two is set, since download() resets the other. Null before the first
    // request, which the getters check for.
    core::tarnel::HttpExchange* exchange() const {
        if (secure)
            return secure.get();
        return plain.get();
    }
    bool onHttpDownloadData(core::tarnel::HttpDownloader*) override {
        // Both tests are needed: the owner may be gone, or still there but closed with detach.
        if (owner && owner->listener_)
            owner->listener_->onHttpData(owner);
        return true;
    }
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader*) override {
        if (owner && owner->listener_)
            owner->listener_->onHttpComplete(owner);
        return true;
    }
    bool onHttpsDownloadData(core::tarnel::HttpsDownloader*) override {
        if (owner && owner->listener_)
            owner->listener_->onHttpData(owner);
        return true;
    }
    bool onHttpsDownloadCompleted(core::tarnel::HttpsDownloader*) override {
        if (owner && owner->listener_)
            owner->listener_->onHttpComplete(owner);
        return true;
    }
};

HttpClient::HttpClient(boost::asio::io_context& ioService, HttpClientListener* listener)
    : listener_(listener), transport_(std::make_shared<Transport>()), ioService_(ioService) {
    transport_->owner = this;
}

HttpClient::~HttpClient() {
    // Closing first ends the request while the owner is still set; clearing `owner` then mutes
    // whatever still holds the transport.
    close(true);
    transport_->owner = nullptr;
}

void HttpClient::download(const std::string& address) {
    bool tls = address.compare(0, 8, "https://") == 0 || address.compare(0, 8, "HTTPS://") == 0;
    if (tls) {
        if (transport_->plain) {
            // Outstanding operations can keep the replaced client alive, so it is closed and loses
            // its raw pointer to the transport before the reset.
            transport_->plain->close(true);
            transport_->plain->listener = nullptr;
        }
        transport_->plain.reset();
        if (transport_->secure) {
            transport_->secure->close();
            transport_->secure->listener = nullptr;
        }
        // The TLS client is made anew for each request, while the plain one below is kept for the
        // next.
        transport_->secure = std::make_shared<core::tarnel::HttpsDownloader>(
            ioService_, downloadTls().context(), transport_.get());
    } else {
        if (transport_->secure) {
            transport_->secure->close();
            transport_->secure->listener = nullptr;
        }
        transport_->secure.reset();
        if (!transport_->plain)
            transport_->plain = std::make_shared<core::tarnel::HttpDownloader>(ioService_, transport_.get());
    }
    tls_ = tls;
    core::tarnel::HttpExchange* exchange = transport_->exchange();
    // The options go in before the start call, so changes made to them later wait for the next
    // download().
    exchange->tag = name;
    exchange->verbose = verbose;
    // Downloads ask for the content as it is; a server that compresses anyway is inflated.
    exchange->acceptEncoding = false;
    // The owners write the body out as it comes; what they leave is still bound as a held body.
    exchange->streamsBody = true;
    exchange->requestHeaders = requestHeaders;
    if (tls) {
        transport_->secure->start(address, false);
    } else {
        // A reused client may have lost its listener in close(), so it is set on every request.
        transport_->plain->listener = transport_.get();
        transport_->plain->keepAlive = keepAlive;
        transport_->plain->autoAuthorization = answer401;
        transport_->plain->download(address, false, false);
    }
}

void HttpClient::close(bool detach) {
    if (transport_->plain) {
        transport_->plain->close(detach);
        if (detach)
            transport_->plain->listener = nullptr;
    }
    if (transport_->secure) {
        transport_->secure->close();
        if (detach)
            transport_->secure->listener = nullptr;
    }
    if (detach)
        listener_ = nullptr;
}

void HttpClient::logResult(const std::string& reason) {
    if (auto* exchange = transport_->exchange())
        exchange->logResult(reason);
}

void HttpClient::refreshSpeed() {
    core::tarnel::HttpExchange* exchange = transport_->exchange();
    if (!exchange)
        return;
    // An average over the whole request: 3000000 bytes in an elapsed 2000000 give 1500000. A zero
    // or negative span leaves the old speed and avoids a division by zero.
    int64_t elapsed = exchange->lastActiveTime - exchange->startTime;
    if (elapsed > 0)
        exchange->speed = exchange->totalBytes * 1000000 / elapsed;
}

void HttpClient::holdReading(bool hold) {
    if (core::tarnel::HttpExchange* exchange = transport_->exchange())
        exchange->holdReading(hold);
}

bool HttpClient::success() const {
    auto* exchange = transport_->exchange();
    return exchange && exchange->succeeded;
}

int HttpClient::statusCode() const {
    auto* exchange = transport_->exchange();
    // -1 lies outside 200 to 299, so HttpItem does not take a missing request for a good reply.
    return exchange ? exchange->responseCode : -1;
}

std::string HttpClient::reason() const {
    auto* exchange = transport_->exchange();
    return exchange ? exchange->responseDetails : std::string();
}

int64_t HttpClient::contentLength() const {
    auto* exchange = transport_->exchange();
    return exchange ? exchange->contentLength : -1;
}

std::string HttpClient::url() const {
    auto* exchange = transport_->exchange();
    return exchange ? exchange->url : std::string();
}

int64_t HttpClient::speed() const {
    auto* exchange = transport_->exchange();
    return exchange && exchange->speed > 0 ? exchange->speed : 0;
}

const std::map<std::string, std::string>& HttpClient::responseHeaders() const {
    // The returned reference must outlive the call, so a static empty map stands in when there is
    // no exchange.
    static const std::map<std::string, std::string> none;
    auto* exchange = transport_->exchange();
    return exchange ? exchange->responseHeaders : none;
}

std::string& HttpClient::body() {
    static std::string none;
    auto* exchange = transport_->exchange();
    // The caller gets the exchange's own string, not a copy: HttpItem clears it after each piece,
    // which keeps a long body from piling up in memory.
    return exchange ? exchange->responseBody : none;
}

bool HttpClient::bodyUndecodable() const {
    auto* exchange = transport_->exchange();
    return exchange && exchange->decodeFailed;
}

}  // namespace logic::download
