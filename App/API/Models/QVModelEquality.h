#pragma once
// Field-by-field equality of reply models: nested models and lists of models compare by content, not by
// pointer, so a model read back from its own JSON compares equal to the original.

#include <memory>
#include <optional>
#include <vector>

template <class T>
bool qvModelEqual(const T& a, const T& b);
template <class T>
bool qvModelEqual(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b);
template <class T>
bool qvModelEqual(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
bool qvModelEqual(const std::vector<T>& a, const std::vector<T>& b);

template <class T>
bool qvModelEqual(const T& a, const T& b) {
    return a == b;
}

template <class T>
bool qvModelEqual(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;
}

template <class T>
bool qvModelEqual(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return qvModelEqual(*a, *b);
}

template <class T>
bool qvModelEqual(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!qvModelEqual(a[i], b[i])) {
            return false;
        }
    }
    return true;
}
