#pragma once
// The process-wide keeper of searched keywords, newest first, read from "search_history_key" when made.

#include <cstddef>
#include <string>
#include <vector>

class QVSearchHistoryManager {
  public:
    static constexpr std::size_t kMaxItems = 10;

    // The one manager of the process, loaded on its first use.
    static QVSearchHistoryManager& shared();
    // A manager holding the list stored under "search_history_key" when that is an array of texts.
    QVSearchHistoryManager();

    // Puts the keyword, without highlight marks, at the front; an equal entry further back moves rather
    // than repeats, and the list is cut back to ten when it grows past them.
    void addKeyword(const std::string& keyword);

    // Newest first. The shell stores it when the application goes to the background or terminates.
    std::vector<std::string> items;
};
