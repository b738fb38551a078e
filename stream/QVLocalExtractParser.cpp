#include "stream/QVLocalExtractParser.h"

#include <cstdlib>

#include "App/API/QVSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UTF8.h"
#include "platform/webview/WebViewJavascriptBridge.h"
#include "stream/QVParseSpyResult.h"

namespace {

std::optional<std::string> readUTF8(const std::optional<std::string>& path) {
    if (!path) {
        return std::nullopt;
    }
    auto data = FileManager::defaultManager().contentsAtPath(*path);
    if (!data || !isValidUTF8(*data)) {
        return std::nullopt;
    }
    return data;
}

}  // namespace

QVLocalExtractParser& QVLocalExtractParser::sharedInstance() {
    static QVLocalExtractParser* shared = [] {
        ScriptWebView::Limits limits;
        limits.scriptTimeout = QVSettings::seconds(kScriptTimeoutSetting, 5.0);
        limits.memoryLimit = static_cast<std::size_t>(
            QVSettings::seconds(kMemoryLimitSetting, static_cast<double>(limits.memoryLimit)));
        // Kept for the life of the process, as the page it holds is.
        return new QVLocalExtractParser(limits, QVSettings::seconds(kResponseTimeoutSetting, 10.0));
    }();
    return *shared;
}

QVLocalExtractParser::QVLocalExtractParser(ScriptWebView::Limits limits, double responseTimeout)
    : webView_(std::make_shared<ScriptWebView>(limits)),
      queue_(std::make_shared<OperationQueue>()),
      responseTimeout_(responseTimeout) {
    queue_->setMaxConcurrentOperationCount(1);
    webView_->loadHTMLString("<html><head></head><body><script>" + ruleScript() + "</script></body></html>");
    bridge_ = WebViewJavascriptBridge::bridgeForWebView(
        webView_, [](const std::optional<std::string>&) {}, responseTimeout);
}

QVLocalExtractParser::~QVLocalExtractParser() {
    queue_->waitUntilAllOperationsAreFinished();
}

std::string QVLocalExtractParser::ruleScript() {
    auto documents = readUTF8(Sandbox::documentsDirectory() + "/" + kScriptFileName);
    if (documents) {
        return *documents;
    }
    return readUTF8(Bundle::mainBundle()->pathForResource("final_extract", "js")).value_or("");
}

void QVLocalExtractParser::parse(const std::string& page, const std::string& playUrl,
                                 const std::string& streamUrl, const std::optional<nlohmann::json>& rule,
                                 CompleteBlock completeBlock) {
    // The page comes from outside and goes to the script as Base64 text: one the script's heap could not
    // even hold fails here, before it is copied into the queue and the page.
    if ((page.size() + 2) / 3 * 4 > webView_->limits().memoryLimit) {
        RunLoop::main().post([completeBlock = std::move(completeBlock)] {
            if (completeBlock) {
                completeBlock(std::nullopt);
            }
        });
        return;
    }
    JSParseStreamRequest request;
    request.content = base64Encode(page);
    request.pageUrl = base64Encode(playUrl);
    request.streamUrl = base64Encode(streamUrl);
    request.rule = rule;
    // The operation waits a little past the bridge's own time-out, which is what normally ends a silent run.
    queue_->addOperation(std::make_shared<QVParseSpyResult>(
        std::move(request), bridge_, std::move(completeBlock), responseTimeout_ + 1.0));
}
