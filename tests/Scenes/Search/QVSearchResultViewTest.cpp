/*
 * Runs the search result list of an open search page against a test server and checks the rows,
 * the shared search state and the server's log of requests. A test starts a search, often after an
 * override has replaced the reply of the search path, and waits on the main loop for a visible
 * condition before it reads anything. The shared page number names the page to ask for next: it
 * moves on after a reply that maps and stays put after one that fails. Failure, an empty result
 * and a short page each leave a different footer, header or error view, and the tests tell them
 * apart by these.
 */
#include <gtest/gtest.h>

#include "App/API/QVSettings.h"
#include "Scenes/Search/QVSearchResultCell.h"
#include "platform/uikit/UITouchInjector.h"
#include "tests/Scenes/Search/SearchTestPage.h"

namespace {

class SearchResultList : public ::testing::Test {
  protected:
    void SetUp() override { world.open(); }
    void TearDown() override { world.close(); }

    // Starts a search the way every search start does, and waits for the list of its reply.
    std::shared_ptr<QVSearchResultView> search(const std::string& keyword) {
        // The list of an earlier search may still be showing, so it is remembered here and the
        // wait below accepts only a different one. Without this a second search in one test could
        // return the old list at once.
        auto before = QVSearchResultView::current();
        QVSearchResultView::showInView(world.view->searchContentView, keyword);
        bool shown = detail_test::runMainLoopUntil([&] {
            auto now = world.shownResults();
            return now && now != before;
        });
        // A null result means that no new list appeared in time, so callers assert on it before
        // use.
        return shown ? world.shownResults() : nullptr;
    }

    // Writes each logged search as keyword#page/size, so the first page of 长歌 with ten rows reads
    // "长歌#1/10". The order is that of the server's log, which lets a test compare a whole history
    // in one go.
    std::vector<std::string> searchedPages() const {
        std::vector<std::string> pages;
        for (auto& query : search_test::queriesTo("/tovik/search")) {
            pages.push_back(query["wd"] + "#" + query["pn"] + "/" + query["ps"]);
        }
        return pages;
    }

    search_test::SearchPageWorld world;
};

// Page 1 fills all ten rows asked for, so a footer is there to load more. Page 2 brings three
// rows, 10 + 3 = 13, and being shorter than ten it ends the list and removes the footer.
TEST_F(SearchResultList, PagesUntilAPageComesShortThenTheFooterGoes) {
    auto list = search("长歌");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(search_test::shownRows(list), 10);
    EXPECT_TRUE(world.page->hasResult);
    EXPECT_EQ(list->heightForHeaderInSection(*list->tableView, 0), 47.0);
    EXPECT_NE(std::dynamic_pointer_cast<QVSearchResultHeaderNormalView>(
                  list->viewForHeaderInSection(*list->tableView, 0)),
              nullptr);
    // The cell is asked of the table and not built by hand, so this also checks that row 2 is
    // bound to the item with index 2.
    auto cell = std::dynamic_pointer_cast<QVSearchResultCell>(
        list->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->dataItem()->index, 2);
    EXPECT_TRUE(cell->dataItem()->hasResult);
    EXPECT_EQ(cell->titleLabel->text(), cell->dataItem()->title);
    EXPECT_EQ(world.view->searchBarView->searchField->text(), "长歌");

    ASSERT_NE(list->footerView, nullptr);
    list->footerView->beginRefreshing();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return search_test::shownRows(list) == 13; }));
    EXPECT_EQ(list->footerView, nullptr);
    EXPECT_EQ(searchedPages(), (std::vector<std::string>{"长歌#1/10", "长歌#2/10"}));
    // The counter moves 1, 2, 3 over the two replies. It goes past the last page as well; the
    // missing footer is what stops further loading.
    EXPECT_EQ(QVSearchResultState::shared().searchPageNumber, 3);
    // Loading more adds to the list on screen and does not put a new one in its place.
    EXPECT_EQ(world.shownResults(), list);
}

