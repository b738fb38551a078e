/*
 * Sets up and takes down everything a search page needs, and gives tests ways to read what
 * happened. Opening first wipes the shared search state, then builds the window and pushes the
 * page; closing wipes the state again, pops the page and waits until it is really destroyed. The
 * lookups for results and panel accept only a view attached to this page, while the free functions
 * read the server's request log and the statistics.
 */
#pragma once
// The world of the search page tests: the devserver of the detail tests, a side-menu container as the
// key window's root with a plain first page, and a search page pushed over it as the shell opens it.
// All process-wide search state starts empty.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchHistoryView.h"
#include "Scenes/Search/QVSearchHotModel.h"
#include "Scenes/Search/QVSearchResultView.h"
#include "Scenes/Search/QVSearchSiriView.h"
#include "Scenes/Search/QVSearchSuggestView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/avfoundation/AVAudioRecorder.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace search_test {

// Runs on both opening and closing, so a test neither inherits state from an earlier one nor
// leaves any behind.
inline void resetSearchState() {
    auto& state = QVSearchResultState::shared();
    // The request is cancelled while the state still refers to it. Once the state is replaced
    // below, it could no longer be reached from here and its reply might land in the next test.
    if (state.currentSearchRequest) {
        state.currentSearchRequest->cancelRequest();
    }
    state = QVSearchResultState{};
    // The local handle keeps the overlay alive while it is stopped and detached, and the shared
    // handle is dropped last.
    if (auto overlay = currentSiriView()) {
        overlay->stop();
        overlay->removeFromSuperview();
        currentSiriView().reset();
    }
    QVSearchHistoryManager::shared().items.clear();
    QVSearchHotModel::shared().hotListArray.clear();
    QVSearchSuggestModel::shared() = {};
    QVStatManager::defaultStat().reset();
    auto defaults = UserDefaults::standardUserDefaults();
    // Removing the stored keys lets a test tell a value written by the page from one left by an
    // earlier run.
    defaults->removeObjectForKey(AppDelegate::QVACCompleteKey);
    defaults->removeObjectForKey("FromVoice");
    AVAudioSession::sharedInstance().reset();
    AVAudioRecorder::reset();
    UIKeyboard::shared().reset();
}

// Holds the page and its view strongly while a test runs. Call open() before using the members,
// and close() before the world goes away.
class SearchPageWorld {
  public:
    void open() {
        detail_test::useDetailBundle();
        detail_test::server().clearRequests();
        resetSearchState();
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        first = std::make_shared<UIViewController>();
        reveal = QVRevealViewController::initWithDefaultViewController(first,
                                                                       std::make_shared<UIViewController>());
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        navigation = std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController);
        // Takes no argument, so the window must already be key and have its root in place for the
        // page to be pushed over it.
        showSearchPage();
        page = std::dynamic_pointer_cast<QVSearchViewController>(navigation->topViewController());
        view = currentSearchView().lock();
    }

    // The order counts: the stack lets go of the page first, then the world's own references go,
    // and only then can the wait for its destruction succeed.
    void close() {
        detail_test::server().clearOverrides();
        resetSearchState();
        // Null if opening stopped before the navigation controller was found.
        if (navigation) {
            navigation->popToRootViewControllerAnimated(false);
        }
        // Transitions still running hold the page; it must go while the process's statics are alive.
        std::weak_ptr<QVSearchViewController> gone = page;
        // Both must be released before the wait, because a strong reference kept here would stop
        // the weak one from ever expiring.
        page.reset();
        view.reset();
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return gone.expired(); }));
        window.reset();
        detail_test::drainMainQueue();
    }

    // Null when there is no list, when the world is closed, or when the list is no longer attached
    // to this page's content view.
    std::shared_ptr<QVSearchResultView> shownResults() const {
        auto list = QVSearchResultView::current();
        return list && view && list->superview() == view->searchContentView ? list : nullptr;
    }
    std::shared_ptr<QVSearchHistoryView> shownPanel() const {
        auto panel = std::dynamic_pointer_cast<QVSearchHistoryView>(currentSearchHistoryView().lock());
        return panel && view && panel->superview() == view->searchContentView ? panel : nullptr;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> first;
    std::shared_ptr<QVRevealViewController> reveal;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<QVSearchViewController> page;
    std::shared_ptr<QVSearchView> view;
};

// The decoded queries the devserver received on a path, oldest first.
inline std::vector<std::map<std::string, std::string>> queriesTo(const std::string& path) {
    std::vector<std::map<std::string, std::string>> queries;
    for (const auto& sent : detail_test::server().requestsFor(path)) {
        queries.push_back(detail_test::decodeQuery(sent.query));
    }
    return queries;
}

// The query records (type 4) handed to the statistics so far.
inline std::vector<QVStatRecord> queryRecords() {
    // The records are copied, so clearing the statistics later does not affect a list already
    // taken.
    std::vector<QVStatRecord> found;
    for (const auto& record : QVStatManager::defaultStat().records) {
        if (record.type == 4) {
            found.push_back(record);
        }
    }
    return found;
}

// Returns -1 without a list, which keeps "nothing shown" apart from a list with zero rows.
inline long shownRows(const std::shared_ptr<QVSearchResultView>& list) {
    return list ? list->tableView->numberOfRowsInSection(0) : -1;
}

}  // namespace search_test
