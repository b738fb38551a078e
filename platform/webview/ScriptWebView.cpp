#include "platform/webview/ScriptWebView.h"

#include <duktape.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

// Named rather than anonymous: the library's sources are compiled in batches that share file scope.
namespace script_page {

using Clock = std::chrono::steady_clock;

// The page runs in a process of its own, this same program started again with this variable naming the
// socket it talks over. A script can only be stopped for sure from outside: the engine's own time-out
// check runs between instructions, so native work (a backtracking regular expression, the engine's
// collection rounds when memory runs out) can overrun it by any amount.
constexpr const char* kPageProcessVariable = "PALVUE_SCRIPT_PAGE_SOCKET";
constexpr int kPageProcessSocket = 3;
// How long past the time-out a run may take to unwind on its own before its process is killed.
constexpr double kStopGrace = 1.0;
// How long the page process may take to start: not the script's time, and slow on a loaded machine.
constexpr double kStartLimit = 60.0;

// One frame each way: kind, call id, payload length (both big-endian), payload.
enum FrameKind : unsigned char {
    kLoad = 1,  // payload: time-out (seconds, as text), memory limit (as text), page HTML, NUL-separated
    kCall,      // payload: handler name, NUL, data JSON
    kReply,     // payload: the answer
    kNoReply,
    kMessage,  // payload: the message
    kNoMessage,
    kRunEnd,  // payload: "1" when the run hit a limit, "2" when its call failed otherwise, else "0"
    kReady,   // the page process has started
};
constexpr std::size_t kFrameHeader = 17;

std::string frame(FrameKind kind, std::uint64_t id, const std::string& payload) {
    std::string out(kFrameHeader, '\0');
    out[0] = static_cast<char>(kind);
    for (int i = 0; i < 8; ++i) {
        out[1 + i] = static_cast<char>((id >> (56 - 8 * i)) & 0xFF);
        out[9 + i] = static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> (56 - 8 * i)) & 0xFF);
    }
    return out + payload;
}

std::uint64_t bigEndian64(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// Blocking I/O of the page process: it has nothing else to do, and a gone parent ends it.
void sendAll(int socket, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t sent = ::send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            ::_exit(0);
        }
        at += static_cast<std::size_t>(sent);
    }
}

void receiveAll(int socket, char* into, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        ssize_t got = ::recv(socket, into + at, size - at, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::_exit(0);
        }
        at += static_cast<std::size_t>(got);
    }
}

// The bridge as the page sees it, built around two native functions that stay out of the page's reach:
// respond(id, value) answers a native call, send(name, value) carries a page message. The returned
// function is what native calls go through.
constexpr const char* kBridgeBootstrap = R"JS(
(function (respond, send) {
    var handlers = {};
    var global = new Function('return this')();
    global.WebViewJavascriptBridge = {
        registerHandler: function (name, handler) { handlers[name] = handler; },
        callHandler: function (name, data) { send(String(name), data); },
        send: function (data) { send('', data); }
    };
    return function (id, name, data) {
        var handler = handlers[name];
        if (typeof handler !== 'function') { respond(id, undefined); return; }
        var answered = false;
        handler(data, function (value) {
            if (!answered) { answered = true; respond(id, value); }
        });
    };
})
)JS";

