/*
 * Runs HTTP exchanges on a worker thread. A caller queues a transfer under the mutex and wakes the
 * worker, which turns it into a libcurl easy handle, takes in headers and body through callbacks,
 * fills in the results and calls the completion. `active` belongs to the worker, while the queues,
 * the flags and `live` are shared under the mutex. A transfer stays in `live` from start() until
 * its completion has returned or been skipped, and cancel() and endAll() wait for that. Idle and
 * overall time limits are kept by the worker's loop rather than set on libcurl.
 */
#include "platform/net/HTTPTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPTransfer.h"
#include "platform/net/LoopbackGuard.h"

namespace {

using Clock = std::chrono::steady_clock;

// Not among the shared codes: a TLS handshake or certificate failure.
constexpr long kSecureConnectionFailed = -1200;

// Folds libcurl's many results into the few codes callers know. A chunk refused by onBody also
// arrives here as CURLE_WRITE_ERROR, so run() looks at the stored writeError first and uses this
// mapping only when there is none.
long urlErrorCode(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return URLErrorTimedOut;
        case CURLE_COULDNT_CONNECT:
            return URLErrorCannotConnectToHost;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLErrorCannotFindHost;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return URLErrorBadURL;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return URLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_BAD_CONTENT_ENCODING:
            return URLErrorBadServerResponse;
        case CURLE_WRITE_ERROR:
            return URLErrorCannotWriteToFile;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return kSecureConnectionFailed;
        default:
            return URLErrorUnknown;
    }
}

std::shared_ptr<Error> urlError(long code, const std::string& url) {
    return Error::make(URLErrorDomain, code, nlohmann::json{{URLErrorFailingURLStringKey, url}});
}

// The unsigned char parameter matters, because std::isspace is undefined for negative values. Text
// of blanks alone is emptied by the first erase, and the second then has nothing to do. For header
// lines this also takes off the closing CR LF.
std::string trim(std::string text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// State of one transfer while the worker drives it.
struct Active {
    // Shared ownership keeps the transfer at its address while that address serves as the key in
    // `active` and `live`.
    std::shared_ptr<HTTPTransfer> transfer;
    CURL* easy = nullptr;
    // libcurl keeps a pointer to this list instead of a copy, so it has to live as long as the
    // easy handle.
    curl_slist* headers = nullptr;
    std::FILE* file = nullptr;
    // Why the body could not be taken: its file failed, or it outgrew the request's bound.
    std::shared_ptr<Error> writeError;
    // Stays 0 until a status line has been parsed; end() takes 0 to mean that no HTTP reply came.
    int status = 0;
    HTTPURLResponse::Headers responseHeaders;
    // Starts at creation, so time spent on lookup and connecting counts as idle time too.
    Clock::time_point lastActivity = Clock::now();
    // When the whole exchange must have ended, if the request bounds it.
    std::optional<Clock::time_point> deadline;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    // The easy handle goes before the header list it points to. By then it must have left the
    // multi handle, which end() sees to; in add() it is destroyed only if it never got in.
    ~Active() {
        if (file) {
            std::fclose(file);
        }
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }

    const std::string& url() const { return transfer->request.url().absoluteString(); }

    // Records the reason and returns false, so that a failing step can leave with `return
    // failFile(...)`. end() or run() later turns writeError into the transfer's error.
    bool failFile(long code) {
        writeError = urlError(code, url());
        return false;
    }

    // Opens the destination for a 200 (rewritten from the start) or 206 (appended after the resume
    // offset, which the server's Content-Range must confirm).
    bool openFile() {
        namespace fs = std::filesystem;
        // Runs once the final status is known, at the first body chunk or, for an empty body, in
        // end(). Until then an existing file is untouched, so a 404 or a failed connection does
        // not harm a partial download.
        const std::string& path = *transfer->filePath;
        if (status == 206) {
            if (rangeStart() != transfer->resumeOffset) {
                return failFile(URLErrorBadServerResponse);
            }
            std::error_code ec;
            auto size = fs::file_size(path, ec);
            // With an offset of 500, a file of 300 bytes or a missing one fails here, since
            // appending would leave a gap or misplace the bytes. With offset 0 a missing file is
            // fine, and the append mode below creates it.
            if (transfer->resumeOffset > 0 && (ec || size < transfer->resumeOffset)) {
                return failFile(URLErrorCannotWriteToFile);
            }
            if (!ec) {
                // Bytes past the offset are cut off before appending: a file of 800 bytes resumed
                // at 500 shrinks to 500, and the new bytes follow directly.
                fs::resize_file(path, transfer->resumeOffset, ec);
                if (ec) {
                    return failFile(URLErrorCannotWriteToFile);
                }
            }
            file = std::fopen(path.c_str(), "ab");
        } else {
            file = std::fopen(path.c_str(), "wb");
        }
        return file != nullptr || failFile(URLErrorCannotCreateFile);
    }

    // First byte of a "Content-Range: bytes START-END/TOTAL" header; 0 when there is none.
    std::uint64_t rangeStart() const {
        // Goes backwards, so the last of several such fields counts. For "bytes 500-999/1000" the
        // first digit found begins 500, and from_chars stops at the dash.
        for (auto it = responseHeaders.rbegin(); it != responseHeaders.rend(); ++it) {
            std::string name = it->first;
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            if (name != "content-range") {
                continue;
            }
            const std::string& value = it->second;
            auto digits = value.find_first_of("0123456789");
            std::uint64_t start = 0;
            if (digits != std::string::npos) {
                std::from_chars(value.data() + digits, value.data() + value.size(), start);
            }
            return start;
        }
        return 0;
    }

    // Other statuses leave the file alone, so an error page never ends up in a download.
    bool writesToFile() const { return transfer->filePath && (status == 200 || status == 206); }
};

// libcurl hands over one whole header line per call, status lines included, and expects the full
// length back; any other count would end the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* userData) {
    auto& active = *static_cast<Active*>(userData);
    size_t length = size * count;
    active.lastActivity = Clock::now();
    std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins (after a redirect or an interim 100): forget the previous one's fields.
        active.responseHeaders.clear();
        auto space = line.find(' ');
        active.status = 0;
        if (space != std::string::npos) {
            // In "HTTP/1.1 206 Partial Content" the number after the first space is read and
            // parsing stops at the next space, giving 206. If there is no number, the status stays
            // 0.
            std::from_chars(line.data() + space + 1, line.data() + line.size(), active.status);
        }
        return length;
    }
    // Splitting at the first colon keeps later ones in the value, as in a time like 10:30:00. The
    // blank line that closes the header has no colon and is skipped.
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        active.responseHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return length;
}

