#pragma once
// One time-stamped step of a record, with a description and properties (first value of a key kept).

#include <cstdint>
#include <map>
#include <string>

namespace orlis {

using PropertyMap = std::map<std::string, std::string>;

struct Action {
    int64_t timestamp = 0;
    std::string action;
    std::string des;
    PropertyMap props;

    Action() = default;
    // Named, stamped now.
    explicit Action(std::string name);
    void addProp(const std::string& key, const std::string& value) { props.emplace(key, value); }
};

}  // namespace orlis
