/*
 * Builds the recommendation request and turns its reply into a model. The constructor sets the URL
 * and empties the parameters that the page fills later; responseToModel yields an empty std::any
 * for a missing text, unparsable JSON or a status other than 200.
 */
#include "Scenes/Feed/QVFeedRequest.h"

#include <cmath>
#include <cstdio>

#include "App/API/Models/QVFeedResponse.h"
#include "App/API/QVMapper.h"
#include "platform/uikit/UIScreen.h"

QVFeedRequest::QVFeedRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->recommand : std::string()) + "/tovik/rec";
    dynamicParameters = QVParams{};
}

// Points times scale, rounded to whole pixels: 375 by 667 at scale 2 gives "750_1334", from which
// specialParameters takes "750".
std::string QVFeedRequest::screenResolution() {
    auto& screen = UIScreen::mainScreen();
    char text[64];
    std::snprintf(text, sizeof text, "%.0f_%.0f", screen.bounds().size.width * screen.scale(),
                  screen.bounds().size.height * screen.scale());
    return text;
}

QVParams QVFeedRequest::specialParameters() const {
    auto resolution = screenResolution();
    return {{"width", resolution.substr(0, resolution.find('_'))}};
}

std::any QVFeedRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto model = QVMapper<QVFeedResponse>::fromJSONString(*text);
    if (!model) {
        return {};
    }
    // Some servers send the status as a JSON number; it means the same as its decimal text.
    if (model->status.empty()) {
        // With exceptions off, bad JSON gives a discarded value, which fails is_object.
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_object() && parsed.contains("status") && parsed["status"].is_number_integer()) {
            model->status = std::to_string(parsed["status"].get<long long>());
        }
    }
    long long status = 0;
    char tail = 0;
    // The extra %c rejects trailing characters: "200" converts one item and passes, "200x"
    // converts two and fails.
    if (std::sscanf(model->status.c_str(), "%lld%c", &status, &tail) != 1 || status != 200) {
        return {};
    }
    return model;
}