// Both replies map and have no items, so the flag alone picks the sentence in the header: 1 gives
// the illegal text, 0 the not found text.
TEST_F(SearchResultList, NothingFoundShowsRecommendationsUnderTheNoResultHeader) {
    struct Case {
        int illegalFlag;
        const char* sentence;
    };
    for (const auto& c : {Case{1, QVSearchResultHeaderNoResultView::kIllegalText},
                          Case{0, QVSearchResultHeaderNoResultView::kNotFoundText}}) {
        SCOPED_TRACE(c.illegalFlag);
        DevServer::Override empty;
        empty.body = R"({"status":"200","reid":"r-empty","illegal_flag":)" + std::to_string(c.illegalFlag) +
                     R"(,"items":[]})";
        detail_test::server().setOverride("/tovik/search", empty);
        auto list = search("无此片");
        ASSERT_NE(list, nullptr);
        // The list appears before it has rows. They come from a second request, to the
        // recommendation path, so they need a wait of their own.
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return search_test::shownRows(list) > 0; }));
        EXPECT_FALSE(QVSearchResultState::shared().searchHasResult);
        // The header without results is 100 high, against 47 for the normal one.
        EXPECT_EQ(list->heightForHeaderInSection(*list->tableView, 0), 100.0);
        auto header = std::dynamic_pointer_cast<QVSearchResultHeaderNoResultView>(
            list->viewForHeaderInSection(*list->tableView, 0));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->noResultLabel->text(), c.sentence);
        auto cell = std::dynamic_pointer_cast<QVSearchResultCell>(
            list->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_NE(cell, nullptr);
        // Recommended rows carry hasResult as false, which tells them from rows that were found.
        EXPECT_FALSE(cell->dataItem()->hasResult);
        auto recommend = search_test::queriesTo("/tovik/rec").back();
        EXPECT_EQ(recommend["cid"], "0");
        EXPECT_EQ(recommend["area"], "rec_0703");
        EXPECT_FALSE(world.page->hasResult);
        detail_test::server().clearOverride("/tovik/search");
    }
}

// The three bodies fail at different depths: text that is no JSON, an object whose status is 500
// although it has an item, and JSON whose top level is an array instead of an object.
TEST_F(SearchResultList, AFirstPageThatDoesNotMapShowsTheErrorViewWhoseRetrySearchesAgain) {
    for (const char* body : {"not json", R"({"status":"500","items":[{"id":"x"}]})", R"(["status"])"}) {
        SCOPED_TRACE(body);
        DevServer::Override broken;
        broken.body = body;
        detail_test::server().setOverride("/tovik/search", broken);
        // The count is taken before the search so that the wait below can't be met by what an
        // earlier round left behind.
        auto requestsBefore = search_test::queriesTo("/tovik/search").size();
        QVSearchResultView::showInView(world.view->searchContentView, "长歌");
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
            auto list = world.shownResults();
            return search_test::queriesTo("/tovik/search").size() > requestsBefore && list &&
                   list->netErrorView && list->netErrorView->superview() == list;
        }));
        auto list = world.shownResults();
        EXPECT_EQ(search_test::shownRows(list), 0);
        // A broken reply says nothing about whether the keyword has results. The flag stays true
        // and no recommendations are asked for, unlike with an empty item list.
        EXPECT_TRUE(QVSearchResultState::shared().searchHasResult);
        EXPECT_EQ(list->netErrorView->networkType(), QVNetworkErrorType::Error);
        EXPECT_TRUE(search_test::queriesTo("/tovik/rec").empty());

        detail_test::server().clearOverride("/tovik/search");
        // The first call fetches the stored handler, the second runs it, as a tap on the error
        // view would.
        list->netErrorView->refreshHandler()();
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return search_test::shownRows(world.shownResults()) == 10; }));
        // Retry goes through a whole new search: another list object replaces the failed one, and
        // the page asked for is 1 again.
        EXPECT_NE(world.shownResults(), list);
        EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["pn"], "1");
    }
}

// In each of these cases the first page never arrives whole. Only the time-out has an error kind
// of its own; a cut connection and an oversized reply both show the general one.
TEST_F(SearchResultList, AFirstPageLostOnTheWayShowsTheErrorViewOfItsKind) {
    enum class Loss { TimeOut, Cut, TooLong };
    struct Case {
        const char* name;
        Loss loss;
        QVNetworkErrorType kind;
    };
    const Case cases[] = {
        {"time-out", Loss::TimeOut, QVNetworkErrorType::Timeout},
        {"connection cut", Loss::Cut, QVNetworkErrorType::Error},
        // A 50 MB reply is refused as too long once it passes the bound, not read to its end.
        {"50 MB reply", Loss::TooLong, QVNetworkErrorType::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevServer::Override lost;
        if (c.loss == Loss::TimeOut) {
            // The client gives up after 0.3 seconds while the server holds the reply for 3, so the
            // time-out is sure to come first.
            QVSettings::set(QVSettings::kGetRequestTimeout, std::string("0.3"));
            lost.delaySeconds = 3;
        } else if (c.loss == Loss::TooLong) {
            // The padding is blanks inside the array, so the body is still valid JSON and its
            // length is the one thing that can fail it.
            lost.body = R"({"status":"200","items":[)" + std::string(50 * 1000 * 1000, ' ') + "]}";
        } else {
            // The body alone would count as an empty result. Cutting at byte 0 makes it a
            // transport failure, so recommendations must not follow.
            lost.body = R"({"status":"200","items":[]})";
            lost.cutAfterBytes = 0;
        }
        detail_test::server().setOverride("/tovik/search", lost);
        QVSearchResultView::showInView(world.view->searchContentView, "长歌");
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
            auto list = world.shownResults();
            return list && list->netErrorView && list->netErrorView->superview() == list;
        }));
        // Both the short time-out and the override go before the retry, which has to succeed
        // against the ordinary reply.
        QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt);
        detail_test::server().clearOverride("/tovik/search");
        auto list = world.shownResults();
        EXPECT_EQ(list->netErrorView->networkType(), c.kind);
        EXPECT_EQ(search_test::shownRows(list), 0);
        EXPECT_TRUE(search_test::queriesTo("/tovik/rec").empty());
        list->netErrorView->refreshHandler()();
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return search_test::shownRows(world.shownResults()) == 10; }));
        EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["pn"], "1");
    }
}

