#pragma once
// What the outside-app SDK stand-ins share: the bounded list of requests they keep for inspection, and the
// encoding of values in their callback URLs.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/PercentEncoding.h"

namespace sdk_stand_in {

// Requests kept for inspection; a long session must not grow them without end.
constexpr std::size_t kKeptRequests = 50;

template <typename T>
void keep(std::vector<T>& list, const T& item) {
    list.push_back(item);
    if (list.size() > kKeptRequests) {
        list.erase(list.begin());
    }
}

inline std::string encoded(const std::string& text) {
    return addingPercentEncoding(text, CharacterSet::URLUnreservedCharacterSet());
}

}  // namespace sdk_stand_in
