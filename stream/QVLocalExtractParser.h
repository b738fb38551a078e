#pragma once
// The shared, never-shown page that runs the page-extraction rule ("final_extract.js" from Documents, or
// the bundle's default) and the queue of extractions on it, one at a time. The script runs in the
// sandboxed script web view: only the bridge object, a time-out per run and a memory cap.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/webview/ScriptWebView.h"

class OperationQueue;
class WebViewJavascriptBridge;

class QVLocalExtractParser {
  public:
    // Settings: seconds a script run may take, seconds to wait for the script's answer, bytes of the heap.
    static constexpr const char* kScriptTimeoutSetting = "PALVUE_EXTRACT_SCRIPT_TIMEOUT";
    static constexpr const char* kResponseTimeoutSetting = "PALVUE_EXTRACT_RESPONSE_TIMEOUT";
    static constexpr const char* kMemoryLimitSetting = "PALVUE_EXTRACT_MEMORY_LIMIT";
    static constexpr const char* kScriptFileName = "final_extract.js";

    using CompleteBlock = std::function<void(const std::optional<std::string>& stream)>;

    // Made on first use from the settings; lives as long as the process.
    static QVLocalExtractParser& sharedInstance();

    QVLocalExtractParser(ScriptWebView::Limits limits, double responseTimeout);
    ~QVLocalExtractParser();

    // Queues one extraction; the completion runs once on the main loop with the address found or nothing
    // (at once for a page larger than the script's memory cap can take).
    void parse(const std::string& page, const std::string& playUrl, const std::string& streamUrl,
               const std::optional<nlohmann::json>& rule, CompleteBlock completeBlock);

    // The rule script: Documents' "final_extract.js", else the bundle's "final_extract.js"; empty when
    // neither can be read.
    static std::string ruleScript();

  private:
    std::shared_ptr<ScriptWebView> webView_;
    std::shared_ptr<WebViewJavascriptBridge> bridge_;
    std::shared_ptr<OperationQueue> queue_;
    double responseTimeout_;
};
