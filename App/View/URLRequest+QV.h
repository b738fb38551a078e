#pragma once
// Adds one query item to a GET request's address; the queued commands build their queries with it.

#include <string>

#include "platform/net/URLRequest.h"

// Only for "GET" (in any case); other methods leave the request as it is. The item goes after the existing
// ones, percent-encoded.
void setQuery(URLRequest& request, const std::string& name, const std::string& value);
