/*
 * Checks the search bar together with its suggestion list: typing sends requests, a reply for the
 * current text fills the shared suggestion model and shows the list, and a later change gives up
 * the request before it. Tests type into the real field and watch three places: the shared model,
 * the list inside the content view, and the server's log. Delayed replies put events in a chosen
 * order, and a second, slower request tells when an older reply has had time to arrive.
 */
#include <gtest/gtest.h>

#include "App/API/QVSettings.h"
#include "Scenes/Search/QVSearchBarView.h"
#include "Scenes/Search/QVSearchSuggestView.h"
#include "devserver/DevServer.h"
#include "platform/uikit/UIColor.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// A search page as the bar sees it: its content area and the bar, both registered process-wide.
class SearchBarPage : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearRequests();
        content = std::make_shared<UIView>(CGRect{0, 64, 320, 504});
        bar = QVSearchBarView::create({0, 0, 320, 64});
        currentSearchContentView() = content;
        currentSearchBarView() = bar;
        // The model is shared by the whole process; cleared so that no test sees the key word or
        // items of the one before.
        QVSearchSuggestModel::shared() = {};
        ASSERT_TRUE(bar->searchField->becomeFirstResponder());
        detail_test::drainMainQueue();
    }
    void TearDown() override {
        // The timeout is a stored setting that one test raises, so it is taken back here even if
        // that test stopped early.
        QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt);
        detail_test::server().clearOverrides();
        // The bar stops following the field before the list is hidden and the queue drained, so
        // text changes no longer reach it while the rest is taken down.
        bar->unregisterTextChangeObserver();
        QVSearchSuggestView::hideStep();
        detail_test::drainMainQueue();
    }

    // Null both when no list exists any more and when one exists but is not in this test's content
    // view, so a hidden list counts as not shown.
    std::shared_ptr<QVSearchSuggestView> shownList() const {
        auto list = currentSuggestView().lock();
        return list && list->superview() == content ? list : nullptr;
    }

    std::shared_ptr<UIView> content;
    std::shared_ptr<QVSearchBarView> bar;
};

// Gives the decoded q of each logged request in log order, including requests that were given up
// and those a test sent itself.
std::vector<std::string> suggestQueries() {
    std::vector<std::string> queries;
    for (const auto& sent : detail_test::server().requestsFor("/tovik/suggest")) {
        queries.push_back(detail_test::decodeQuery(sent.query)["q"]);
    }
    return queries;
}

TEST_F(SearchBarPage, OnlyTheReplyForTheLatestTextIsShownWhenAnEarlierReplyIsSlow) {
    auto& server = detail_test::server();
    DevServer::Override slow;
    slow.delaySeconds = 1;
    server.setOverride("/tovik/suggest", slow);
    bar->searchField->typeText("长");
    // The first request must have reached the server before the override is removed, or it could
    // get a quick reply and never be the late one.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return suggestQueries().size() == 1; }));
    server.clearOverride("/tovik/suggest");
    // Typing appends, so this request asks for both characters; with the delay gone its reply
    // overtakes the first.
    bar->searchField->typeText("歌");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() != nullptr; }));
    EXPECT_EQ(QVSearchSuggestModel::shared().keyWord, "长歌");

    // A reply held twice as long as the first, asked for after it, arrives after it: once it is in, the
    // first reply has had every chance to reach the bar.
    DevServer::Override slower;
    slower.delaySeconds = 2;
    server.setOverride("/tovik/suggest", slower);
    // Sent without the bar, so its own reply must leave the shared model alone; only its time of
    // arrival matters.
    auto probe = std::make_shared<QVSearchSuggestRequest>();
    probe->dynamicParameters = {{"q", "probe"}};
    bool probed = false;
    probe->startRequest([&](const std::any&, std::shared_ptr<Error>) { probed = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return probed; }));
    detail_test::drainMainQueue();

    EXPECT_EQ(suggestQueries(), (std::vector<std::string>{"长", "长歌", "probe"}));
    EXPECT_EQ(QVSearchSuggestModel::shared().keyWord, "长歌");
    ASSERT_FALSE(QVSearchSuggestModel::shared().items.empty());
    for (const auto& item : QVSearchSuggestModel::shared().items) {
        // The two control characters enclose the matched part of a title. Both typed characters
        // must stand between them, which shows that the items belong to the latest text and not to
        // the first.
        EXPECT_NE(item->title.find("\x01长歌\x02"), std::string::npos) << item->title;
    }
}