std::vector<std::string> inlineScripts(const std::string& html) {
    std::string lower(html.size(), '\0');
    std::transform(html.begin(), html.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::string> scripts;
    std::size_t at = 0;
    while ((at = lower.find("<script", at)) != std::string::npos) {
        auto open = lower.find('>', at);
        if (open == std::string::npos) {
            break;
        }
        auto close = lower.find("</script", open);
        if (close == std::string::npos) {
            close = lower.size();
        }
        scripts.push_back(html.substr(open + 1, close - open - 1));
        at = close;
    }
    return scripts;
}

// The heap's allocation header keeps each block's size, so the cap can count what is live.
struct alignas(std::max_align_t) PageHeapBlock {
    std::size_t size;
};

// The page process's side: one Duktape heap holding the bridge and the page, run one command at a time.
class PageHeap {
  public:
    explicit PageHeap(int socket) : socket_(socket) {}

    // Reads commands until the parent goes away.
    [[noreturn]] void serve() {
        for (;;) {
            char header[kFrameHeader];
            receiveAll(socket_, header, kFrameHeader);
            std::uint64_t id = bigEndian64(header + 1);
            std::uint64_t length = bigEndian64(header + 9);
            std::string payload(length, '\0');
            receiveAll(socket_, payload.data(), payload.size());
            if (header[0] == kLoad) {
                load(payload);
            } else if (header[0] == kCall) {
                call(id, payload);
            }
        }
    }

    static int timedOutCheck(void* udata) {
        auto* heap = static_cast<PageHeap*>(udata);
        if (Clock::now() > heap->deadline_) {
            heap->timedOut_ = true;
            return 1;
        }
        return 0;
    }

  private:
    void load(const std::string& payload) {
        std::size_t first = payload.find('\0');
        std::size_t second = payload.find('\0', first + 1);
        scriptTimeout_ = std::strtod(payload.substr(0, first).c_str(), nullptr);
        memoryLimit_ = std::strtoull(payload.substr(first + 1, second - first - 1).c_str(), nullptr, 10);
        if (ctx_) {
            duk_destroy_heap(ctx_);
        }
        used_ = 0;
        startRun();
        ctx_ = duk_create_heap(allocate, reallocate, release, this, fatal);
        if (ctx_) {
            build(payload.substr(second + 1));
        }
        endRun();
    }

    void startRun() {
        timedOut_ = false;
        overLimit_ = false;
        deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(scriptTimeout_));
    }

    void endRun(bool failed = false) {
        deadline_ = Clock::time_point::max();
        sendAll(socket_, frame(kRunEnd, 0, timedOut_ || overLimit_ ? "1" : failed ? "2" : "0"));
    }

    // Nothing but the bridge, then the page's scripts.
    void build(const std::string& html) {
        duk_push_global_object(ctx_);
        duk_del_prop_string(ctx_, -1, "Duktape");
        duk_pop(ctx_);
        bool ready = duk_safe_call(
                         ctx_,
                         [](duk_context* c, void*) -> duk_ret_t {
                             duk_eval_string(c, kBridgeBootstrap);
                             duk_push_c_function(c, nativeRespond, 2);
                             duk_push_c_function(c, nativeSend, 2);
                             duk_call(c, 2);
                             duk_push_global_stash(c);
                             duk_dup(c, -2);
                             duk_put_prop_string(c, -2, "dispatch");
                             return 0;
                         },
                         nullptr, 0, 1) == DUK_EXEC_SUCCESS;
        duk_pop(ctx_);
        if (!ready) {
            return;
        }
        for (const auto& script : inlineScripts(html)) {
            duk_peval_lstring(ctx_, script.data(), script.size());
            duk_pop(ctx_);
            if (timedOut_ || overLimit_) {
                break;
            }
        }
    }

    struct CallArguments {
        std::uint64_t id;
        const char* name;
        std::size_t nameLength;
        const char* data;
        std::size_t dataLength;
    };

    void call(std::uint64_t id, const std::string& payload) {
        std::size_t split = std::min(payload.find('\0'), payload.size());
        CallArguments arguments{id, payload.data(), split,
                                payload.data() + std::min(split + 1, payload.size()),
                                payload.size() - std::min(split + 1, payload.size())};
        startRun();
        // Everything the call pushes, the data first, is inside the protected call: data the heap has no
        // room for is an error of this call, not of the process.
        bool failed = !ctx_ || duk_safe_call(
                                   ctx_,
                                   [](duk_context* c, void* udata) -> duk_ret_t {
                                       auto* in = static_cast<CallArguments*>(udata);
                                       duk_push_global_stash(c);
                                       duk_get_prop_string(c, -1, "dispatch");
                                       duk_push_number(c, static_cast<double>(in->id));
                                       duk_push_lstring(c, in->name, in->nameLength);
                                       duk_push_lstring(c, in->data, in->dataLength);
                                       if (duk_safe_call(
                                               c,
                                               [](duk_context* inner, void*) -> duk_ret_t {
                                                   duk_json_decode(inner, -1);
                                                   return 1;
                                               },
                                               nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
                                           duk_pop(c);
                                           duk_push_undefined(c);
                                       }
                                       duk_call(c, 3);
                                       return 0;
                                   },
                                   &arguments, 0, 1) != DUK_EXEC_SUCCESS;
        if (ctx_) {
            duk_pop(ctx_);
        }
        // A handler that threw, or ran out of time or memory, will never answer; the parent says so once it
        // has counted the run.
        endRun(failed);
    }

    std::optional<std::string> textOf(duk_context* ctx, duk_idx_t index) {
        if (duk_is_undefined(ctx, index) || duk_is_null(ctx, index)) {
            return std::nullopt;
        }
        if (duk_is_string(ctx, index)) {
            duk_size_t length = 0;
            const char* text = duk_get_lstring(ctx, index, &length);
            return std::string(text, length);
        }
        duk_dup(ctx, index);
        std::optional<std::string> out;
        if (duk_safe_call(
                ctx,
                [](duk_context* c, void*) -> duk_ret_t {
                    duk_json_encode(c, -1);
                    return 1;
                },
                nullptr, 1, 1) == DUK_EXEC_SUCCESS &&
            duk_is_string(ctx, -1)) {
            duk_size_t length = 0;
            const char* text = duk_get_lstring(ctx, -1, &length);
            out = std::string(text, length);
        }
        duk_pop(ctx);
        return out;
    }

    static PageHeap* from(duk_context* ctx) {
        duk_memory_functions functions;
        duk_get_memory_functions(ctx, &functions);
        return static_cast<PageHeap*>(functions.udata);
    }

    static duk_ret_t nativeRespond(duk_context* ctx) {
        auto* heap = from(ctx);
        auto callId = static_cast<std::uint64_t>(duk_to_number(ctx, 0));
        auto reply = heap->textOf(ctx, 1);
        sendAll(heap->socket_, reply ? frame(kReply, callId, *reply) : frame(kNoReply, callId, ""));
        return 0;
    }

    static duk_ret_t nativeSend(duk_context* ctx) {
        auto* heap = from(ctx);
        auto message = heap->textOf(ctx, 1);
        sendAll(heap->socket_, message ? frame(kMessage, 0, *message) : frame(kNoMessage, 0, ""));
        return 0;
    }

    // Over the cap, every further allocation of the run fails too, so the error unwinds the script.
    bool refuses(std::size_t more) {
        if (!overLimit_ && used_ + more > memoryLimit_) {
            overLimit_ = true;
        }
        return overLimit_;
    }

    static void* allocate(void* udata, duk_size_t size) {
        auto* heap = static_cast<PageHeap*>(udata);
        if (size == 0 || heap->refuses(size)) {
            return nullptr;
        }
        auto* block = static_cast<PageHeapBlock*>(std::malloc(sizeof(PageHeapBlock) + size));
        if (!block) {
            return nullptr;
        }
        block->size = size;
        heap->used_ += size;
        return block + 1;
    }

    static void* reallocate(void* udata, void* ptr, duk_size_t size) {
        auto* heap = static_cast<PageHeap*>(udata);
        if (!ptr) {
            return allocate(udata, size);
        }
        if (size == 0) {
            release(udata, ptr);
            return nullptr;
        }
        auto* block = static_cast<PageHeapBlock*>(ptr) - 1;
        std::size_t old = block->size;
        if (size > old && heap->refuses(size - old)) {
            return nullptr;
        }
        auto* grown = static_cast<PageHeapBlock*>(std::realloc(block, sizeof(PageHeapBlock) + size));
        if (!grown) {
            return nullptr;
        }
        grown->size = size;
        heap->used_ = heap->used_ - old + size;
        return grown + 1;
    }

    static void release(void* udata, void* ptr) {
        if (!ptr) {
            return;
        }
        auto* heap = static_cast<PageHeap*>(udata);
        auto* block = static_cast<PageHeapBlock*>(ptr) - 1;
        heap->used_ -= block->size;
        std::free(block);
    }

    // Only reached for an error outside every protected call; the parent sees the page end and reloads it.
    static void fatal(void*, const char* message) {
        std::fprintf(stderr, "ScriptWebView: fatal script engine error: %s\n", message ? message : "");
        ::_exit(70);
    }

    int socket_;
    duk_context* ctx_ = nullptr;
    double scriptTimeout_ = 0;
    std::size_t memoryLimit_ = 0;
    std::size_t used_ = 0;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool timedOut_ = false;
    bool overLimit_ = false;
};

// The page process starts here, before anything else of the program runs, and never returns.
__attribute__((constructor)) static void runAsPageProcess() {
    const char* socket = std::getenv(kPageProcessVariable);
    if (!socket || std::strcmp(socket, "3") != 0) {
        return;
    }
    ::unsetenv(kPageProcessVariable);
    sendAll(kPageProcessSocket, frame(kReady, 0, ""));
    PageHeap(kPageProcessSocket).serve();
}

}  // namespace script_page

