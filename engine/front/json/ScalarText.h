#pragma once
// Texts of scalar values and quoted strings, appended in place by both JSON writers so that no value
// goes through a temporary string.

#include <string>

#include "engine/front/json/Value.h"

namespace json {

// Appends the JSON text of a value that is neither an array nor an object.
void appendScalar(std::string& out, const Value& value);

// Appends `text` between double quotes, with quotes, backslashes and control bytes escaped.
void appendQuoted(std::string& out, const char* text);

// Calls `visit(index, element)` for every index below the array's size in order; an index the sparse
// array lacks is visited with the shared null value. Walks the container once instead of looking each
// index up.
template <typename Visit>
void forEachElement(const Value& array, Visit&& visit) {
    Value::ArrayIndex next = 0;
    for (auto it = array.begin(); it != array.end(); ++it) {
        Value::ArrayIndex index = it.index();
        for (; next < index; ++next) {
            visit(next, Value::null);
        }
        visit(index, *it);
        next = index + 1;
    }
}

}  // namespace json
