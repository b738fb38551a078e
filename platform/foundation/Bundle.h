#pragma once
// The app bundle: a folder of resources and an information dictionary. The main bundle is the folder named
// by env PALVUE_RESOURCES, else <repository>/resources (found from PALVUE_SOURCE_DIR or by walking up from
// the executable), and can be replaced with setMainBundle. The information dictionary starts from the
// defaults below and takes any keys of "Info.plist" (XML or binary) in the folder.
//   CFBundleIdentifier "com.palvue.app", CFBundleShortVersionString "1.0", CFBundleVersion "1",
//   CFBundleName "Palvue".

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

inline constexpr const char* BundleIdentifierKey = "CFBundleIdentifier";
inline constexpr const char* BundleShortVersionStringKey = "CFBundleShortVersionString";
inline constexpr const char* BundleVersionKey = "CFBundleVersion";

class Bundle {
  public:
    explicit Bundle(std::string resourcePath);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    static std::shared_ptr<Bundle> mainBundle();
    // Replaces the main bundle; an empty pointer goes back to the default folder on next use.
    static void setMainBundle(std::shared_ptr<Bundle> bundle);

    const std::string& resourcePath() const { return resourcePath_; }

    // Full path of "<name>.<type>" (just `name` when `type` is empty) in the folder (or its subfolder
    // `directory`). When that file is missing and the name has no "@", the "@2x" and then "@3x" variants
    // are tried, as image names are written without the scale.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                               const std::string& directory = {}) const;

    // An object; keys as described above.
    const nlohmann::json& infoDictionary() const;
    // The text under `key`, empty when absent or not text.
    std::optional<std::string> stringForInfoDictionaryKey(const std::string& key) const;
    void setInfoDictionaryValue(const std::string& key, const nlohmann::json& value);

    std::optional<std::string> bundleIdentifier() const;
    std::optional<std::string> shortVersionString() const;

  private:
    std::string resourcePath_;
    std::unique_ptr<nlohmann::json> info_;
};