extern "C" int palvue_duktape_timed_out(void* udata) {
    return script_page::PageHeap::timedOutCheck(udata);
}

struct ScriptWebView::Page {
    Limits limits;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::deque<std::function<void()>> held;
    bool loadRequested = false;
    bool stopping = false;
    std::string html;
    ReplySink replies;
    MessageSink messages;
    std::atomic<std::size_t> aborted{0};
    std::thread thread;

    // Page thread only: the page process and what has arrived from it.
    pid_t process = -1;
    int socket = -1;
    std::string inbox;

    enum class Outcome { Finished, Failed, Stopped, Killed };

    void run();
    void post(std::function<void()> task);
    bool start();
    void stop();
    // Loads `page` into a new page process; a load that has to be killed leaves a page of the bridge alone.
    Outcome load(const std::string& page);
    // Sends one command (none: waits for a new page process to say it is ready) and relays what the page
    // says until its run ends, or kills the page process when that takes more than `seconds`. `replied`
    // tells whether call `callId` was answered.
    Outcome exchange(const std::string& command, std::uint64_t callId, bool& replied, double seconds);
    double runLimit() const { return limits.scriptTimeout + script_page::kStopGrace; }
    bool relay(std::uint64_t callId, bool& replied, Outcome& outcome);
    void dispatch(std::uint64_t callId, const std::string& name, const std::string& dataJSON);
};