// A page counts as used when its reply is taken in, not when it is asked for. The cancelled page 2
// must therefore neither move the counter nor add rows to the list of the second search.
TEST_F(SearchResultList, ALoadMoreCancelledByANewSearchUsesUpNoPage) {
    auto list = search("长歌");
    ASSERT_NE(list, nullptr);
    DevServer::Override slow;
    slow.delaySeconds = 1;
    detail_test::server().setOverride("/tovik/search", slow);
    list->footerView->beginRefreshing();
    // Waits until the server has logged the page 2 request, so that it is under way, with its
    // delay, when the new search cancels it.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return searchedPages().size() == 2; }));
    detail_test::server().clearOverride("/tovik/search");

    auto second = search("长歌");
    ASSERT_NE(second, nullptr);
    // The new search has taken in its own page 1, so page 2 is due. Had the cancelled request
    // counted, this would be 3.
    EXPECT_EQ(QVSearchResultState::shared().searchPageNumber, 2);
    second->footerView->beginRefreshing();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return search_test::shownRows(second) == 13; }));

    // A request held longer than the cancelled one and asked after it answers after it.
    DevServer::Override slower;
    slower.delaySeconds = 2;
    detail_test::server().setOverride("/tovik/search", slower);
    // The probe is a bare request that belongs to no list. Its answer marks the moment by which a
    // late reply to the cancelled request would have come in.
    auto probe = std::make_shared<QVSearchResultRequest>();
    probe->dynamicParameters = {{"wd", "probe"}, {"pn", 1}, {"ps", "10"}};
    bool probed = false;
    probe->startRequest([&](const std::any&, std::shared_ptr<Error>) { probed = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return probed; }));
    // Runs what is still queued on the main thread, so a late change to the rows would show in the
    // checks below.
    detail_test::drainMainQueue();
    EXPECT_EQ(search_test::shownRows(second), 13);
    EXPECT_EQ(QVSearchResultState::shared().searchPageNumber, 3);
    EXPECT_EQ(searchedPages(),
              (std::vector<std::string>{"长歌#1/10", "长歌#2/10", "长歌#1/10", "长歌#2/10", "probe#1/10"}));
}

// After a failed page 2 the ten rows, the footer and the due page stay as they were, so pulling
// the footer again asks for page 2 and reaches 13 rows.
TEST_F(SearchResultList, AFailedLoadMoreKeepsTheFooterAndThePage) {
    auto list = search("长歌");
    ASSERT_NE(list, nullptr);
    DevServer::Override failing;
    failing.status = 500;
    failing.body = "";
    detail_test::server().setOverride("/tovik/search", failing);
    list->footerView->beginRefreshing();
    // The footer must both exist and have stopped spinning: a removed footer would mean the end of
    // the list, not a failure that can be tried again.
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return list->footerView && !list->footerView->isRefreshing(); }));
    EXPECT_EQ(search_test::shownRows(list), 10);
    EXPECT_EQ(QVSearchResultState::shared().searchPageNumber, 2);
    detail_test::server().clearOverride("/tovik/search");
    list->footerView->beginRefreshing();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return search_test::shownRows(list) == 13; }));
    EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["pn"], "2");
}

