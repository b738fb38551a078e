#pragma once
// The order of a fetch: one attribute, ascending or descending. Rows that tie keep their store order.

#include <string>

struct SortDescriptor {
    std::string attribute;
    bool ascending = true;
};
