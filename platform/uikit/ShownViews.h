#pragma once
// Lookups over the views a list or grid has on screen, keyed by where they stand (an index path, a
// section, a kind and index path), and the hand-back of those that leave.

#include <map>
#include <memory>
#include <optional>
#include <vector>

template <class Key, class View>
using ShownViewMap = std::map<Key, std::shared_ptr<View>>;

// The views in key order.
template <class Key, class View>
std::vector<std::shared_ptr<View>> shownViews(const ShownViewMap<Key, View>& shown) {
    std::vector<std::shared_ptr<View>> views;
    for (const auto& [key, view] : shown) {
        views.push_back(view);
    }
    return views;
}

template <class Key, class View>
std::vector<Key> shownKeys(const ShownViewMap<Key, View>& shown) {
    std::vector<Key> keys;
    for (const auto& [key, view] : shown) {
        keys.push_back(key);
    }
    return keys;
}

// Null when nothing is shown there.
template <class Key, class View>
std::shared_ptr<View> shownViewAt(const ShownViewMap<Key, View>& shown, const Key& key) {
    auto found = shown.find(key);
    return found == shown.end() ? nullptr : found->second;
}

// Where the view is shown, if it is.
template <class Key, class View, class Candidate>
std::optional<Key> keyOfShownView(const ShownViewMap<Key, View>& shown, const Candidate& view) {
    for (const auto& [key, candidate] : shown) {
        if (candidate.get() == &view) {
            return key;
        }
    }
    return std::nullopt;
}

// Hands every view whose key `keep` turns down to `recycle` and forgets it.
template <class Key, class View, class Keep, class Recycle>
void recycleShownViewsUnless(ShownViewMap<Key, View>& shown, Keep keep, Recycle recycle) {
    for (auto it = shown.begin(); it != shown.end();) {
        if (keep(it->first)) {
            ++it;
        } else {
            recycle(it->first, it->second);
            it = shown.erase(it);
        }
    }
}

// Hands every view to `recycle` and forgets them all.
template <class Key, class View, class Recycle>
void recycleAllShownViews(ShownViewMap<Key, View>& shown, Recycle recycle) {
    recycleShownViewsUnless(
        shown, [](const Key&) { return false; }, recycle);
}
