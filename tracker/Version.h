#pragma once
// A record's app version: three numbers and a build text, or one free text. Negative numbers are unset.

#include <string>

namespace orlis {

struct Version {
    int major = -1;
    int minor = -1;
    int patch = -1;
    std::string build;
    std::string version;

    // The numbers are cleared and the text kept unparsed.
    void setVersion(const std::string& text);
    // The numbers (when major is set), then build, then the text, without separators.
    std::string toString() const;
    // All three numbers set, or a text.
    bool hasRequiredFields() const;
    // toString() when the version has its required fields, else "".
    std::string reportText() const;
};

}  // namespace orlis