TEST_F(SearchBarPage, EachKeystrokeGivesUpTheRequestBeforeAsTheServerSees) {
    auto& server = detail_test::server();
    DevServer::Override held;
    // Far longer than the 60 seconds a wait may take, so no reply comes while the log is being
    // watched.
    held.delaySeconds = 600;
    server.setOverride("/tovik/suggest", held);
    // No request times out meanwhile: whatever the server sees given up, the bar gave up.
    QVSettings::set(QVSettings::kGetRequestTimeout, std::string("600"));
    auto logged = [&] { return server.requestsFor("/tovik/suggest"); };
    // Nothing reaches the main loop while the server holds the replies, so the log is looked at in turns
    // with the loop's ready work.
    auto untilLogged = [&](const std::function<bool(const std::vector<DevServer::LoggedRequest>&)>& done) {
        return testing_support::pollUntil(
            [&] {
                detail_test::drainMainQueue();
                return done(logged());
            },
            std::chrono::seconds(60));
    };
    std::vector<std::string> typed;
    for (const char* letter : {"芈", "月", "传"}) {
        bar->searchField->typeText(letter);
        typed.push_back(bar->searchField->text());
        ASSERT_TRUE(untilLogged([&](const auto& sent) {
            // With one request there is none before it, and testing the size first also keeps
            // size() - 2 from going below zero. After the second letter the log has 2 entries and
            // sent[0] must be abandoned.
            return sent.size() == typed.size() && (sent.size() == 1 || sent[sent.size() - 2].abandoned);
        }));
    }
    EXPECT_EQ(suggestQueries(), typed);
    EXPECT_EQ(typed.back(), "芈月传");
    // Only earlier requests are given up: the one for the full text is still waiting.
    EXPECT_FALSE(logged().back().abandoned);

    // Emptying the field gives up the last request too (the requests for what is left on the way, given up
    // at once, may not reach the server at all); no reply ever came, so no list was shown.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // One deletion takes away one whole character, so three of them empty the field although
        // it holds nine bytes.
        bar->searchField->deleteBackward();
    }
    EXPECT_TRUE(bar->searchField->text().empty());
    ASSERT_TRUE(untilLogged([](const auto& sent) {
        return std::all_of(sent.begin(), sent.end(), [](const auto& request) { return request.abandoned; });
    }));
    detail_test::drainMainQueue();
    EXPECT_EQ(shownList(), nullptr);
}

