#include "stream/QVParseSpyResult.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "App/API/Models/JSParseStreamResponse.h"
#include "App/API/QVMapper.h"
#include "platform/webview/WebViewJavascriptBridge.h"

struct QVParseSpyResult::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool complete = false;
    CompleteBlock completeBlock;
};

QVParseSpyResult::QVParseSpyResult(JSParseStreamRequest request,
                                   std::shared_ptr<WebViewJavascriptBridge> bridge,
                                   CompleteBlock completeBlock, double waitLimit)
    : request_(std::move(request)),
      bridge_(std::move(bridge)),
      state_(std::make_shared<State>()),
      waitLimit_(waitLimit) {
    state_->completeBlock = std::move(completeBlock);
}

std::optional<std::string> QVParseSpyResult::streamOfAnswer(const std::optional<std::string>& answer) {
    if (!answer) {
        return std::nullopt;
    }
    auto response = QVMapper<JSParseStreamResponse>::fromJSONString(*answer);
    if (!response || response->state != "Success") {
        return std::nullopt;
    }
    return response->stream;
}

void QVParseSpyResult::main() {
    auto text = QVMapper<JSParseStreamRequest>::toJSONString(request_);
    auto state = state_;
    bridge_->callHandler(kHandlerName, text, [state](const std::optional<std::string>& answer) {
        CompleteBlock block;
        {
            std::lock_guard lock(state->mutex);
            block = std::move(state->completeBlock);
            state->completeBlock = nullptr;
        }
        if (block) {
            block(streamOfAnswer(answer));
        }
        {
            std::lock_guard lock(state->mutex);
            state->complete = true;
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait_for(lock, std::chrono::duration<double>(waitLimit_), [&] { return state->complete; });
}
