/*
 * Gives a resolution level its display name, with a fixed label for none.
 */
#include "Scenes/Player/Views/QVResolutionTitle.h"

#include "stream/QVResolution.h"

std::string QVResolutionTitle(std::optional<QVResolution> resolution) {
    return resolution ? qv_resolution::displayName(*resolution) : "清晰度";
}