// Takes one chunk of body, to memory or to the file. Returning 0 instead of the length makes
// libcurl end the transfer with a write error, and the real reason waits in writeError.
size_t onBody(char* data, size_t size, size_t count, void* userData) {
    auto& active = *static_cast<Active*>(userData);
    size_t length = size * count;
    active.lastActivity = Clock::now();
    HTTPTransfer& transfer = *active.transfer;
    if (!transfer.filePath) {
        // The bound counts unpacked bytes: a small compressed reply may inflate to gigabytes.
        auto bound = transfer.request.maxBodyBytes().value_or(URLRequest::kDefaultMaxBodyBytes);
        // The limit itself is still allowed: with a bound of 1000 and 900 bytes held, a chunk of
        // 100 fits, while one of 101 is refused whole.
        if (transfer.body.size() + length > bound) {
            // Ends the exchange here, before the body grows past what the caller keeps.
            active.writeError = urlError(URLErrorDataLengthExceedsMaximum, active.url());
            return 0;
        }
        transfer.body.append(data, length);
    } else if (active.writesToFile()) {
        if (!active.file && !active.openFile()) {
            return 0;
        }
        if (std::fwrite(data, 1, length, active.file) != length) {
            active.failFile(URLErrorCannotWriteToFile);
            return 0;
        }
    }
    // For a file transfer with another status, the chunk has been dropped but is still counted and
    // reported here.
    transfer.bytesReceived += length;
    if (transfer.onProgress) {
        // Stays -1 when the length is unknown. For a resumed file both counts cover this exchange
        // alone: going on at 500 of 1000 bytes, the expected total is 500.
        curl_off_t expected = -1;
        curl_easy_getinfo(active.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        transfer.onProgress(length, transfer.bytesReceived, expected);
    }
    return length;
}

// Upload progress counts as activity too, so a large body being sent does not time out.
int onTransferInfo(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& active = *static_cast<Active*>(userData);
    // libcurl also makes this call when nothing moves, so only a changed count may refresh
    // lastActivity; otherwise a stalled transfer would never time out.
    if (downloaded != active.lastDown || uploaded != active.lastUp) {
        active.lastDown = downloaded;
        active.lastUp = uploaded;
        active.lastActivity = Clock::now();
    }
    return 0;
}

}  // namespace

