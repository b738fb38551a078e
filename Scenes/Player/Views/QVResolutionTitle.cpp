#include "Scenes/Player/Views/QVResolutionTitle.h"

std::string QVResolutionTitle(std::optional<QVResolution> resolution) {
    if (!resolution) {
        return "清晰度";
    }
    switch (*resolution) {
        case QVResolution::Low:
            return "流畅";
        case QVResolution::Normal:
            return "标清";
        case QVResolution::High:
            return "高清";
        case QVResolution::Super:
            return "超清";
        case QVResolution::Real:
            return "原画";
    }
    return "清晰度";
}
