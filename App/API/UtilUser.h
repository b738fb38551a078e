#pragma once
// Small user-related texts: the age-group text of a stored age mark and the share descriptions.

#include <optional>
#include <string>

class UtilUser {
  public:
    // "1960" ... "2005" and "0" give their group text ("80后", "保密"); anything else "错误".
    static std::string getAgeDesc(const std::optional<std::string>& age);
    // None, empty or "0" give "保密"; any other text is returned unchanged.
    static std::string getAge(const std::optional<std::string>& age);
    static std::string getShareDesc(const std::string& title, const std::string& url);
    static std::string getAboutShareDesc();
};
