/*
 * Drives the search page the way a user does (typing, pressing the search key, tapping keywords,
 * coming back from another page) and checks three trails: what is on screen, which queries reached
 * the development server, and which statistics records were kept. The fixture opens a fresh page
 * before each test and closes it afterwards, so the tests can run in any order. Server replies
 * arrive through the main loop, so the tests wait on a visible condition before asserting. Where
 * something must not happen, they drain the main queue first, to give late work its chance to show
 * up.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "tests/Scenes/Search/SearchTestPage.h"

namespace {

// The world member does the real setup and teardown. The helpers look things up afresh on each
// call, because the page swaps its panel, suggestion list and result list while a test runs.
class SearchPage : public ::testing::Test {
  protected:
    void SetUp() override { world.open(); }
    void TearDown() override { world.close(); }

    // A list counts as shown when it is still alive and also attached to this page's content view.
    // A list that something keeps alive after its removal therefore reads as null, the same as no
    // list at all.
    std::shared_ptr<QVSearchSuggestView> shownSuggestions() const {
        auto list = currentSuggestView().lock();
        return list && list->superview() == world.view->searchContentView ? list : nullptr;
    }

    // The keyword buttons of the panel's block for the history (or the hot words), once the panel is built.
    std::vector<UIButtonPtr> panelButtons(bool history) const {
        // Stays empty while there is no panel, and also while the panel has no blocks yet, which
        // is its state until the hot list request has been answered.
        std::vector<UIButtonPtr> buttons;
        auto panel = world.shownPanel();
        // Without a panel the conditional yields an empty array, so the loop body is skipped
        // instead of dereferencing null. Both arms produce a value, so the loop walks a copy of
        // the array.
        for (const auto& block : panel ? panel->cellViewArray : decltype(panel->cellViewArray){}) {
            if (block->isfromHistory != history) {
                continue;
            }
            // The cast below is unchecked: it relies on a block's content view holding nothing but
            // buttons. Titles or other views added to that content view would break this helper.
            for (const auto& child : block->contentView->subviews()) {
                buttons.push_back(std::static_pointer_cast<UIButton>(child));
            }
        }
        return buttons;
    }

    // Serves as the signal that the hot list reply has been handled and the panel built, so tests
    // wait on it before they touch panel buttons.
    bool hotWordsShown() const { return !panelButtons(false).empty(); }

    // The placeholder keeps "no search was sent" apart from a search for blank text, which the
    // search key test really performs.
    std::string lastSearchedWord() const {
        auto queries = search_test::queriesTo("/tovik/search");
        return queries.empty() ? std::string("<none>") : queries.back()["wd"];
    }

    search_test::SearchPageWorld world;
};

// Also covers nesting: a second page goes on top of the first, and one hide then leads back past
// both to the root.
TEST_F(SearchPage, OpensOverTheContentWithTheHistoryPanelAndClosesBackToTheRoot) {
    ASSERT_NE(world.page, nullptr);
    EXPECT_EQ(world.page->view(), world.view);
    EXPECT_TRUE(world.navigation->isNavigationBarHidden());
    // The bar takes the top 64 points and the content the next 667 - 64 - 48 = 555, so the content
    // ends at 619 and leaves 48 points free at the bottom.
    EXPECT_EQ(world.view->searchBarView->frame(), (CGRect{0, 0, 375, 64}));
    EXPECT_EQ(world.view->searchContentView->frame(), (CGRect{0, 64, 375, 667 - 64 - 48}));
    // The world's reset removed this key just before opening, so the value can't be left over from
    // an earlier test.
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("FromVoice"), "FromHistory");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return hotWordsShown(); }));
    EXPECT_EQ(panelButtons(false).size(), 6u);

    // The view reached through currentSearchView() must follow the newest page, although the world
    // still holds the first page and its view.
    showSearchPage();
    auto second = std::dynamic_pointer_cast<QVSearchViewController>(world.navigation->topViewController());
    ASSERT_NE(second, world.page);
    EXPECT_EQ(currentSearchView().lock(), second->view());
    hideSearchPage();
    EXPECT_EQ(currentSearchView().lock(), nullptr);
    EXPECT_FALSE(world.navigation->isNavigationBarHidden());
    EXPECT_EQ(world.navigation->topViewController(), world.first);
}

TEST_F(SearchPage, TypingShowsSuggestionsAndChoosingOneSearchesItsKeyword) {
    auto field = world.view->searchBarView->searchField;
    // The field needs the focus before text is typed into it, and the end of this test checks that
    // choosing a suggestion gives the focus up again.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->typeText("长歌");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownSuggestions() != nullptr; }));
    EXPECT_EQ(world.shownPanel(), nullptr);
    auto list = shownSuggestions();
    // Cells are asked for by index path below, so the table is laid out first.
    list->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<QVSearchSuggestTitleCell>(
        list->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_NE(cell, nullptr);
    // Copied before the tap, because the tap takes the suggestion list away and the keyword is
    // compared several times afterwards.
    auto keyword = cell->dataItem->keyword;
    cell->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);

    // shownRows() gives -1 without a list and 0 for an empty one, so this waits for results that
    // have really arrived, not just for the list view.
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return search_test::shownRows(world.shownResults()) > 0; }));
    // Runs what is still queued, so that a late suggestion update would have put its list back
    // before the next check.
    detail_test::drainMainQueue();
    EXPECT_EQ(shownSuggestions(), nullptr);
    EXPECT_EQ(lastSearchedWord(), keyword);
    EXPECT_EQ(field->text(), keyword);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(QVSearchHistoryManager::shared().items, (std::vector<std::string>{keyword}));
    auto records = search_test::queryRecords();
    // A single record shows that typing reports nothing by itself and that the tap is reported
    // once. The tapped row, 2, comes back as "pos". The "input" value tells how the search began:
    // "3" here, "2" for the search key, "4" for a history word and "-" for a hot word.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("input"), "3");
    EXPECT_EQ(records[0].value("pos"), "2");
    EXPECT_EQ(records[0].value("sa"), "0");
}

TEST_F(SearchPage, TheSearchKeyKeepsTheTrimmedWordButSearchesTheTextAsTyped) {
    struct Case {
        std::string typed;
        std::vector<std::string> history;
        std::string kw;
    };
    // The order matters. The first case stores the trimmed word; the second trims to nothing, adds
    // no entry and so must still find the first case's history. The reported word keeps its
    // spaces, percent-encoded as UTF-8: a space is %20, and each of the two characters takes three
    // bytes.
    const Case cases[] = {
        {" 远山 ", {"远山"}, "%20%E8%BF%9C%E5%B1%B1%20"},
        {"  ", {"远山"}, "%20%20"},
    };
    auto field = world.view->searchBarView->searchField;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Dropping the earlier case's record lets each round expect exactly one.
        QVStatManager::defaultStat().records.clear();
        ASSERT_TRUE(field->becomeFirstResponder());
        // Clearing swaps the earlier round's result list for the panel. Without it, the wait for
        // results below could be satisfied by the old list.
        world.view->searchBarView->clearAction();
        field->typeText(c.typed);
        field->pressReturn();
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return lastSearchedWord() == c.typed; }));
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return world.shownResults() != nullptr; }));
        EXPECT_EQ(world.shownPanel(), nullptr);
        EXPECT_EQ(QVSearchHistoryManager::shared().items, c.history);
        auto records = search_test::queryRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].value("kw"), c.kw);
        EXPECT_EQ(records[0].value("input"), "2");
    }
    // An empty field is treated differently from one holding spaces: the search key sends no
    // request, the field keeps the focus and the panel stays. The request count is taken
    // beforehand because the two cases above have already searched.
    world.view->searchBarView->clearAction();
    auto searches = search_test::queriesTo("/tovik/search").size();
    field->pressReturn();
    detail_test::drainMainQueue();
    EXPECT_EQ(search_test::queriesTo("/tovik/search").size(), searches);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_NE(world.shownPanel(), nullptr);
}

TEST_F(SearchPage, PanelTapsReportTheirPositionAndSearchAndClearingDropsTheHistoryBlock) {
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return hotWordsShown(); }));
    // The history is set directly, so the panel has to be refreshed by hand. The refresh rebuilds
    // the blocks at once, without waiting for a reply.
    QVSearchHistoryManager::shared().items = {"远山", "星火", "河流"};
    world.shownPanel()->refresh();
    ASSERT_EQ(panelButtons(true).size(), 3u);
    // Words sit two to a row with 32 points per row. Three history words need two rows, 64 points,
    // and six hot words need three, 96; each block adds the same 45, which gives 109 and 141.
    EXPECT_EQ(world.shownPanel()->cellHeightArray, (std::vector<float>{109, 141}));

    // Index 1 is the middle word. Searching it moves it to the front rather than adding it twice,
    // so the history still has three entries.
    panelButtons(true)[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return world.shownResults() != nullptr; }));
    EXPECT_EQ(lastSearchedWord(), "星火");
    EXPECT_EQ(QVSearchHistoryManager::shared().items, (std::vector<std::string>{"星火", "远山", "河流"}));

    // Clearing brings the panel back, but its blocks are built later, so the hot words must be
    // waited for before one is tapped.
    world.view->searchBarView->clearAction();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return hotWordsShown(); }));
    EXPECT_EQ(world.shownResults(), nullptr);
    panelButtons(false)[4]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return lastSearchedWord() == "河流"; }));
    EXPECT_EQ(QVSearchHistoryManager::shared().items.front(), "河流");

    // Nothing cleared the records between the two taps, so they stand in tap order: the history
    // word first, then the hot word. Positions count from zero within each block.
    auto records = search_test::queryRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].value("input"), "4");
    EXPECT_EQ(records[0].value("pos"), "1");
    EXPECT_EQ(records[0].value("sa"), "1");
    EXPECT_EQ(records[1].value("input"), "-");
    EXPECT_EQ(records[1].value("pos"), "4");

    world.view->searchBarView->clearAction();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return hotWordsShown(); }));
    auto panel = world.shownPanel();
    // With a history present its block comes first, which is what makes front() on the next line
    // the block with the clear button for the history. Without one, front() would be the hot
    // words.
    ASSERT_FALSE(panelButtons(true).empty());
    panel->cellViewArray.front()->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(QVSearchHistoryManager::shared().items.empty());
    EXPECT_TRUE(panelButtons(true).empty());
    // The same panel object drops the block in place, so the pointer taken before the tap is still
    // good and just the hot words remain.
    EXPECT_EQ(panel->cellViewArray.size(), 1u);
}

// A service that sends 8000 hot words: the panel opens with the first words in two columns, laid out in
// the window, instead of freezing the page.
TEST_F(SearchPage, AHugeHotListOpensThePanelWithItsFirstWords) {
    std::string items;
    // Builds the array by hand: each entry but the first starts with a comma, and the number in
    // the title later shows which words were kept.
    for (int i = 0; i < 8000; ++i) {
        items += (i ? ",{\"title\":\"热词" : "{\"title\":\"热词") + std::to_string(i) + "\"}";
    }
    DevServer::Override huge;
    huge.body = R"({"status":"200","items":[)" + items + "]}";
    detail_test::server().setOverride("/tovik/toplist", huge);
    // With no history there is no history block, so front() below is the block of hot words.
    QVSearchHistoryManager::shared().items.clear();
    QVSearchHistoryView::showInView(world.view->searchContentView);
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return panelButtons(false).size() == QVSearchHotModel::kMaxWords; }));
    auto buttons = panelButtons(false);
    // Button frames are compared below, and they are settled only after a layout pass.
    world.view->window()->layoutIfNeeded();
    auto block = world.shownPanel()->cellViewArray.front();
    EXPECT_TRUE(block->window()) << "the block is in the page's list";
    EXPECT_EQ(buttons.back()->currentTitle(), "热词" + std::to_string(QVSearchHotModel::kMaxWords - 1));
    // The integer division picks the row. With six words, for example, the last index is 5, its
    // row is 5 / 2 = 2 and its y is 64.
    EXPECT_EQ(buttons.back()->frame().origin.y, (QVSearchHotModel::kMaxWords - 1) / 2 * 32.0);
    EXPECT_GT(buttons.back()->frame().origin.x, 0.0) << "the last of an even count is in the right column";
    detail_test::server().clearOverride("/tovik/toplist");
}

TEST_F(SearchPage, AFailedHotListStillShowsTheHistoryAndARemovedPanelIsNotRebuilt) {
    // Lets the request made on opening finish first. Otherwise its reply could arrive in the
    // middle of the counts and comparisons below.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return hotWordsShown(); }));
    // A copy, so that it can be compared with the shared list after the failed request.
    auto words = QVSearchHotModel::shared().hotListArray;
    ASSERT_FALSE(words.empty());

    // A failed request leaves the words of the last good reply and still rebuilds the panel.
    DevServer::Override broken;
    broken.body = "not json";
    detail_test::server().setOverride("/tovik/toplist", broken);
    QVSearchHistoryManager::shared().items = {"远山"};
    auto asked = search_test::queriesTo("/tovik/toplist").size();
    QVSearchHistoryView::showInView(world.view->searchContentView);
    auto failed = world.shownPanel();
    ASSERT_NE(failed, nullptr);
    // A new panel starts without blocks, so the wait below ends when this panel has been rebuilt,
    // not when an older one was.
    EXPECT_TRUE(failed->cellViewArray.empty());
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !failed->cellViewArray.empty(); }));
    EXPECT_EQ(search_test::queriesTo("/tovik/toplist").size(), asked + 1);
    EXPECT_EQ(panelButtons(true).size(), 1u);
    EXPECT_EQ(panelButtons(false).size(), words.size());
    EXPECT_EQ(QVSearchHotModel::shared().hotListArray, words);

    // A panel taken away before its reply is not rebuilt, but the reply still replaces the words.
    DevServer::Override fewer;
    fewer.body = R"({"status":"200","items":[{"title":"星火"}]})";
    // The delay leaves time to remove the panel while its request is still unanswered.
    fewer.delaySeconds = 0.5;
    detail_test::server().setOverride("/tovik/toplist", fewer);
    QVSearchHistoryView::showInView(world.view->searchContentView);
    // Held weakly so that the test does not keep the panel alive itself. It can then check at the
    // end that the pending request did not either.
    std::weak_ptr<QVSearchHistoryView> removed = world.shownPanel();
    ASSERT_FALSE(removed.expired());
    removed.lock()->removeFromSuperview();
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return QVSearchHotModel::shared().hotListArray == std::vector<std::string>{"星火"}; }));
    // Lets the handling of the reply finish and release what it holds before the panel's lifetime
    // is checked.
    detail_test::drainMainQueue();
    EXPECT_TRUE(removed.expired());
}

// Follows the strip's bottom edge: at the keyboard's top while that is up, and at the window's
// bottom, 667, once it has gone.
TEST_F(SearchPage, TheVoiceStripRidesOnTheKeyboard) {
    auto menu = world.view->searchMenuView;
    ASSERT_TRUE(world.view->searchBarView->searchField->becomeFirstResponder());
    // The strip's position changes over time, so layout is forced on each turn of the loop before
    // its frame is read.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        world.view->layoutIfNeeded();
        return menu->frame().origin.y + menu->frame().size.height == 667 - UIKeyboard::shared().height;
    }));
    // A keyboard that grows while it is up (another input mode) moves the strip without a show or hide.
    nlohmann::json taller = {
        {UIKeyboardFrameEndUserInfoKey, {{"x", 0}, {"y", 667 - 260}, {"width", 375}, {"height", 260}}},
        {UIKeyboardAnimationDurationUserInfoKey, 0.25}};
    NotificationCenter::defaultCenter().postNotificationName(UIKeyboardWillChangeFrameNotification, {},
                                                             taller);
    // The posted frame begins at 667 - 260 = 407, and the strip's bottom must come to rest there
    // although the field never lost the focus.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        world.view->layoutIfNeeded();
        return menu->frame().origin.y + menu->frame().size.height == 667 - 260;
    }));
    world.view->searchBarView->searchField->resignFirstResponder();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        world.view->layoutIfNeeded();
        return menu->frame().origin.y + menu->frame().size.height == 667;
    }));
    EXPECT_NEAR(menu->frame().size.height, 375 / 8.4, 1e-3);
}

TEST_F(SearchPage, ComingBackToAPageWithResultsReportsItsPageViewAgain) {
    auto& center = NotificationCenter::defaultCenter();
    // The notification carries its value as a shared string. Neither an unknown value nor an empty
    // one may mark the page as having results.
    for (const char* other : {"x", ""}) {
        center.postNotificationName("has_result", std::make_shared<std::string>(other));
        EXPECT_FALSE(world.page->hasResult);
    }
    // Counts from all the records kept since the page was opened, so the expected numbers below
    // add up instead of starting over.
    auto pageViews = [] {
        long count = 0;
        for (const auto& record : QVStatManager::defaultStat().records) {
            count +=
                record.type == QVStatManager::kRecordPageExposure && record.value("pageid") == "00S002007";
        }
        return count;
    };
    // Pushing and popping without animation makes the search page disappear and appear again
    // before the lambda returns.
    auto returnFromAnotherPage = [&] {
        world.navigation->pushViewController(std::make_shared<UIViewController>(), false);
        world.navigation->popViewControllerAnimated(false);
    };
    // Without results a return is not reported. The arrival of results reports the first page
    // view, and the next return the second.
    returnFromAnotherPage();
    EXPECT_EQ(pageViews(), 0);
    QVSearchResultView::showInView(world.view->searchContentView, "长歌");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return world.page->hasResult; }));
    EXPECT_EQ(pageViews(), 1);
    returnFromAnotherPage();
    EXPECT_EQ(pageViews(), 2);
    // The value "0" must lower a flag that is really set at this point.
    center.postNotificationName("has_result", std::make_shared<std::string>("0"));
    EXPECT_FALSE(world.page->hasResult);
}

}  // namespace
