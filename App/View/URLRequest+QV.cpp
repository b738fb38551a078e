/*
 * Rewrites a request's address in place by way of URLComponents.
 */
#include "App/View/URLRequest+QV.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/URLComponents.h"

void setQuery(URLRequest& request, const std::string& name, const std::string& value) {
    std::string method = request.HTTPMethod();
    // Works on a copy, so the request's method keeps its case; toupper needs the unsigned value.
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (method != "GET") {
        return;
    }
    URLComponents components(request.url());
    components.appendQueryItem({name, value});
    // If no valid address results, the request keeps its old one.
    if (auto url = components.url()) {
        request.setURL(*url);
    }
}
