#pragma once
// Hides credentials before URLs and request texts reach the log: Authorization header values and
// query values whose names carry tokens, keys, signatures or passwords, and the viewer's "uid".

#include <string>

namespace core::tarnel {

std::string redactUrl(const std::string& url);
std::string redactRequestText(const std::string& request);

}  // namespace core::tarnel
