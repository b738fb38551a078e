#pragma once
// One extraction on the shared local extract parser's queue: hands the request to the page's
// "dealWithRequest" handler through the bridge and stays in its operation until the answer has been
// handled, so extractions run strictly one after another. The completion runs once, on the main loop,
// with the "stream" of a "Success" answer or with nothing. The bridge answers a silent or runaway script
// with nothing after its time-out, so an extraction never holds up the ones queued behind it for longer.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/JSParseStreamRequest.h"
#include "platform/foundation/Operation.h"

class WebViewJavascriptBridge;

class QVParseSpyResult : public Operation {
  public:
    static constexpr const char* kHandlerName = "dealWithRequest";
    using CompleteBlock = std::function<void(const std::optional<std::string>& stream)>;

    // `waitLimit`: seconds the operation waits for the answer before it lets the queue go on; the answer
    // still reaches the completion when it comes.
    QVParseSpyResult(JSParseStreamRequest request, std::shared_ptr<WebViewJavascriptBridge> bridge,
                     CompleteBlock completeBlock, double waitLimit);

    void main() override;
    bool isAsynchronous() const override { return false; }

    const JSParseStreamRequest& request() const { return request_; }

    // The stream of a script answer: present only for a JSON object whose "state" is exactly "Success".
    static std::optional<std::string> streamOfAnswer(const std::optional<std::string>& answer);

  private:
    struct State;
    JSParseStreamRequest request_;
    std::shared_ptr<WebViewJavascriptBridge> bridge_;
    std::shared_ptr<State> state_;
    double waitLimit_;
};
