#include "stream/QVVRNGetErrorReportRequest.h"

std::optional<QVVRNReportItem> QVVRNReportItem::fromText(const std::string& text) {
    auto reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object()) {
        return std::nullopt;
    }
    QVVRNReportItem item;
    if (auto found = reply.find("errors"); found != reply.end() && found->is_array()) {
        for (const auto& entry : *found) {
            if (entry.is_object()) {
                item.errors.push_back(entry);
            }
        }
    }
    if (auto found = reply.find("shouldReport"); found != reply.end() && found->is_boolean()) {
        item.shouldReport = found->get<bool>();
    }
    return item;
}

std::vector<nlohmann::json> QVVRNReportItem::reportableErrors() const {
    std::vector<nlohmann::json> kept;
    for (const auto& entry : errors) {
        auto code = entry.find("code");
        auto info = entry.find("info");
        bool failedCode =
            code != entry.end() && code->is_number_integer() && code->get<std::int64_t>() != 200;
        bool hasInfo = info != entry.end() && info->is_string() && !info->get<std::string>().empty();
        if (failedCode || hasInfo) {
            kept.push_back(entry);
        }
    }
    return kept;
}

std::any QVVRNGetErrorReportRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return std::optional<QVVRNReportItem>();
    }
    return QVVRNReportItem::fromText(*text);
}
