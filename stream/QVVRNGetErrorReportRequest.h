#pragma once
// The engine's error report on the address it plays: a GET to the engine's local report address (set by
// the caller as urlHeader), whose JSON reply lists the failed GSLB queries, playlist and segment downloads
// and says whether they should be reported. The reply maps to a QVVRNReportItem.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVGetBaseRequest.h"

struct QVVRNReportItem {
    // Each failure as the engine wrote it ("url", "type", "info", "code", "times"); entries that are no
    // JSON object are left out.
    std::vector<nlohmann::json> errors;
    bool shouldReport = false;

    // None when the text is no JSON object.
    static std::optional<QVVRNReportItem> fromText(const std::string& text);
    // The failures worth a report: a "code" that is an integer other than 200, or else a non-empty "info".
    std::vector<nlohmann::json> reportableErrors() const;
};

// Model: std::optional<QVVRNReportItem>.
class QVVRNGetErrorReportRequest : public QVGetBaseRequest {
  public:
    std::any responseToModel(const std::optional<std::string>& text) override;
};
