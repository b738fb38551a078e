#include "tracker/Version.h"

namespace orlis {

void Version::setVersion(const std::string& text) {
    major = minor = patch = -1;
    build.clear();
    version = text;
}

std::string Version::toString() const {
    std::string text;
    if (major >= 0) {
        text = std::to_string(major) + std::to_string(minor) + std::to_string(patch);
    }
    return text + build + version;
}

bool Version::hasRequiredFields() const {
    return (major >= 0 && minor >= 0 && patch >= 0) || !version.empty();
}

std::string Version::reportText() const {
    return hasRequiredFields() ? toString() : std::string();
}

}  // namespace orlis