// State shared by the public methods and the worker. The mutex guards the two queues, `live` and
// both flags; what belongs to the worker is used without it.
struct HTTPTransport::Impl {
    std::mutex mutex;
    // Signalled by release() each time a transfer leaves `live`.
    std::condition_variable ended;
    std::deque<std::shared_ptr<HTTPTransfer>> incoming;
    std::vector<std::shared_ptr<HTTPTransfer>> cancels;
    // Transfers started and not yet ended.
    std::set<const HTTPTransfer*> live;
    bool stopping = false;
    bool endingAll = false;

    // Driven by the worker; the other threads only call curl_multi_wakeup on it, which libcurl
    // allows from any thread.
    CURLM* multi = nullptr;
    std::thread worker;
    // Owned by the worker thread alone.
    std::map<const HTTPTransfer*, std::unique_ptr<Active>> active;

    void run();
    void add(std::shared_ptr<HTTPTransfer> transfer);
    void end(std::unique_ptr<Active> state, std::shared_ptr<Error> error, bool cancelled);
    void endWithoutStart(const std::shared_ptr<HTTPTransfer>& transfer, long code, bool cancelled);
    void release(const HTTPTransfer* transfer);
};

// Builds and configures the easy handle and hands it to the multi handle. When either step fails,
// the transfer still gets an error and its completion, so nobody is left waiting for it.
void HTTPTransport::Impl::add(std::shared_ptr<HTTPTransfer> transfer) {
    auto state = std::make_unique<Active>();
    state->transfer = transfer;
    state->easy = curl_easy_init();
    if (!state->easy) {
        endWithoutStart(transfer, URLErrorUnknown, false);
        return;
    }
    CURL* e = state->easy;
    const URLRequest& request = transfer->request;
    if (auto total = request.totalTimeoutInterval()) {
        // Anything beyond a year is no bound worth keeping, and would overflow the clock.
        double seconds = std::clamp(*total, 0.0, 3.2e7);
        state->deadline = Clock::now() +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    curl_easy_setopt(e, CURLOPT_URL, request.url().absoluteString().c_str());
    // Keeps libcurl from using signals for its time-outs, which would not work in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    LoopbackGuard::watch(e);
    // Only web addresses: a request must never reach the file system or other protocols.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    // The callbacks get the bare Active pointer. It stays valid because moving the unique_ptr into
    // `active` does not move the object itself.
    curl_easy_setopt(e, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, state.get());
    // Without this libcurl would never call onTransferInfo.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (!transfer->filePath) {
        // Compressed replies are unpacked, as the platform's loader does; a ranged file keeps raw bytes.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    }

    const std::string& method = request.HTTPMethod();
    const std::string& body = request.HTTPBody();
    if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        } else {
            // Changes only the method's name on the wire. A PUT or DELETE with a body is otherwise
            // sent like a POST, through the fields set below.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (method == "POST" || !body.empty()) {
            // The size has to be set before the copy: COPYPOSTFIELDS would otherwise measure the
            // body as a C string and cut binary data at its first zero byte.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.data());
        }
    }

    // No "Expect: 100-continue" round trip before a body.
    state->headers = curl_slist_append(state->headers, "Expect:");
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        std::string line = name + ": " + value;
        if (line.find_first_of("\r\n") != std::string::npos) {
            // A field with a line break would smuggle extra header lines; it is not sent.
            continue;
        }
        state->headers = curl_slist_append(state->headers, line.c_str());
    }
    if (transfer->filePath && transfer->resumeOffset > 0) {
        std::string range = "Range: bytes=" + std::to_string(transfer->resumeOffset) + "-";
        state->headers = curl_slist_append(state->headers, range.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, state->headers);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        // Frees the handle and its headers before the completion runs.
        state.reset();
        endWithoutStart(transfer, URLErrorUnknown, false);
        return;
    }
    active.emplace(transfer.get(), std::move(state));
}

// Must come after the completion, because a caller that sees the transfer gone from `live` counts
// on no callback still running.
void HTTPTransport::Impl::release(const HTTPTransfer* transfer) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        live.erase(transfer);
    }
    ended.notify_all();
}

