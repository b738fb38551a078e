#include "stream/QVResolution.h"

#include <algorithm>

#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"

#include <nlohmann/json.hpp>

namespace qv_resolution {

int index(QVResolution level) {
    return static_cast<int>(level) - 1;
}

std::optional<QVResolution> fromIndex(int index) {
    if (index < 0 || index >= kLevelCount) {
        return std::nullopt;
    }
    return static_cast<QVResolution>(index + 1);
}

int rawValue(QVResolution level) {
    return static_cast<int>(level);
}

std::optional<QVResolution> fromRawValue(long raw) {
    if (raw < 1 || raw > kLevelCount) {
        return std::nullopt;
    }
    return fromIndex(static_cast<int>(raw - 1));
}

std::string displayName(QVResolution level) {
    static const char* const names[kLevelCount] = {"流畅", "标清", "高清", "超清", "原画"};
    return names[index(level)];
}

}  // namespace qv_resolution

QVFetchStreamFeature featureForStreamType(StreamType type) {
    switch (type) {
        case StreamType::mp4:
            return QVFetchStreamFeature::Download;
        case StreamType::m3u8:
            break;
    }
    return QVFetchStreamFeature::Video;
}

std::vector<QVResolution> preferredResolutionLevels(int networkStatus, std::optional<long> storedRawValue) {
    using R = QVResolution;
    if (networkStatus == ReachableViaWWAN) {
        return {R::Low, R::Normal, R::High, R::Super, R::Real};
    }
    std::vector<R> order{R::Normal, R::Low, R::High, R::Super, R::Real};
    auto preferred = storedRawValue ? qv_resolution::fromRawValue(*storedRawValue) : std::nullopt;
    if (preferred) {
        order.erase(std::find(order.begin(), order.end(), *preferred));
        order.insert(order.begin(), *preferred);
    }
    return order;
}

std::vector<QVResolution> preferredResolutionLevels() {
    auto defaults = UserDefaults::standardUserDefaults();
    std::optional<long> stored;
    if (!defaults->objectForKey(kPreferredResolutionKey).is_null()) {
        stored = defaults->integerForKey(kPreferredResolutionKey);
    }
    return preferredResolutionLevels(static_cast<int>(Reachability::networkStatus()), stored);
}
