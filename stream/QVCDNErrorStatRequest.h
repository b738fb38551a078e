#pragma once
// The report of the engine's failures to the product service: one JSON POST to "/tovik/vrnreport" on the
// "play" host whose body describes the device, the app, the user, the resource and one message per failure.
// A report without a message is never sent.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/QVPostBaseRequest.h"

// The body under construction, filled with the device, app and user sections when made.
struct QVCDNErrorItem {
    QVCDNErrorItem();
    nlohmann::json body;

    void setResourceName(const std::string& name) { body["resource"]["name"] = name; }
    void addMsg(const std::string& phase, const std::string& url, const std::optional<std::string>& code,
                const std::optional<std::string>& data);
    bool hasMessages() const { return !body["msg"].empty(); }

    // The message of one engine error entry: its phase ("vrn init" for a GSLB failure, "query resource"
    // otherwise), its "url", its "info" as "data" and its "code" when that is no success; none without a
    // text "url".
    static std::optional<nlohmann::json> messageFor(const nlohmann::json& entry);
};

class QVCDNErrorStatRequest : public QVPostBaseRequest {
  public:
    QVCDNErrorStatRequest();

    std::optional<std::string> resourceName;
    QVCDNErrorItem errorStatItem;

    void setResourceName(const std::optional<std::string>& name);
    void addMsg(const std::string& phase, const std::string& url, const std::optional<std::string>& code = {},
                const std::optional<std::string>& data = {}) {
        errorStatItem.addMsg(phase, url, code, data);
    }
    // Posts the body when it holds a message; otherwise sends nothing and never calls the handler.
    void startRequest(CompletedHandler handler) override;
};
