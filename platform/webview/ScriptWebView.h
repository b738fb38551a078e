#pragma once
// A hidden web view that only runs scripts: it loads an HTML string and runs its inline <script> blocks in
// a Duktape heap of its own, held by a process of its own (this program started again), where scripts see
// nothing but the JavaScript bridge object (no file, network or process access). Every run is bounded by
// a time-out and the heap by a memory cap; a run that hits either gets the page reloaded, so one bad script
// cannot spoil later runs. A run that does not end soon after its time-out has its process killed.
//
// Shared by pointer with its bridge (WebViewJavascriptBridge), its only user.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ScriptWebView {
  public:
    struct Limits {
        // Seconds one run (the page's scripts, or one handler call) may take.
        double scriptTimeout = 5.0;
        // Bytes the page's heap may hold.
        std::size_t memoryLimit = 16u << 20;
    };

    // What the page side hands back: an optional text (absent for undefined or null).
    using Reply = std::optional<std::string>;
    // Called on the view's own thread; the bridge moves answers to the main loop.
    using ReplySink = std::function<void(std::uint64_t callId, Reply reply)>;
    using MessageSink = std::function<void(Reply message)>;

    explicit ScriptWebView(Limits limits);
    ScriptWebView() : ScriptWebView(Limits{}) {}
    ~ScriptWebView();
    ScriptWebView(const ScriptWebView&) = delete;
    ScriptWebView& operator=(const ScriptWebView&) = delete;

    const Limits& limits() const { return limits_; }

    // Loads the page; its inline scripts run in order. Calls made before are held and run after it.
    void loadHTMLString(const std::string& html);

    // Calls the page handler `name` with `dataJSON` (a JSON value as text); its answer, or none when the
    // handler is missing, fails, runs out of time or memory, goes to the reply sink; so does none for data
    // larger than the memory cap, which is never handed to the page. A handler that keeps its response
    // callback and never calls it gives no answer at all.
    void callHandler(std::uint64_t callId, const std::string& name, const std::string& dataJSON);

    // Where handler answers and the page's own messages go (the view's own thread). Set before loading.
    void setSinks(ReplySink replies, MessageSink messages);

    // Times a run was stopped for its time-out or the memory cap, or data refused for the cap (for tests
    // and logs).
    std::size_t abortedRuns() const;

    // The view's thread and page process; internal to the implementation.
    struct Page;

  private:
    Limits limits_;
    std::unique_ptr<Page> page_;
};
