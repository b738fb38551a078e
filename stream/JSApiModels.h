#pragma once
// What the older rule script receives (JSApiIn) and answers (JSApiOut): addresses per format and quality.
// Every property may be missing.

#include <memory>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct JSApiIn {
    std::optional<std::string> requestUrl;
    std::optional<std::string> apiContent;
    std::optional<std::string> jsonParam;
    std::optional<std::string> type;

    static const QVKeyTable<JSApiIn>& keyTable();
};

struct JSApiResolution {
    std::optional<std::string> low;
    std::optional<std::string> middle;
    std::optional<std::string> high;
    std::optional<std::string> superHigh;

    static const QVKeyTable<JSApiResolution>& keyTable();
};

struct JSApiOut_data {
    std::shared_ptr<JSApiResolution> mp4;
    std::shared_ptr<JSApiResolution> m3u8;

    static const QVKeyTable<JSApiOut_data>& keyTable();
};

struct JSApiOut {
    std::optional<std::string> state;
    std::optional<std::string> message;
    std::shared_ptr<JSApiOut_data> data;

    static const QVKeyTable<JSApiOut>& keyTable();
};
