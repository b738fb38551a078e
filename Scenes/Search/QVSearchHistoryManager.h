#pragma once
// The search side the shell uses: the process-wide keeper of searched keywords (read from
// "search_history_key" when made), the search page and voice search on it. Until search is built the page
// shows only its title and voice search records that it was started.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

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

class QVSearchViewController : public UIViewController {
  public:
    std::string className() const override { return "QVSearchViewController"; }
    void viewDidLoad() override;

    bool listening = false;
};

// Pushes a new search page over the content of the side-menu container.
void showSearchPage();
// Marks the search as a voice search ("FromVoice") and starts listening on the search page on top.
void showVoiceSearch();
