#include "Scenes/Player/QVExternalStreamFeedbackLogger.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "App/API/QVGetBaseRequest.h"
#include "App/API/TovikAPI.h"

namespace {

class QVPlayFeedbackRequest : public QVGetBaseRequest {
  public:
    QVPlayFeedbackRequest() {
        const auto& hosts = TovikAPI::sharedInstance()._hosts;
        urlHeader = (hosts ? hosts->play : std::string()) + QVExternalStreamFeedbackLogger::kPath;
    }
};

// Feedback sent and not answered yet; each one is let go with its answer. Never destroyed, so a request
// still in flight at exit is not torn down after the client it runs on.
std::set<std::shared_ptr<QVPlayFeedbackRequest>>& pendingFeedback() {
    static auto* pending = new std::set<std::shared_ptr<QVPlayFeedbackRequest>>();
    return *pending;
}

// A double as its shortest text without exponent, whole numbers with ".0".
std::string doubleText(double value) {
    if (!std::isfinite(value)) {
        return "0.0";
    }
    char text[400];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    std::string result(text, end);
    if (result.find('.') == std::string::npos) {
        result += ".0";
    }
    return result;
}

}  // namespace

void QVExternalStreamFeedbackLogger::submitPlayableLog(const std::string& downloadFlag,
                                                       const std::string& albumId,
                                                       const std::string& sourceKind,
                                                       const std::string& code) {
    download = downloadFlag;
    aid = albumId;
    source = sourceKind;
    state = code;
    waiting = doubleText(eTime - bTime);
    auto request = std::make_shared<QVPlayFeedbackRequest>();
    request->dynamicParameters["playurl"] = pageUrl.value_or("");
    request->dynamicParameters["state"] = state;
    request->dynamicParameters["download"] = download;
    request->dynamicParameters["source"] = source;
    request->dynamicParameters["aid"] = aid;
    request->dynamicParameters["waiting"] = waiting;
    pendingFeedback().insert(request);
    std::weak_ptr<QVPlayFeedbackRequest> sent = request;
    request->startRequest(
        [sent](const std::any&, std::shared_ptr<Error>) { pendingFeedback().erase(sent.lock()); });
    resetData();
}

void QVExternalStreamFeedbackLogger::resetData() {
    bTime = 0;
    eTime = 0;
    state.clear();
    waiting.clear();
}
