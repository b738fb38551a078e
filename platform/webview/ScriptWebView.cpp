#include "platform/webview/ScriptWebView.h"

#include <duktape.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

// The heap's allocation header keeps each block's size, so the cap can count what is live.
struct alignas(std::max_align_t) ScriptWebViewBlock {
    std::size_t size;
};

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

    // Page thread only from here on.
    duk_context* ctx = nullptr;
    std::size_t used = 0;
    Clock::time_point deadline = Clock::time_point::max();
    bool timedOut = false;
    bool overLimit = false;
    std::atomic<std::size_t> aborted{0};
    std::thread thread;

    void run();
    void post(std::function<void()> task);
    void rebuild();
    void destroyHeap();
    // Runs `body` as one bounded run; reloads the page when the run hit a limit.
    template <typename Body>
    void bounded(Body body);
    bool evaluate(const std::string& source);
    void dispatch(std::uint64_t callId, const std::string& name, const std::string& dataJSON);
    std::optional<std::string> textOf(duk_idx_t index);

    // Once a run is over its memory or time, every further allocation of the run fails as well, so the
    // engine's collect-and-retry rounds end at once and the error unwinds the script.
    bool refuses(std::size_t more) {
        if (!overLimit && used + more > limits.memoryLimit) {
            overLimit = true;
        }
        if (!timedOut && Clock::now() > deadline) {
            timedOut = true;
        }
        return overLimit || timedOut;
    }

    static void* allocate(void* udata, duk_size_t size);
    static void* reallocate(void* udata, void* ptr, duk_size_t size);
    static void release(void* udata, void* ptr);
    static void fatal(void* udata, const char* message);
    static duk_ret_t nativeRespond(duk_context* ctx);
    static duk_ret_t nativeSend(duk_context* ctx);
    static Page* from(duk_context* ctx);
};

extern "C" int palvue_duktape_timed_out(void* udata) {
    auto* page = static_cast<ScriptWebView::Page*>(udata);
    if (Clock::now() > page->deadline) {
        page->timedOut = true;
        return 1;
    }
    return 0;
}

void* ScriptWebView::Page::allocate(void* udata, duk_size_t size) {
    auto* page = static_cast<Page*>(udata);
    if (size == 0) {
        return nullptr;
    }
    if (page->refuses(size)) {
        return nullptr;
    }
    auto* block = static_cast<ScriptWebViewBlock*>(std::malloc(sizeof(ScriptWebViewBlock) + size));
    if (!block) {
        return nullptr;
    }
    block->size = size;
    page->used += size;
    return block + 1;
}

void* ScriptWebView::Page::reallocate(void* udata, void* ptr, duk_size_t size) {
    auto* page = static_cast<Page*>(udata);
    if (!ptr) {
        return allocate(udata, size);
    }
    auto* block = static_cast<ScriptWebViewBlock*>(ptr) - 1;
    if (size == 0) {
        release(udata, ptr);
        return nullptr;
    }
    std::size_t old = block->size;
    if (size > old && page->refuses(size - old)) {
        return nullptr;
    }
    auto* grown = static_cast<ScriptWebViewBlock*>(std::realloc(block, sizeof(ScriptWebViewBlock) + size));
    if (!grown) {
        return nullptr;
    }
    grown->size = size;
    page->used = page->used - old + size;
    return grown + 1;
}

void ScriptWebView::Page::release(void* udata, void* ptr) {
    if (!ptr) {
        return;
    }
    auto* page = static_cast<Page*>(udata);
    auto* block = static_cast<ScriptWebViewBlock*>(ptr) - 1;
    page->used -= block->size;
    std::free(block);
}

void ScriptWebView::Page::fatal(void*, const char* message) {
    // Only reached for an error outside every protected call, which this file never makes.
    std::fprintf(stderr, "ScriptWebView: fatal script engine error: %s\n", message ? message : "");
    std::abort();
}

ScriptWebView::Page* ScriptWebView::Page::from(duk_context* ctx) {
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return static_cast<Page*>(functions.udata);
}

