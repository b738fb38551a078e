/*
 * Fetches the tracker's configuration over HTTP, reads two numbers from the JSON reply and
 * publishes those in range through atomics. getInfo sends the stored imei and hands the body to
 * apply, which ignores a repeat of the last one. init starts a thread that waits one interval
 * before each fetch, until deinit or the destructor sets stop_ and wakes it. lock_ guards the imei
 * and the last reply, threadLock_ the thread and its stop flag; neither is held during a request.
 */
#include "tracker/Config.h"

#include <limits>
#include <utility>

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "tracker/TrackerUtil.h"

namespace orlis {

namespace {

constexpr size_t kLargestReply = 64 * 1024;

// libcurl may deliver one reply in several pieces, so the limit applies to the sum so far. Going
// over it fails the transfer, and urlRequest then returns nothing instead of a cut-off body.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t bytes = size * count;
    if (body->size() + bytes > kLargestReply) {
        return 0;  // Aborts the transfer: no configuration is that large.
    }
    body->append(data, bytes);
    return bytes;
}

// A number, or text holding one, as a 64-bit value into `out`; false when it is neither.
bool integerAt(const nlohmann::json* value, long long& out) {
    if (!value) {
        return false;
    }
    // Tested first because is_number_integer is also true for unsigned values. The clamp keeps a
    // huge value from turning negative in the cast; it stays far above both accepted ranges.
    if (value->is_number_unsigned()) {
        auto number = value->get<unsigned long long>();
        out = number > 9000000000000000000ULL ? 9000000000000000000LL : static_cast<long long>(number);
        return true;
    }
    if (value->is_number_integer()) {
        out = value->get<long long>();
        return true;
    }
    if (value->is_number_float()) {
        double number = value->get<double>();
        // Casting a double outside the 64-bit range is undefined, so the bounds sit just inside
        // it. A fraction is cut off: 59.9 reads as 59.
        if (number >= -9.2e18 && number <= 9.2e18) {
            out = static_cast<long long>(number);
            return true;
        }
        return false;
    }
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        // strtoll reports overflow only through errno, so an older value must be cleared first.
        // The whole text has to be the number: "60" gives 60, while "" and "60m" fail.
        errno = 0;
        char* end = nullptr;
        long long parsed = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() && *end == '\0' && errno == 0) {
            out = parsed;
            return true;
        }
    }
    return false;
}

// Takes null and non-object nodes so that lookups can be chained: without "sync", the search for
// "interval" also gives null. The result points into the parsed tree and is valid only as long as
// that is.
const nlohmann::json* child(const nlohmann::json* node, const char* key) {
    if (!node || !node->is_object()) {
        return nullptr;
    }
    auto it = node->find(key);
    return it == node->end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> urlRequest(const std::string& address, const std::string& param) {
    std::string url = address + "?" + param;
    CURL* curl = curl_easy_init();
    if (!curl) {
        return std::nullopt;
    }
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TrackerSettings::configTimeoutMs()));
    // Keeps libcurl from using signals for time-outs, as requests run on background threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // An HTTP error status is not a transfer failure: its body is returned too, and apply decides
    // what it is worth.
    if (code != CURLE_OK) {
        logText("connect:%s err:%ld,%s", url.c_str(), static_cast<long>(code), curl_easy_strerror(code));
        return std::nullopt;
    }
    return body;
}

TrackerConfig& TrackerConfig::shared() {
    // Not destroyed at exit, so for this instance it is deinit that ends the periodic thread.
    static TrackerConfig* config = new TrackerConfig;
    return *config;
}

TrackerConfig::~TrackerConfig() {
    {
        std::lock_guard<std::mutex> lock(threadLock_);
        stop_ = true;
    }
    wake_.notify_all();
    // Destroying a std::thread that is still joinable would terminate the process.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TrackerConfig::setImei(const std::string& imei) {
    std::lock_guard<std::mutex> lock(lock_);
    imei_ = imei;
}

void TrackerConfig::getInfo(const std::string& address) {
    std::string base = address.empty() ? TrackerSettings::configAddress() : address;
    if (base.empty()) {
        return;
    }
    std::string imei;
    {
        // Copied so that setImei and apply need not wait for the blocking request.
        std::lock_guard<std::mutex> lock(lock_);
        imei = imei_;
    }
    ++fetches_;
    auto body = urlRequest(base + "/orlis_home/config/query", "imei=" + imei);
    if (body) {
        apply(*body);
    }
}

void TrackerConfig::apply(const std::string& body) {
    std::lock_guard<std::mutex> lock(lock_);
    if (body == lastInfo_) {
        return;
    }
    // Remembered before parsing, so a malformed reply that comes again is skipped as well.
    lastInfo_ = body;
    // With exceptions turned off, bad JSON comes back as a discarded value.
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded()) {
        logText("parse cofig info error!");
        return;
    }
    const nlohmann::json* res = child(&reply, "res");
    if (!res) {
        logText("get dic res value error!");
        return;
    }
    const nlohmann::json* value = child(res, "value");
    const nlohmann::json* intervalNode = child(child(value, "sync"), "interval");
    const nlohmann::json* extNode = child(value, "ext");
    // A value that is missing or of another kind reads as 0; one out of range is refused and the one
    // before kept (an interval of 0 is such a one).
    long long interval = 0;
    long long ext = 0;
    // Text such as "abc" reads as 0, which ext accepts and interval refuses. A number like 1e300
    // becomes the smallest 64-bit value, which both refuse.
    for (auto [node, out] : {std::pair{intervalNode, &interval}, std::pair{extNode, &ext}}) {
        if (!integerAt(node, *out)) {
            // A number too large for any integer is out of range, not missing.
            *out = node && node->is_number() ? std::numeric_limits<long long>::min() : 0;
        }
    }
    if (interval >= kMinInterval && interval <= kMaxInterval) {
        interval_ = static_cast<int>(interval);
        logText("Config::getInfo interval:%d", interval_.load());
    } else {
        logText("Config::getInfo interval refused, keeping %d", interval_.load());
    }
    if (ext >= kMinExt && ext <= kMaxExt) {
        ext_ = static_cast<int>(ext);
        logText("Config::getInfo ext:%d", ext_.load());
    } else {
        logText("Config::getInfo ext refused, keeping %d", ext_.load());
    }
}

void TrackerConfig::init(std::chrono::milliseconds minute) {
    std::lock_guard<std::mutex> lock(threadLock_);
    if (thread_.joinable()) {
        return;
    }
    // Cleared so that the fetch can be started again after a deinit.
    stop_ = false;
    thread_ = std::thread([this, minute] { loop(minute); });
}

void TrackerConfig::deinit() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(threadLock_);
        if (!thread_.joinable()) {
            return;
        }
        logText("config deinit");
        stop_ = true;
        // Moved out so that the join happens without threadLock_, which the loop needs to leave
        // its wait. A later deinit finds nothing to join, and init may start a new thread.
        ending = std::move(thread_);
    }
    wake_.notify_all();
    ending.join();
}

void TrackerConfig::loop(std::chrono::milliseconds minute) {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(threadLock_);
            // Read again each round, so a new interval counts from the next wait: 60 with the
            // default minute is one hour. The wait returns true only once stop_ is set; running
            // out of time leads to the fetch.
            auto wait = minute * std::max(kMinInterval, interval_.load());
            if (wake_.wait_for(lock, wait, [this] { return stop_; })) {
                return;
            }
        }
        getInfo();
    }
}

}  // namespace orlis
