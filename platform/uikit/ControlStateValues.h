#pragma once
// Controls keep titles, colours and images per control state; a state with nothing of its own set shows
// what the normal state has.

#include <map>

#include "platform/uikit/UIControl.h"

// The value for the state, else the normal state's, else null.
template <typename T>
const T* findForControlState(const std::map<unsigned, T>& values, unsigned state) {
    auto it = values.find(state);
    if (it == values.end()) {
        it = values.find(UIControlStateNormal);
    }
    return it == values.end() ? nullptr : &it->second;
}

// As above, with an empty value when neither state has one.
template <typename T>
T valueForControlState(const std::map<unsigned, T>& values, unsigned state) {
    const T* value = findForControlState(values, state);
    return value ? *value : T{};
}
