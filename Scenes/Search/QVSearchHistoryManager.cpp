/*
 * Cleans, deduplicates and caps the keyword list in memory; storage is only read, once, in the
 * constructor.
 */
#include "Scenes/Search/QVSearchHistoryManager.h"

#include <algorithm>

#include "App/AppDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Unicode.h"

QVSearchHistoryManager& QVSearchHistoryManager::shared() {
    static QVSearchHistoryManager manager;
    return manager;
}

QVSearchHistoryManager::QVSearchHistoryManager() {
    if (auto stored =
            UserDefaults::standardUserDefaults()->stringArrayForKey(AppDelegate::kSearchHistoryKey)) {
        items = *stored;
    }
}

void QVSearchHistoryManager::addKeyword(const std::string& keyword) {
    std::string clean;
    clean.reserve(keyword.size());
    // Marks go before the comparison, so a highlighted keyword matches its plain entry.
    for (char c : keyword) {
        if (c != '\x01' && c != '\x02') {
            clean += c;
        }
    }
    // Only the first equal entry goes: a stored list that already repeats a keyword keeps its length.
    auto equal = [&clean](const std::string& item) { return unicode::canonicallyEqual(item, clean); };
    if (auto found = std::find_if(items.begin(), items.end(), equal); found != items.end()) {
        items.erase(found);
    }
    items.insert(items.begin(), std::move(clean));
    // One removal is enough, as a call adds at most one entry: a new keyword takes ten to eleven
    // and back, while a repeated one goes from ten to nine to ten and drops nothing.
    if (items.size() > kMaxItems) {
        items.pop_back();
    }
}