bool ScriptWebView::Page::start() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    // The page's end must not already sit where it goes, or moving it there would keep it close-on-exec.
    int pageEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, script_page::kPageProcessSocket + 1);
    ::close(pair[1]);
    if (pageEnd < 0) {
        ::close(pair[0]);
        return false;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, script_page::kPageProcessVariable,
                         std::strlen(script_page::kPageProcessVariable)) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back(std::string(script_page::kPageProcessVariable) + "=" +
                          std::to_string(script_page::kPageProcessSocket));
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char name[] = "palvue-script-page";
    char* argv[] = {name, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pageEnd, script_page::kPageProcessSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, script_page::kPageProcessSocket + 1);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pageEnd);
    if (spawned != 0) {
        ::close(pair[0]);
        return false;
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    process = pid;
    socket = pair[0];
    inbox.clear();
    // The run's time starts once the page process is there to take the command.
    bool replied = false;
    if (exchange("", 0, replied, script_page::kStartLimit) != Outcome::Finished) {
        stop();
        return false;
    }
    return true;
}

void ScriptWebView::Page::stop() {
    if (process > 0) {
        ::kill(process, SIGKILL);
        while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
        }
        process = -1;
    }
    if (socket >= 0) {
        ::close(socket);
        socket = -1;
    }
}

ScriptWebView::Page::Outcome ScriptWebView::Page::load(const std::string& page) {
    stop();
    if (!start()) {
        return Outcome::Killed;
    }
    std::string payload =
        std::to_string(limits.scriptTimeout) + '\0' + std::to_string(limits.memoryLimit) + '\0' + page;
    bool replied = false;
    Outcome outcome = exchange(script_page::frame(script_page::kLoad, 0, payload), 0, replied, runLimit());
    if (outcome == Outcome::Killed && !page.empty()) {
        stop();
        if (start()) {
            std::string bare =
                std::to_string(limits.scriptTimeout) + '\0' + std::to_string(limits.memoryLimit) + '\0';
            if (exchange(script_page::frame(script_page::kLoad, 0, bare), 0, replied, runLimit()) ==
                Outcome::Killed) {
                stop();
            }
        }
    }
    return outcome;
}

ScriptWebView::Page::Outcome ScriptWebView::Page::exchange(const std::string& command, std::uint64_t callId,
                                                           bool& replied, double seconds) {
    if (socket < 0) {
        return Outcome::Killed;
    }
    auto deadline = script_page::Clock::now() + std::chrono::duration_cast<script_page::Clock::duration>(
                                                    std::chrono::duration<double>(seconds));
    std::size_t written = 0;
    for (;;) {
        Outcome outcome = Outcome::Finished;
        if (relay(callId, replied, outcome)) {
            if (outcome == Outcome::Killed) {
                stop();
            }
            return outcome;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - script_page::Clock::now())
                .count();
        if (left <= 0) {
            stop();
            return Outcome::Killed;
        }
        pollfd watch{socket, static_cast<short>(POLLIN | (written < command.size() ? POLLOUT : 0)), 0};
        int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) {
            stop();
            return Outcome::Killed;
        }
        if (ready <= 0) {
            continue;
        }
        if ((watch.revents & POLLOUT) && written < command.size()) {
            ssize_t sent = ::send(socket, command.data() + written, command.size() - written, MSG_NOSIGNAL);
            if (sent > 0) {
                written += static_cast<std::size_t>(sent);
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                stop();
                return Outcome::Killed;
            }
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got > 0) {
                inbox.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The page process ended by itself (a fatal engine error, say): whatever it held is gone.
                stop();
                return Outcome::Killed;
            }
        }
    }
}

