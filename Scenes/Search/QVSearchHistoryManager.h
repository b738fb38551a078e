#pragma once
// The search side the shell uses: the process-wide keeper of searched keywords (read from
// "search_history_key" when made), the search page and voice search on it. Until search is built the page
// shows only its title and voice search records that it was started.

#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

class QVSearchHistoryManager {
  public:
    static QVSearchHistoryManager& shared();

    std::vector<std::string> keywords;

  private:
    QVSearchHistoryManager();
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