// Refreshing doesn't go back to page 1. After the first search page 2 is due, and its three rows
// replace the ten, giving 3 and not 13.
TEST_F(SearchResultList, RefreshingAsksTheDuePageAgainAndPutsItInPlaceOfTheRows) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        long rows;
        std::int64_t pageAfter;
        bool recommended;
    };
    const Case cases[] = {
        {"the due page", std::nullopt, 3, 3, false},
        {"an empty page", R"({"status":"200","reid":"r","items":[]})", 0, 3, true},
        {"a reply that does not map", "not json", 10, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = search("长歌");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(QVSearchResultState::shared().searchPageNumber, 2);
        auto oldFooter = list->footerView;
        auto recommendsBefore = search_test::queriesTo("/tovik/rec").size();
        if (c.body) {
            DevServer::Override reply;
            reply.body = *c.body;
            detail_test::server().setOverride("/tovik/search", reply);
        }
        list->refreshNetwork();
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
            // In all three cases the reply changes the footer, be it to a new one or to none, so
            // the change marks the reply as handled. Recommendations follow later and are waited
            // for by their request count.
            return list->footerView != oldFooter &&
                   (!c.recommended || search_test::queriesTo("/tovik/rec").size() > recommendsBefore);
        }));
        detail_test::server().clearOverride("/tovik/search");
        EXPECT_EQ(searchedPages().back(), "长歌#2/10");
        EXPECT_EQ(QVSearchResultState::shared().searchPageNumber, c.pageAfter);
        EXPECT_EQ(QVSearchResultState::shared().searchHasResult, !c.recommended);
        EXPECT_EQ(world.shownResults(), list);
        if (c.recommended) {
            ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return search_test::shownRows(list) > 0; }));
            EXPECT_EQ(list->heightForHeaderInSection(*list->tableView, 0), 100.0);
        } else {
            EXPECT_EQ(search_test::shownRows(list), c.rows);
            EXPECT_EQ(search_test::queriesTo("/tovik/rec").size(), recommendsBefore);
        }
    }
}

// The override stays on for both requests. The first failure shows the error view and keeps
// searchHasResult true; the refresh fails on a list without rows, and that turns the flag and
// brings recommendations.
TEST_F(SearchResultList, AFailedRefreshOfAnEmptyListTurnsToRecommendations) {
    DevServer::Override cut;
    cut.cutAfterBytes = 0;
    detail_test::server().setOverride("/tovik/search", cut);
    QVSearchResultView::showInView(world.view->searchContentView, "长歌");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        auto list = world.shownResults();
        return list && list->netErrorView && list->netErrorView->superview() == list;
    }));
    auto list = world.shownResults();
    auto footer = list->footerView;
    ASSERT_EQ(search_test::shownRows(list), 0);
    ASSERT_TRUE(QVSearchResultState::shared().searchHasResult);

    list->refreshNetwork();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return search_test::shownRows(list) > 0; }));
    EXPECT_FALSE(QVSearchResultState::shared().searchHasResult);
    EXPECT_EQ(search_test::queriesTo("/tovik/search").size(), 2u);
    // No page was taken in by either request, so both ask for page 1.
    EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["pn"], "1");
    // A failed reply attaches no new footer.
    EXPECT_EQ(list->footerView, footer);
}

// Dragging the finger up by 250 points hides the search bar above the window and the menu strip
// below it, and the content grows into the room they leave.
TEST_F(SearchResultList, ScrollingUpSlidesTheBarsAwayAndTheNextGestureBringsThemBack) {
    auto list = search("长歌");
    ASSERT_NE(list, nullptr);
    world.window->layoutIfNeeded();
    auto bar = world.view->searchBarView;
    auto menu = world.view->searchMenuView;
    UITouchInjector::drag(world.window, {180, 500}, {180, 250}, 0.3, 10);
    world.window->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), (CGRect{0, -64, 375, 64}));
    // 667 is the height of the window, so the strip lies just below its bottom edge.
    EXPECT_EQ(menu->frame().origin.y, 667);
    // The results start below the white strip under the status bar.
    EXPECT_EQ(world.view->searchContentView->frame(), (CGRect{0, 20, 375, 647}));
    EXPECT_EQ(list->frame(), (CGRect{0, 0, 375, 647}));
    EXPECT_FALSE(list->isExpanded);

    // The first event of the next gesture compares its position with 0, whichever way the finger goes.
    // Nothing takes a finger while it moves: the next gesture starts once the bars have gone.
    UITouchInjector::wait(0.6);
    UITouchInjector finger(world.window);
    finger.touchDown({180, 300});
    double y = 300;
    // Moves in steps of 5 until the bars come back, as the first moves may not yet count as a
    // scroll. The bound of 200 ends the loop after 20 moves at most if they never do.
    while (!list->isExpanded && y > 200) {
        finger.touchMove({180, y -= 5});
    }
    ASSERT_TRUE(list->isExpanded);
    world.window->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), (CGRect{0, 0, 375, 64}));
    // The strip is the width divided by 8.4 high: 375 / 8.4 is about 44.64, so its top is at about
    // 622.36. The division isn't exact, hence the tolerance.
    EXPECT_NEAR(menu->frame().origin.y, 667 - 375 / 8.4, 1e-3);
    // From the second event on, positions are compared with the one before, so the same upward
    // finger now hides the bars again.
    finger.touchMove({180, y - 5});
    EXPECT_FALSE(list->isExpanded);
    EXPECT_EQ(bar->frame().origin.y, -64);
    finger.touchUp();
}

}  // namespace