// Ends a transfer that has no running handle: one that could not be set up, or one still queued at
// shutdown.
void HTTPTransport::Impl::endWithoutStart(const std::shared_ptr<HTTPTransfer>& transfer, long code,
                                          bool cancelled) {
    transfer->error = urlError(code, transfer->request.url().absoluteString());
    auto finish = std::move(transfer->onFinish);
    transfer->onFinish = nullptr;
    transfer->onProgress = nullptr;
    if (finish && !cancelled) {
        finish();
    }
    release(transfer.get());
}

// The single way out for a transfer that ran. It detaches the handle, closes the file, fills in
// response and error, and only then calls the completion, which can thus read the results and the
// finished file. `cancelled` skips the completion.
void HTTPTransport::Impl::end(std::unique_ptr<Active> state, std::shared_ptr<Error> error, bool cancelled) {
    // libcurl wants a handle out of the multi handle before it is cleaned up, which state.reset()
    // does further down.
    curl_multi_remove_handle(multi, state->easy);
    HTTPTransfer& transfer = *state->transfer;
    if (!error && state->writesToFile() && !state->file && !state->writeError) {
        // An empty body still leaves the file as the server described it.
        state->openFile();
    }
    if (state->file) {
        // Buffered bytes may reach the disk only at closing, so a full disk can first show up
        // here.
        if (std::fclose(state->file) != 0 && !state->writeError) {
            state->failFile(URLErrorCannotWriteToFile);
        }
        state->file = nullptr;
    }
    if (!error && state->writeError) {
        error = state->writeError;
    }
    // A transfer can end with both: if the connection drops in the middle of a 200 body, response
    // and error are both set.
    if (state->status > 0) {
        const char* effective = nullptr;
        curl_easy_getinfo(state->easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto finalURL = effective ? URL::URLWithString(effective) : std::nullopt;
        transfer.response = std::make_shared<HTTPURLResponse>(
            finalURL ? *finalURL : transfer.request.url(), state->status, std::move(state->responseHeaders));
    } else if (!error) {
        error = urlError(URLErrorBadServerResponse, state->url());
    }
    transfer.error = std::move(error);
    // Moved out so that it runs once at most and the transfer no longer holds what the callback
    // captured.
    auto finish = std::move(transfer.onFinish);
    transfer.onFinish = nullptr;
    transfer.onProgress = nullptr;
    // Keeps the transfer, and with it the `transfer` reference, alive once `state` is gone;
    // release() needs its address.
    auto keep = state->transfer;
    state.reset();
    if (finish && !cancelled) {
        finish();
    }
    release(keep.get());
}

// Each round takes over the queued requests, lets libcurl work, ends what is done or overdue, and
// sleeps until something happens or the next limit falls due.
void HTTPTransport::Impl::run() {
    for (;;) {
        std::deque<std::shared_ptr<HTTPTransfer>> starting;
        std::vector<std::shared_ptr<HTTPTransfer>> stopping_;
        bool stop;
        bool endAll;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The lists are swapped out so that the lock is free while completions run; a
            // completion that calls start() needs the same mutex.
            starting.swap(incoming);
            stopping_.swap(cancels);
            stop = stopping;
            endAll = endingAll;
        }
        // New transfers go in before cancels are handled. One started and cancelled in the same
        // round is then found in `active`; the other way round it would run on while cancel()
        // waited.
        for (auto& transfer : starting) {
            add(std::move(transfer));
        }
        // Completions run here and see the cancelled error. A transfer that such a completion
        // starts is only queued, and a later round ends it if endingAll still holds.
        while (endAll && !active.empty()) {
            auto state = std::move(active.begin()->second);
            active.erase(active.begin());
            // Copied first: the arguments of a call have no fixed order, so `state` might already
            // be moved from when its address is read.
            auto url = state->transfer->request.url().absoluteString();
            end(std::move(state), urlError(URLErrorCancelled, url), false);
        }
        for (auto& transfer : stopping_) {
            // A transfer that ended by itself before its cancel was handled is no longer here, and
            // there is nothing left to do.
            auto found = active.find(transfer.get());
            if (found != active.end()) {
                auto state = std::move(found->second);
                active.erase(found);
                end(std::move(state), urlError(URLErrorCancelled, transfer->request.url().absoluteString()),
                    true);
            }
        }
        if (stop) {
            break;
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            // Read before end() removes the handle, since the message is not valid after that.
            CURLcode code = message->data.result;
            auto found = std::find_if(active.begin(), active.end(), [&](const auto& entry) {
                return entry.second->easy == message->easy_handle;
            });
            if (found == active.end()) {
                continue;
            }
            auto state = std::move(found->second);
            active.erase(found);
            std::shared_ptr<Error> error;
            if (code != CURLE_OK) {
                // For a body over the limit libcurl only knows of a write error, whereas
                // writeError holds the code that says why.
                error = state->writeError ? state->writeError : urlError(urlErrorCode(code), state->url());
            }
            end(std::move(state), std::move(error), false);
        }

        // Time-outs count from the last sign of life, so a slow but steady download is not cut off; a
        // request's overall bound still ends a reply that drips forever.
        auto now = Clock::now();
        auto wait = std::chrono::milliseconds(1000);
        for (auto it = active.begin(); it != active.end();) {
            auto limit = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(it->second->transfer->timeout));
            // The earlier limit wins: with a time-out of 60, last activity at second 10 and an
            // overall deadline at second 30, the transfer ends at 30 and not at 70.
            auto deadline = it->second->lastActivity + limit;
            if (it->second->deadline) {
                deadline = std::min(deadline, *it->second->deadline);
            }
            if (now >= deadline) {
                auto state = std::move(it->second);
                it = active.erase(it);
                auto error = urlError(URLErrorTimedOut, state->url());
                end(std::move(state), std::move(error), false);
                continue;
            }
            // The cast rounds down, so the extra millisecond keeps the poll from waking just short
            // of the limit: 0.4 ms left becomes a wait of 1 ms, not 0.
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                      std::chrono::milliseconds(1));
            ++it;
        }
        // A wakeup sent before this call is not lost, as libcurl then returns from the next poll
        // at once.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }

    // Shutting down: whatever is still open ends as cancelled, and waiting callers are released.
    for (auto& [key, state] : active) {
        auto error = urlError(URLErrorCancelled, state->url());
        end(std::move(state), std::move(error), false);
    }
    active.clear();
    std::deque<std::shared_ptr<HTTPTransfer>> starting;
    {
        std::lock_guard<std::mutex> lock(mutex);
        starting.swap(incoming);
    }
    // Queued but never added, these still get their completion, so a thread waiting in perform()
    // is let go.
    for (auto& transfer : starting) {
        endWithoutStart(transfer, URLErrorCancelled, false);
    }
}