// Hands on every whole frame that has arrived; true once the run's end is among them.
bool ScriptWebView::Page::relay(std::uint64_t callId, bool& replied, Outcome& outcome) {
    std::size_t at = 0;
    bool ended = false;
    while (!ended && inbox.size() - at >= script_page::kFrameHeader) {
        std::uint64_t id = script_page::bigEndian64(inbox.data() + at + 1);
        std::uint64_t length = script_page::bigEndian64(inbox.data() + at + 9);
        if (inbox.size() - at - script_page::kFrameHeader < length) {
            break;
        }
        auto kind = static_cast<unsigned char>(inbox[at]);
        std::string payload = inbox.substr(at + script_page::kFrameHeader, length);
        at += script_page::kFrameHeader + length;
        switch (kind) {
            case script_page::kReply:
            case script_page::kNoReply:
                replied = replied || id == callId;
                if (replies) {
                    replies(id, kind == script_page::kReply ? Reply(std::move(payload)) : std::nullopt);
                }
                break;
            case script_page::kMessage:
            case script_page::kNoMessage:
                if (messages) {
                    messages(kind == script_page::kMessage ? Reply(std::move(payload)) : std::nullopt);
                }
                break;
            case script_page::kReady:
                ended = true;
                break;
            case script_page::kRunEnd:
                outcome = payload == "1"   ? Outcome::Stopped
                          : payload == "2" ? Outcome::Failed
                                           : Outcome::Finished;
                ended = true;
                break;
            default:
                outcome = Outcome::Killed;
                ended = true;
                break;
        }
    }
    inbox.erase(0, at);
    return ended;
}

void ScriptWebView::Page::dispatch(std::uint64_t callId, const std::string& name,
                                   const std::string& dataJSON) {
    bool replied = false;
    Outcome outcome = Outcome::Failed;
    if (dataJSON.size() > limits.memoryLimit) {
        // The page could never hold it: refused for the memory cap without disturbing the page.
        ++aborted;
    } else {
        outcome = exchange(script_page::frame(script_page::kCall, callId, name + '\0' + dataJSON), callId,
                           replied, runLimit());
        if (outcome == Outcome::Stopped || outcome == Outcome::Killed) {
            ++aborted;
        }
    }
    // A call that failed will never be answered by the page: say so now, once, before any reload, so the
    // caller does not wait on a new page process.
    if (outcome != Outcome::Finished && !replied && replies) {
        replies(callId, std::nullopt);
    }
    if (outcome == Outcome::Stopped || outcome == Outcome::Killed) {
        // The run may have left the page half changed: it starts over. A reload that hits a limit itself is
        // not retried; the page keeps what its scripts set up.
        load(html);
    }
}

void ScriptWebView::Page::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    wake.notify_one();
}

void ScriptWebView::Page::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (stopping) {
                break;
            }
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
    stop();
}

ScriptWebView::ScriptWebView(Limits limits) : limits_(limits), page_(std::make_unique<Page>()) {
    page_->limits = limits;
    page_->thread = std::thread([page = page_.get()] { page->run(); });
}

ScriptWebView::~ScriptWebView() {
    {
        std::lock_guard lock(page_->mutex);
        page_->stopping = true;
    }
    page_->wake.notify_one();
    page_->thread.join();
}

void ScriptWebView::setSinks(ReplySink replies, MessageSink messages) {
    Page* page = page_.get();
    page->post([page, replies = std::move(replies), messages = std::move(messages)]() mutable {
        page->replies = std::move(replies);
        page->messages = std::move(messages);
    });
}

void ScriptWebView::loadHTMLString(const std::string& html) {
    Page* page = page_.get();
    {
        std::lock_guard lock(page->mutex);
        page->loadRequested = true;
        page->tasks.push_back([page, html] {
            page->html = html;
            if (page->load(html) != Page::Outcome::Finished) {
                ++page->aborted;
            }
        });
        for (auto& task : page->held) {
            page->tasks.push_back(std::move(task));
        }
        page->held.clear();
    }
    page->wake.notify_one();
}

void ScriptWebView::callHandler(std::uint64_t callId, const std::string& name, const std::string& dataJSON) {
    Page* page = page_.get();
    auto task = [page, callId, name, dataJSON] { page->dispatch(callId, name, dataJSON); };
    {
        std::lock_guard lock(page->mutex);
        if (!page->loadRequested) {
            page->held.push_back(std::move(task));
            return;
        }
    }
    page->post(std::move(task));
}

std::size_t ScriptWebView::abortedRuns() const {
    return page_->aborted.load();
}
