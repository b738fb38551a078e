#pragma once
// The entry a download state file keeps for one HLS task, as the download manager writes it, for tests
// that start an engine on a state of their own making.

#include <filesystem>
#include <string>

#include "engine/front/json/Value.h"

namespace download_testing {

// A started HLS task `id` of the playlist at `url`, downloading into `folder`.
inline json::Value hlsTaskEntry(const std::string& id, const std::string& url,
                                const std::filesystem::path& folder) {
    json::Value element(json::objectValue);
    element["id"] = element["taskid"] = element["name"] = element["filename"] = json::Value(id);
    element["state"] = json::Value(1);
    element["url"] = json::Value(url);
    element["filepath"] = element["filepath_tmp"] = json::Value(folder.string());
    element["downloadtype"] = json::Value(1);
    element["mediatype"] = json::Value("m3u8");
    return element;
}

}  // namespace download_testing
