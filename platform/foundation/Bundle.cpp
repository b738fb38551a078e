/*
 * Locates resource files in one folder and answers questions about the application from an info
 * dictionary. The dictionary starts with built-in values, which Info.plist in that folder may
 * override when the bundle is constructed. One shared main bundle is built at its first request
 * and can be replaced; a mutex guards that pointer.
 */
#include "platform/foundation/Bundle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace fs = std::filesystem;

namespace {
std::mutex mainMutex;
std::shared_ptr<Bundle> mainInstance;

// An empty variable counts as unset. PALVUE_RESOURCES names the resource folder itself, while
// PALVUE_SOURCE_DIR names its parent: "/src" gives "/src/resources".
std::string defaultResourcePath() {
    if (const char* set = std::getenv("PALVUE_RESOURCES"); set && *set) {
        return set;
    }
    if (const char* source = std::getenv("PALVUE_SOURCE_DIR"); source && *source) {
        return (fs::path(source) / "resources").string();
    }
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (; !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "resources", ec) && fs::exists(dir / "CMakeLists.txt", ec)) {
            return (dir / "resources").string();
        }
    }
    return (fs::current_path(ec) / "resources").string();
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
}  // namespace

Bundle::Bundle(std::string resourcePath)
    : resourcePath_(std::move(resourcePath)),
      info_(std::make_unique<nlohmann::json>(nlohmann::json{{BundleIdentifierKey, "com.palvue.app"},
                                                            {BundleShortVersionStringKey, "1.0"},
                                                            {BundleVersionKey, "1"},
                                                            {"CFBundleName", "Palvue"}})) {
    auto data =
        FileManager::defaultManager().contentsAtPath((fs::path(resourcePath_) / "Info.plist").string());
    nlohmann::json plist;
    // A missing or unreadable plist leaves the built-in values in place. The update works key by
    // key at the top level, so keys the plist lacks keep their defaults.
    if (data && PropertyListSerialization::propertyListWithData(*data, plist) && plist.is_object()) {
        info_->update(plist);
    }
}

Bundle::~Bundle() = default;

// The bundle is constructed with the lock held, so nothing the constructor calls may ask for the
// main bundle. The environment is read only at that moment; later changes to it don't affect an
// existing main bundle.
std::shared_ptr<Bundle> Bundle::mainBundle() {
    std::lock_guard<std::mutex> lock(mainMutex);
    if (!mainInstance) {
        mainInstance = std::make_shared<Bundle>(defaultResourcePath());
    }
    return mainInstance;
}

// Passing null makes the next `mainBundle()` build a fresh default one. Callers that still hold
// the old pointer keep using the old bundle.
void Bundle::setMainBundle(std::shared_ptr<Bundle> bundle) {
    std::lock_guard<std::mutex> lock(mainMutex);
    mainInstance = std::move(bundle);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& directory) const {
    // Refuses any "..", even inside a plain name such as "a..b".
    if (name.empty() || name.find("..") != std::string::npos || directory.find("..") != std::string::npos) {
        return std::nullopt;
    }
    fs::path folder = fs::path(resourcePath_) / directory;
    auto fileName = [&](const std::string& base) { return type.empty() ? base : base + "." + type; };
    if (auto exact = folder / fileName(name); isFile(exact)) {
        return exact.string();
    }
    if (name.find('@') == std::string::npos) {
        for (const char* scale : {"@2x", "@3x"}) {
            if (auto scaled = folder / fileName(name + scale); isFile(scaled)) {
                return scaled.string();
            }
        }
    }
    return std::nullopt;
}

// Refers to the live dictionary: later `setInfoDictionaryValue` calls show through it, and it must
// not outlive the bundle.
const nlohmann::json& Bundle::infoDictionary() const {
    return *info_;
}

std::optional<std::string> Bundle::stringForInfoDictionaryKey(const std::string& key) const {
    auto found = info_->find(key);
    // Values of another type are not converted; a number counts as absent.
    if (found == info_->end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

void Bundle::setInfoDictionaryValue(const std::string& key, const nlohmann::json& value) {
    // Null removes the key, built-in defaults included, so a later lookup finds nothing.
    if (value.is_null()) {
        info_->erase(key);
    } else {
        (*info_)[key] = value;
    }
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    return stringForInfoDictionaryKey(BundleIdentifierKey);
}

std::optional<std::string> Bundle::shortVersionString() const {
    return stringForInfoDictionaryKey(BundleShortVersionStringKey);
}