HTTPTransport& HTTPTransport::shared() {
    // Completions are posted to the main run loop until the worker stops, so that loop must outlive the
    // transport: made first, it is destroyed last.
    RunLoop::main();
    static HTTPTransport transport;
    return transport;
}

// The order counts: libcurl is initialised before its first use, and the multi handle exists
// before the worker that drives it.
HTTPTransport::HTTPTransport() : impl_(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    impl_->worker = std::thread([this] { impl_->run(); });
}

// The worker ends all open transfers before it exits, so their completions run during the join.
// Only then may the multi handle go.
HTTPTransport::~HTTPTransport() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    curl_multi_wakeup(impl_->multi);
    impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

void HTTPTransport::start(std::shared_ptr<HTTPTransfer> transfer) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Entered under the same lock as the queue, so a cancel() right after start() finds it,
        // and before the move below empties the pointer. Callbacks must be set before this call.
        impl_->live.insert(transfer.get());
        impl_->incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(impl_->multi);
}

// Must not be called from a transfer's callback: the worker would be waiting for itself. A
// transfer already ending when this is called still gets its completion before the result is true.
bool HTTPTransport::cancel(const std::shared_ptr<HTTPTransfer>& transfer) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    if (!impl_->live.count(transfer.get())) {
        return false;
    }
    impl_->cancels.push_back(transfer);
    curl_multi_wakeup(impl_->multi);
    impl_->ended.wait(lock, [&] { return !impl_->live.count(transfer.get()); });
    return true;
}

// The flag holds only while this waits, so transfers started later run normally. If the time runs
// out first, it returns with transfers still live.
void HTTPTransport::endAll(double seconds) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->endingAll = true;
    curl_multi_wakeup(impl_->multi);
    impl_->ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return impl_->live.empty(); });
    impl_->endingAll = false;
}

// Replaces any onFinish already set. It must not run on the worker thread, and a transfer waited
// for here must not be cancelled, since cancel() skips the completion this waits for.
void HTTPTransport::perform(const std::shared_ptr<HTTPTransfer>& transfer) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    transfer->onFinish = [&] {
        // Signalling under the lock keeps the waiter from returning, and destroying doneSignal,
        // before notify_all is through.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    };
    start(transfer);
    std::unique_lock<std::mutex> lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}
