#pragma once
// The quality levels every fetcher returns and every caller consumes, and the small scales and maps around
// them. A level's index (0 fluent ... 4 original) orders levels; its raw value (index + 1) is what user
// defaults store. The conversions between the two live here and nowhere else.

#include "App/API/QVEnumerations.h"

#include <optional>
#include <string>
#include <vector>

// QVResolution (raw values 1 to 5), StreamType, StreamDefinition and QVFetchStreamSource are the product's
// enumerations; this header adds the request feature and the conversions.
enum class QVFetchStreamFeature { Video = 0, Live = 1, Download = 2 };

inline constexpr const char* kPreferredResolutionKey = "PreferredResolutionKey";

namespace qv_resolution {

inline constexpr int kLevelCount = 5;

int index(QVResolution level);
// None outside 0 to 4.
std::optional<QVResolution> fromIndex(int index);
int rawValue(QVResolution level);
// None outside 1 to 5.
std::optional<QVResolution> fromRawValue(long raw);
// The name shown to users ("流畅" ... "原画").
std::string displayName(QVResolution level);

}  // namespace qv_resolution

// The request feature a stream type asks for; also how a fetcher recognises its own completions.
QVFetchStreamFeature featureForStreamType(StreamType type);

// The order in which to try levels: on cellular always rising from Low; otherwise the stored preference
// first, then Normal, Low, High, Super, Real. Always all five levels, each once.
std::vector<QVResolution> preferredResolutionLevels();
// The same rule for a given network kind (0 none, 1 cellular, 2 Wi-Fi) and stored raw value.
std::vector<QVResolution> preferredResolutionLevels(int networkStatus, std::optional<long> storedRawValue);
