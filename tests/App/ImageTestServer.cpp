#include "tests/App/ImageTestServer.h"

#include "tests/platform/uikit/PictureBytes.h"
#include "tests/support/TestSupport.h"

#include <httplib.h>

#include <chrono>
#include <regex>

ImageTestServer::ImageTestServer() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++counts_[req.path];
            ++inFlight_;
            maxInFlight_ = std::max(maxInFlight_, inFlight_);
            gateChanged_.wait(lock, [this] { return gateOpen_ || stopping_; });
        }
        static const std::regex png("^/png/([0-9]+)x([0-9]+)$");
        static const std::regex picture("^/(picture|declared)/(png|jpeg)/([0-9]+)x([0-9]+)$");
        std::smatch match;
        if (std::regex_match(req.path, match, png)) {
            res.set_content(pngBytes(std::stoi(match[1].str()), std::stoi(match[2].str())), "image/png");
        } else if (std::regex_match(req.path, match, picture)) {
            int width = std::stoi(match[3].str());
            int height = std::stoi(match[4].str());
            bool declared = match[1].str() == "declared";
            bool isPng = match[2].str() == "png";
            std::string bytes =
                declared ? picture_bytes::declaring(
                               isPng ? picture_bytes::png(8, 8) : picture_bytes::jpeg(8, 8), width, height)
                         : (isPng ? picture_bytes::png(width, height) : picture_bytes::jpeg(width, height));
            res.set_content(bytes, isPng ? "image/png" : "image/jpeg");
        } else if (req.path == "/text") {
            res.set_content("<html><body>not a picture</body></html>", "text/html");
        } else {
            res.status = 404;
            res.set_content("<html><body>404</body></html>", "text/html");
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --inFlight_;
    });
    // One request per connection, so stopping never waits for an idle client connection to time out.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    EXPECT_TRUE(testing_support::pollUntil([this] { return server_->is_running(); }))
        << "the image server did not start";
}

ImageTestServer::~ImageTestServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    gateChanged_.notify_all();
    server_->stop();
    thread_.join();
}

std::string ImageTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int ImageTestServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = counts_.find(path);
    return found == counts_.end() ? 0 : found->second;
}

int ImageTestServer::totalRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& [path, count] : counts_) {
        total += count;
    }
    return total;
}

int ImageTestServer::maxInFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxInFlight_;
}

int ImageTestServer::inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
}

void ImageTestServer::closeGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = false;
}

void ImageTestServer::openGate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
    }
    gateChanged_.notify_all();
}

std::string ImageTestServer::pngBytes(int width, int height) {
    return testing_support::pngPicture(width, height);
}
