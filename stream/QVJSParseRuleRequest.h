#pragma once
// The page-extraction rule: "/tovik/extractjs" on the "play" host, asked with the stored rule version
// ("jsv"), answered with the percent-encoded script and its version. startRuleUpdate runs the whole
// exchange the app shell does at launch: the version goes to user defaults, the script to the Documents
// files "final_extract.js" (with the bundle's bridge script appended when the script lacks the bridge
// connection) and "parse_rule.html". The stored script takes effect with the next extraction page.

#include <functional>
#include <memory>

#include "App/API/Models/QVJSParseRuleResponse.h"
#include "App/API/QVGetBaseRequest.h"

class QVJSParseRuleRequest : public QVGetBaseRequest {
  public:
    static constexpr const char* kPath = "/tovik/extractjs";
    static constexpr const char* kVersionKey = "jsv";
    static constexpr const char* kRuleFileName = "final_extract.js";
    static constexpr const char* kRulePageFileName = "parse_rule.html";
    // The page-side connection function of the bridge; a script without it gets the bridge script.
    static constexpr const char* kBridgeConnectionName = "connectWebViewJavascriptBridge";

    QVJSParseRuleRequest();

    // A std::shared_ptr<QVJSParseRuleResponse>, or empty when the text is absent or not a JSON object.
    std::any responseToModel(const std::optional<std::string>& text) override;

    // Sends the request with "jsv" (the stored version when 1 or more, else empty) and stores a mapped
    // reply; `finished` runs on the main loop after the reply has been handled (stored or not). Keep the
    // returned request until then.
    static std::shared_ptr<QVJSParseRuleRequest> startRuleUpdate(std::function<void()> finished = {});
    // Stores one reply as described above. A code that is not valid percent-encoding writes no file.
    static void storeRule(const QVJSParseRuleResponse& response);
};