TEST_F(SearchBarPage, TheTypedTextReachesTheServerWithTheQueryEncoding) {
    struct Case {
        const char* typed;
        const char* sent;
    };
    // A space is sent as %20, & as %26 and # as %23, while the question mark stays as it is. An
    // unescaped & would end the value early, and the server would look for a shorter text.
    const Case cases[] = {
        {"远山 & 近水", "q=%E8%BF%9C%E5%B1%B1%20%26%20%E8%BF%91%E6%B0%B4"},
        {"星火 Star #1?", "q=%E6%98%9F%E7%81%AB%20Star%20%231?"},
        {"周末好声音 🎤", "q=%E5%91%A8%E6%9C%AB%E5%A5%BD%E5%A3%B0%E9%9F%B3%20%F0%9F%8E%A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Empties the field before the log is cleared, so each case starts without text and
        // without the requests of the case before.
        bar->clearAction();
        detail_test::server().clearRequests();
        bar->searchField->typeText(c.typed);
        // The server decodes the text as typed and suggests the title holding it.
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return shownList() && QVSearchSuggestModel::shared().keyWord == c.typed; }));
        // The key word in the model must equal the typed text, and the one suggestion must begin
        // with it, which covers the decoding as well as the sending.
        ASSERT_EQ(QVSearchSuggestModel::shared().items.size(), 1u);
        EXPECT_EQ(QVSearchSuggestModel::shared().items[0]->keyword.find(c.typed), 0u);
        // Requests for the text typed so far, given up on the way, may be logged after the last one.
        auto sent = detail_test::server().requestsFor("/tovik/suggest");
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const auto& request) {
            // The added & on both sides lets the parameter match at the start, middle or end of
            // the query, but only as a whole: a request for a part of the text does not count.
            return ("&" + request.query + "&").find("&" + std::string(c.sent) + "&") != std::string::npos;
        })) << (sent.empty() ? std::string("nothing sent") : sent.back().query);
    }
}

TEST_F(SearchBarPage, RepliesThatCannotBeShownHideTheListAndEmptyingTheFieldCancels) {
    auto& server = detail_test::server();
    bar->searchField->typeText("长");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() != nullptr; }));
    // An empty list, a status other than 200, no status at all and text that is not JSON: each has
    // to hide the list, even where items are present.
    const char* unshowable[] = {
        R"({"status":"200","items":[]})",
        R"({"status":"500","items":[{"title":"a","keyword":"a"}]})",
        R"({"items":[{"title":"a","keyword":"a"}]})",
        "not json",
    };
    for (const char* body : unshowable) {
        SCOPED_TRACE(body);
        // The round before left the list hidden; the added character gets an ordinary reply and
        // brings it back, so the hiding below is the work of this round's body.
        bar->searchField->typeText("歌");
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() != nullptr; }));
        DevServer::Override reply;
        reply.body = body;
        server.setOverride("/tovik/suggest", reply);
        // Going back to the shorter text sends a new request, and that one gets the prepared body.
        bar->searchField->deleteBackward();
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() == nullptr; }));
        server.clearOverride("/tovik/suggest");
    }
    // The clear button depends on the text and not on the list: one character is still in the
    // field.
    EXPECT_FALSE(bar->searchField->rightView->isHidden());

    // Emptying the field while a reply is on its way: the reply is dropped and the list stays hidden.
    DevServer::Override slow;
    slow.delaySeconds = 1;
    server.setOverride("/tovik/suggest", slow);
    // The log already holds the requests of the rounds above, so the wait counts from here instead
    // of from a fixed number.
    auto before = suggestQueries().size();
    bar->searchField->typeText("歌");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return suggestQueries().size() == before + 1; }));
    // Two deletions, since the field holds two characters by now; the first leaves one behind and
    // only the second empties it.
    bar->searchField->deleteBackward();
    bar->searchField->deleteBackward();
    EXPECT_TRUE(bar->searchField->text().empty());
    EXPECT_TRUE(bar->searchField->rightView->isHidden());
    DevServer::Override slower;
    // Held for 2 seconds and asked for later than the reply held for 1, so when the probe is
    // answered the dropped reply would have come too.
    slower.delaySeconds = 2;
    server.setOverride("/tovik/suggest", slower);
    auto probe = std::make_shared<QVSearchSuggestRequest>();
    probe->dynamicParameters = {{"q", "probe"}};
    bool probed = false;
    probe->startRequest([&](const std::any&, std::shared_ptr<Error>) { probed = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return probed; }));
    detail_test::drainMainQueue();
    EXPECT_EQ(shownList(), nullptr);
}