std::optional<std::string> ScriptWebView::Page::textOf(duk_idx_t index) {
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
        out = std::string(duk_get_string(ctx, -1));
    }
    duk_pop(ctx);
    return out;
}

duk_ret_t ScriptWebView::Page::nativeRespond(duk_context* ctx) {
    auto* page = from(ctx);
    auto callId = static_cast<std::uint64_t>(duk_to_number(ctx, 0));
    auto reply = page->textOf(1);
    if (page->replies) {
        page->replies(callId, std::move(reply));
    }
    return 0;
}

duk_ret_t ScriptWebView::Page::nativeSend(duk_context* ctx) {
    auto* page = from(ctx);
    auto message = page->textOf(1);
    if (page->messages) {
        page->messages(std::move(message));
    }
    return 0;
}

void ScriptWebView::Page::destroyHeap() {
    if (ctx) {
        duk_destroy_heap(ctx);
        ctx = nullptr;
    }
}

bool ScriptWebView::Page::evaluate(const std::string& source) {
    bool ok = duk_peval_lstring(ctx, source.data(), source.size()) == 0;
    duk_pop(ctx);
    return ok;
}

// A fresh heap holding only the bridge, then the page's scripts. The page load is itself one run.
void ScriptWebView::Page::rebuild() {
    destroyHeap();
    used = 0;
    ctx = duk_create_heap(allocate, reallocate, release, this, fatal);
    if (!ctx) {
        return;
    }
    deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(limits.scriptTimeout));
    // Nothing but the bridge: the engine's own helper object goes.
    duk_push_global_object(ctx);
    duk_del_prop_string(ctx, -1, "Duktape");
    duk_pop(ctx);

    duk_push_string(ctx, kBridgeBootstrap);
    bool ready = duk_peval(ctx) == 0;
    if (ready) {
        duk_push_c_function(ctx, nativeRespond, 2);
        duk_push_c_function(ctx, nativeSend, 2);
        ready = duk_pcall(ctx, 2) == DUK_EXEC_SUCCESS;
    }
    if (ready) {
        duk_push_global_stash(ctx);
        duk_dup(ctx, -2);
        duk_put_prop_string(ctx, -2, "dispatch");
        duk_pop(ctx);
    }
    duk_pop(ctx);
    if (ready) {
        for (const auto& script : inlineScripts(html)) {
            evaluate(script);
            if (timedOut || overLimit) {
                break;
            }
        }
    }
    deadline = Clock::time_point::max();
}

template <typename Body>
void ScriptWebView::Page::bounded(Body body) {
    if (!ctx) {
        return;
    }
    timedOut = false;
    overLimit = false;
    deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(limits.scriptTimeout));
    body();
    deadline = Clock::time_point::max();
    if (timedOut || overLimit) {
        ++aborted;
        timedOut = false;
        overLimit = false;
        rebuild();
        // A reload that hits a limit itself is not retried: the page keeps what its scripts set up.
        timedOut = false;
        overLimit = false;
    }
}

void ScriptWebView::Page::dispatch(std::uint64_t callId, const std::string& name,
                                   const std::string& dataJSON) {
    bool sent = false;
    bounded([&] {
        duk_push_global_stash(ctx);
        bool found = duk_get_prop_string(ctx, -1, "dispatch") != 0;
        if (found) {
            duk_push_number(ctx, static_cast<double>(callId));
            duk_push_lstring(ctx, name.data(), name.size());
            duk_push_lstring(ctx, dataJSON.data(), dataJSON.size());
            if (duk_safe_call(
                    ctx,
                    [](duk_context* c, void*) -> duk_ret_t {
                        duk_json_decode(c, -1);
                        return 1;
                    },
                    nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
                duk_pop(ctx);
                duk_push_undefined(ctx);
            }
            sent = duk_pcall(ctx, 3) == DUK_EXEC_SUCCESS;
        }
        duk_pop_2(ctx);
    });
    // A handler that threw, or ran out of time or memory, will never answer: say so now.
    if (!sent && replies) {
        replies(callId, std::nullopt);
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
    destroyHeap();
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
            page->timedOut = false;
            page->overLimit = false;
            page->rebuild();
            if (page->timedOut || page->overLimit) {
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