TEST_F(SearchBarPage, ASecondReplyReloadsTheShownListAndAHiddenListIsNotReused) {
    bar->searchField->typeText("长");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() != nullptr; }));
    auto first = shownList();
    EXPECT_EQ(first->frame(), content->bounds());
    auto firstCount = first->tableView->numberOfRowsInSection(0);
    bar->searchField->typeText("歌");
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return QVSearchSuggestModel::shared().keyWord == "长歌"; }));
    // Lets work queued after the model changed finish, so the table is read after its reload.
    detail_test::drainMainQueue();
    // Compares objects: while the list is shown, a new reply reloads it and does not build
    // another.
    EXPECT_EQ(shownList(), first);
    EXPECT_EQ(first->tableView->numberOfRowsInSection(0),
              static_cast<long>(QVSearchSuggestModel::shared().items.size()));
    // The longer text can match no more titles than the shorter one.
    EXPECT_GE(firstCount, first->tableView->numberOfRowsInSection(0));

    bar->clearAction();
    detail_test::drainMainQueue();
    EXPECT_EQ(shownList(), nullptr);
    std::weak_ptr<QVSearchSuggestView> released = first;
    // The test's own reference has to go first, or the weak pointer could never expire. That it
    // has expired once the next list shows means the hidden list was let go and a new one made.
    first.reset();
    bar->searchField->typeText("长");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() != nullptr; }));
    EXPECT_TRUE(released.expired());
}

TEST_F(SearchBarPage, SuggestionRowsShowTheMatchInRedAndRememberTheirRow) {
    bar->searchField->typeText("长歌");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return shownList() != nullptr; }));
    auto list = shownList();
    // Without a layout pass the table has no cells yet, and asking it for row 2 would give none.
    list->layoutIfNeeded();
    const auto& items = QVSearchSuggestModel::shared().items;
    ASSERT_GE(items.size(), 3u);
    auto cell = std::dynamic_pointer_cast<QVSearchSuggestTitleCell>(
        list->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->dataItem, items[2]);
    // The item carries its own row number, counted from 0.
    EXPECT_EQ(items[2]->index, 2);
    auto shown = cell->titleLabel->attributedText();
    EXPECT_EQ(shown.string(), items[2]->title);
    auto markAt = shown.string().find('\x01');
    ASSERT_NE(markAt, std::string::npos);
    // Byte offsets equal UTF-16 offsets only up to the first non-ASCII character; count UTF-16 units.
    std::size_t units = 0;
    for (std::size_t i = 0; i < markAt; ++i) {
        // A UTF-8 byte whose top bits are 10 continues a character; each other byte starts one. A
        // Chinese character of three bytes thus adds 1, as it is one UTF-16 unit, where the byte
        // offset would be 3.
        units += (static_cast<unsigned char>(shown.string()[i]) & 0xC0) != 0x80;
    }
    // One past the mark, on the first matched character.
    auto red = shown.attributesAtIndex(units + 1).foregroundColor;
    ASSERT_NE(red, nullptr);
    // Compared by value, since the two colours need not be the same object.
    EXPECT_EQ(red->hexString(), UIColor::colorWithHexString("c5242b")->hexString());
}

TEST_F(SearchBarPage, SettingTheTextDropsHighlightMarksAndShowsTheClearButton) {
    bar->setText(std::string("\x01长\x02歌"));
    EXPECT_EQ(bar->searchField->text(), "长歌");
    EXPECT_FALSE(bar->searchField->rightView->isHidden());
    bar->setText(std::nullopt);
    EXPECT_EQ(bar->searchField->text(), "");
    // No text at all empties the field but leaves the clear button as it was; the empty string
    // below is what hides it.
    EXPECT_FALSE(bar->searchField->rightView->isHidden());
    bar->setText(std::string());
    EXPECT_TRUE(bar->searchField->rightView->isHidden());
    bar->siriRecognizeText(std::string("远山"));
    EXPECT_EQ(bar->searchField->text(), "远山");
    detail_test::drainMainQueue();
    // Text set by code or by speech sends no suggestion request; in the other tests the requests
    // come from typing and deleting.
    EXPECT_TRUE(suggestQueries().empty());
}

}  // namespace
