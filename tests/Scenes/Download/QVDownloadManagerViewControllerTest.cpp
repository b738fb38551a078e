// The download pages and the episode chooser over the shared queue and a store file in a fresh home, with
// no engine: what the rows show (poster from a loopback devserver, title, state, progress) and how they are
// laid out, what their buttons do, that a refresh keeps the buttons a finger is on, and that the pages are
// opaque with readable buttons.
#include "Scenes/Download/QVDownloadManagerViewController.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "App/GlobalSingleton.h"
#include "Scenes/Download/QVDownloadEpisodeController.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/support/TestSupport.h"

namespace {

// The pages read the shared queue directly, so a test sets up its rows by filling that queue
// before it builds a page, and checks a button's effect on the queue, the store and the labels.
class DownloadPages : public ::testing::Test {
  protected:
    // The network status is set to Wi-Fi because starting or retrying a download depends on it,
    // and an earlier test may have left another value.
    void SetUp() override {
        RunLoop::main().reset();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        queue().allItems.clear();
        queue().currentItem.reset();
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    }
    void TearDown() override {
        queue().allItems.clear();
        queue().currentItem.reset();
        CoreDataStack::cleanUp();
        RunLoop::main().reset();
    }
    static QVDownloadController& queue() { return QVDownloadController::shared(); }
    // Puts an item into both the store and the queue without addItem, so the given status stays as
    // it is and currentItem remains unset. The shared aid makes all items of a test one album.
    static QVDownloadItemPtr stored(const std::string& vid, QVDownloadItemStatus status) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = "a9";
        item->vid = vid;
        item->atitle = "Album nine";
        item->vtitle = "Episode " + vid;
        // The order is the id without its first letter: "v12" gives "12". An empty vid would make
        // substr throw.
        item->order = vid.substr(1);
        item->key = "a9_" + vid;
        item->status = status;
        // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function
        // returning an item cannot do.
        EXPECT_TRUE(item->createRecord());
        item->saveToDB();
        queue().allItems.push_back(item);
        return item;
    }
    // Every view under `root`, depth first, in drawing order.
    static void collect(const std::shared_ptr<UIView>& root, std::vector<std::shared_ptr<UIView>>& out) {
        // The root itself is not collected, and results are appended to whatever `out` already
        // holds. Rows therefore come out in page order, which lets the tests pick a row's button
        // by index.
        for (const auto& view : root->subviews()) {
            out.push_back(view);
            collect(view, out);
        }
    }
    // The buttons titled or, when drawn by a picture, named so.
    static std::vector<std::shared_ptr<UIButton>> buttons(UIViewController& page, const std::string& title) {
        // Buttons in the navigation bar are not under the page's view, so they are gathered first
        // and come before those of the rows. The hidden check looks at the button's own flag, not
        // at the views around it.
        std::vector<std::shared_ptr<UIView>> all;
        for (const auto& item : page.navigationItem()->rightBarButtonItems) {
            if (item->customView) {
                all.push_back(item->customView);
            }
        }
        collect(page.view(), all);
        std::vector<std::shared_ptr<UIButton>> found;
        for (const auto& view : all) {
            auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (button && !button->isHidden() &&
                (button->currentTitle() == title || button->accessibilityLabel == title)) {
                found.push_back(button);
            }
        }
        return found;
    }
    // The whole text must match: a label reading "12.3MB · 42%" would not count as showing "42%".
    // As with the buttons, only the label's own hidden flag is looked at.
    static bool shows(UIViewController& page, const std::string& text) {
        std::vector<std::shared_ptr<UIView>> all;
        collect(page.view(), all);
        for (const auto& view : all) {
            auto label = std::dynamic_pointer_cast<UILabel>(view);
            if (label && !label->isHidden() && label->text() == text) {
                return true;
            }
        }
        return false;
    }
    // Fires the button's action directly, with no touch or hit test, then runs the main loop until
    // idle so that work the action queued is done before the caller checks the result.
    static void press(const std::shared_ptr<UIButton>& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        RunLoop::main().runUntilIdle();
    }

    testing_support::TempHome home_;
};

TEST_F(DownloadPages, EpisodeRowsShowStatusAndTheirButtonAct) {
    auto running = stored("v1", QVDownloadItemStatus::Downloading);
    // The percentage is cut off, not rounded: 42.7 shows as "42%". With no bytes set the amount
    // has no size in front of it, so the label is exactly that text.
    running->progress = 42.7;
    auto paused = stored("v2", QVDownloadItemStatus::Paused);
    auto failed = stored("v3", QVDownloadItemStatus::Failured);
    failed->failure = "找不到下载地址";
    auto page = std::make_shared<QVDownloadAlbumViewController>();
    // The album id has to be set before the first call to view(), which builds the rows and the
    // title from the queue's items with that id.
    page->aid = "a9";
    page->view();
    EXPECT_EQ(page->title(), "Album nine");
    EXPECT_TRUE(shows(*page, "下载中"));
    EXPECT_TRUE(shows(*page, "42%"));
    EXPECT_TRUE(shows(*page, "已暂停"));
    EXPECT_TRUE(shows(*page, "下载失败：找不到下载地址"));
    ASSERT_EQ(buttons(*page, "暂停").size(), 1u);
    ASSERT_EQ(buttons(*page, "继续").size(), 1u);
    ASSERT_EQ(buttons(*page, "重试").size(), 1u);

    // A refresh while the finger is on the button keeps that button and only moves the progress on.
    auto pause = buttons(*page, "暂停")[0];
    running->progress = 80;
    page->reloadRows();
    ASSERT_EQ(buttons(*page, "暂停").size(), 1u);
    EXPECT_EQ(buttons(*page, "暂停")[0], pause);
    EXPECT_TRUE(shows(*page, "80%"));
    // The button fetched before the refresh is pressed, so this also proves that its action still
    // reaches the right episode afterwards.
    press(pause);
    EXPECT_EQ(running->status, QVDownloadItemStatus::Paused);
    EXPECT_EQ(running->record()->status(), 3);
    // One belongs to v2, paused from the start, the other to v1, whose button has just changed
    // from pausing to resuming.
    EXPECT_EQ(buttons(*page, "继续").size(), 2u);
    EXPECT_TRUE(shows(*page, "已暂停"));
    EXPECT_TRUE(shows(*page, "80%")) << "a paused row keeps what was downloaded";

    // Retrying a failed one makes it the current download (no engine runs, so it stays prepared).
    press(buttons(*page, "重试")[0]);
    // stored() never fills currentItem and no other item is waiting, so the retried episode can
    // take the place at once instead of queueing as Unstart.
    EXPECT_EQ(queue().currentItem, failed);
    EXPECT_EQ(failed->status, QVDownloadItemStatus::Prepare);
}

TEST_F(DownloadPages, EditModeDeletesAnEpisodeOrAWholeAlbumFromQueueAndStore) {
    stored("v1", QVDownloadItemStatus::Finished);
    auto kept = stored("v2", QVDownloadItemStatus::Finished);
    auto album = std::make_shared<QVDownloadAlbumViewController>();
    album->aid = "a9";
    album->view();
    EXPECT_TRUE(buttons(*album, "删除").empty());
    press(buttons(*album, "编辑")[0]);
    ASSERT_EQ(buttons(*album, "删除").size(), 2u);
    // Buttons are found in row order, so index 0 deletes v1 and v2 must be what remains. The queue
    // and the store are checked separately, since an item removed from the queue alone would come
    // back at the next load.
    press(buttons(*album, "删除")[0]);
    ASSERT_EQ(queue().allItems.size(), 1u);
    EXPECT_EQ(queue().allItems[0], kept);
    EXPECT_EQ(CoreDataStack::defaultContext()->findAll<DownloadItem>().size(), 1u);

    // The manager is created after the deletion, so its summary counts the one episode left. Its
    // delete button acts on the album, which here empties the queue and brings up the text for an
    // empty list.
    auto manager = std::make_shared<QVDownloadManagerViewController>();
    manager->view();
    EXPECT_EQ(manager->title(), "我的缓存");
    EXPECT_TRUE(shows(*manager, "1个视频 · 已完成1"));
    press(buttons(*manager, "编辑")[0]);
    press(buttons(*manager, "删除")[0]);
    EXPECT_TRUE(queue().allItems.empty());
    EXPECT_TRUE(CoreDataStack::defaultContext()->findAll<DownloadItem>().empty());
    EXPECT_TRUE(shows(*manager, "暂无缓存视频"));
}

// Pushed over the side-menu container, each page hides what lies beneath it, and its buttons' titles show
// on its white ground.
TEST_F(DownloadPages, PagesAreOpaqueWithButtonTitlesInInk) {
    stored("v1", QVDownloadItemStatus::Paused);
    auto manager = std::make_shared<QVDownloadManagerViewController>();
    auto album = std::make_shared<QVDownloadAlbumViewController>();
    album->aid = "a9";
    auto chooser = std::make_shared<QVDownloadEpisodeController>();
    chooser->albumTitle = "Album nine";
    // The list type is spelled out because the three pages have different types, from which a
    // plain braced list could not deduce a common one.
    for (const std::shared_ptr<UIViewController>& page :
         std::initializer_list<std::shared_ptr<UIViewController>>{manager, album, chooser}) {
        SCOPED_TRACE(page->className());
        // The red view has the page's own frame, so the page covers it completely and any red in
        // the picture must have come through the page.
        auto beneath = std::make_shared<UIView>(page->view()->frame());
        beneath->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        beneath->addSubview(page->view());
        beneath->layoutIfNeeded();
        auto picture = drawViewHierarchy(*beneath, 1).image;
        // A spot near the right edge is sampled as plain ground. White and red both have 255 in
        // the red channel; green tells them apart, being 255 for white and 0 for red.
        RGBA ground = picture->pixelAt(picture->pixelWidth() - 5, 20);
        EXPECT_EQ(ground.r, 255);
        EXPECT_EQ(ground.g, 255) << "the red beneath shows through";
        std::vector<std::shared_ptr<UIView>> all;
        collect(page->view(), all);
        std::vector<std::shared_ptr<UIButton>> titled;
        for (const auto& view : all) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(view);
                button && !button->currentTitle().empty()) {
                titled.push_back(button);
            }
        }
        // The manager's rows take a tap as a whole; the others have titled buttons.
        ASSERT_TRUE(page == manager || !titled.empty());
        for (const auto& button : titled) {
            // The picture is drawn from `beneath` at scale 1, so a frame converted to that view's
            // coordinates can be used directly as pixel positions.
            CGRect frame = button->convertRectToView(button->bounds(), beneath.get());
            int ink = 0;
            for (int y = static_cast<int>(frame.origin.y); y < static_cast<int>(CGRectGetMaxY(frame)); ++y) {
                for (int x = static_cast<int>(frame.origin.x); x < static_cast<int>(CGRectGetMaxX(frame));
                     ++x) {
                    RGBA p = picture->pixelAt(x, y);
                    // Adds 1 for each pixel whose channels sum to less than 450. White gives 765
                    // and does not count; the red C5242B gives 197 + 36 + 43 = 276 and does. A
                    // light grey such as BBBBBB, at 561, does not count as ink either.
                    ink += p.r + p.g + p.b < 3 * 150;
                }
            }
            EXPECT_GT(ink, 10) << button->currentTitle() << " shows no title";
        }
    }
}

// Each episode's row: its title, the level it downloads at, the state in words, what is downloaded and a bar
// for what is still to come.
TEST_F(DownloadPages, EpisodeRowShowsTitleStateAmountAndBar) {
    // Each case pairs an item's fields with the texts and the bar its row must show. 12 MB plus
    // 300 KB is 12.29 MB and reads "12.3MB"; zero bytes leave the size out; a finished episode
    // shows its size without a percentage, and a failed one no amount at all.
    struct Case {
        QVDownloadItemStatus status;
        double progress;
        std::uint64_t bytes;
        const char* failure;
        const char* state;
        const char* amount;
        // The bar takes the exact fraction while the text drops decimals: 62.5 gives a bar of
        // 0.625 beside "62%". A value of 0 is still a visible, empty bar, which is why "no bar"
        // needs a negative number.
        double bar;  // < 0: no bar
    } cases[] = {
        {QVDownloadItemStatus::Downloading, 40, 12 * 1024 * 1024 + 300 * 1024, "", "下载中", "12.3MB · 40%",
         0.4},
        {QVDownloadItemStatus::Paused, 62.5, 0, "", "已暂停", "62%", 0.625},
        {QVDownloadItemStatus::Unstart, 0, 0, "", "等待中", "0%", 0},
        {QVDownloadItemStatus::Finished, 100, 3 * 1024 * 1024 / 2, "", "已完成", "1.5MB", -1},
        {QVDownloadItemStatus::Failured, 10, 0, "下载目录不可用", "下载失败：下载目录不可用", "", -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto item = stored("v" + std::to_string(++n), c.status);
        // These fields are set after stored() has saved the item, so they exist only in the object
        // in the queue. The rows must read that object, not the store.
        item->progress = c.progress;
        item->totalBytes = c.bytes;
        item->failure = c.failure;
        item->exspectResolution = QVResolution::High;
    }
    auto page = std::make_shared<QVDownloadAlbumViewController>();
    page->aid = "a9";
    page->view();
    // Stops the test on a wrong row count, because the loop below indexes rowViews() by case.
    ASSERT_EQ(page->rowViews().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& row = *page->rowViews()[i];
        SCOPED_TRACE(c.state);
        EXPECT_EQ(row.titleLabel->text(), "Episode v" + std::to_string(i + 1));
        EXPECT_EQ(row.detailLabel->text(), "高清");
        EXPECT_EQ(row.stateLabel->text(), c.state);
        EXPECT_EQ(row.amountLabel->text(), c.amount);
        ASSERT_TRUE(row.posterView);
        EXPECT_TRUE(row.posterView->isDescendantOfView(&row));
        if (c.bar < 0) {
            EXPECT_TRUE(row.progressView->isHidden());
        } else {
            EXPECT_FALSE(row.progressView->isHidden());
            EXPECT_DOUBLE_EQ(row.progressView->progress(), c.bar);
            bool lit = c.status == QVDownloadItemStatus::Downloading;
            // The colours are dereferenced so that their values are compared; two pointers to
            // equal colours would differ.
            EXPECT_EQ(*row.progressView->progressTintColor,
                      *UIColor::colorWithHexString(lit ? "ff6600" : "bbbbbb"));
        }
    }

    // The refresh moves a row on in place: the same bar shows the new fraction, and a finished row drops it.
    auto first = queue().allItems[0];
    // Holding the pointer lets the test tell a bar that was updated from one that was replaced by
    // a new one with the same value.
    auto bar = page->rowViews()[0]->progressView;
    first->progress = 75;
    page->reloadRows();
    EXPECT_EQ(page->rowViews()[0]->progressView, bar);
    EXPECT_DOUBLE_EQ(bar->progress(), 0.75);
    first->status = QVDownloadItemStatus::Finished;
    page->reloadRows();
    EXPECT_EQ(page->rowViews()[0]->stateLabel->text(), "已完成");
    EXPECT_TRUE(page->rowViews()[0]->progressView->isHidden());
}

// An album's row shows the album's picture, loaded from its address as the other lists load theirs, and
// the episode that runs.
TEST_F(DownloadPages, AlbumRowShowsItsPosterAndTheRunningEpisode) {
    DevServer server;
    ASSERT_TRUE(server.start());
    auto done = stored("v1", QVDownloadItemStatus::Finished);
    auto running = stored("v2", QVDownloadItemStatus::Downloading);
    running->progress = 40;
    running->totalBytes = 2 * 1024 * 1024;
    for (const auto& item : {done, running}) {
        // The address is set before the manager's view is built, since building the rows starts
        // the loading. It can only be put together once the server has started.
        item->aimage = server.baseURL() + "/img/a9/cover.jpg";
    }
    auto manager = std::make_shared<QVDownloadManagerViewController>();
    // The manager needs a navigation controller around it, because tapping a row pushes the album
    // page onto that controller's stack.
    auto navigation = UINavigationController::create(manager);
    manager->view();
    ASSERT_EQ(manager->rowViews().size(), 1u);
    const auto& row = *manager->rowViews()[0];
    EXPECT_EQ(row.titleLabel->text(), "Album nine");
    EXPECT_EQ(row.detailLabel->text(), "2个视频 · 已完成1");
    EXPECT_EQ(row.stateLabel->text(), "下载中");
    EXPECT_EQ(row.amountLabel->text(), "2.0MB · 40%");
    // The bar follows the running episode alone: 40 percent gives 0.4, not an average over both
    // episodes. The size is a sum, but the finished episode has no bytes set, so it stays at
    // 2.0MB.
    EXPECT_DOUBLE_EQ(row.progressView->progress(), 0.4);
    // The picture arrives through the main loop, so the loop has to run while the test waits.
    // Asking for a width of 320 keeps an image of another size from ending the wait early.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto image = row.posterView->image();
            return image && image->size().width == 320;
        },
        60))
        << "the poster never arrived";

    // Every episode done: the album is done, with the size of all of them and no bar.
    running->status = QVDownloadItemStatus::Finished;
    manager->reloadRows();
    EXPECT_EQ(manager->rowViews()[0]->stateLabel->text(), "已完成");
    EXPECT_EQ(manager->rowViews()[0]->amountLabel->text(), "2.0MB");
    EXPECT_TRUE(manager->rowViews()[0]->progressView->isHidden());

    // The row opens the album's page.
    press(manager->rowViews()[0]->tapButton);
    // The cast gives null if the manager is still on top, so the check below covers both the push
    // and the type of the page.
    auto album = std::dynamic_pointer_cast<QVDownloadAlbumViewController>(navigation->topViewController());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->aid, "a9");
}

// At the width of a small and a large phone, in and out of edit mode, a row's texts, poster and buttons lie
// side by side within the row, and a text that fits its row is not cut.
TEST_F(DownloadPages, RowsFitTheirWidthWithoutTextOverText) {
    // One running episode with a large size and a two-digit percentage gives the state and amount
    // labels long texts to fit beside each other.
    auto item = stored("v1", QVDownloadItemStatus::Downloading);
    item->progress = 99;
    item->totalBytes = 1536ull * 1024 * 1024;
    item->vtitle = "长歌 第1集";
    item->failure.clear();
    for (double width : {320.0, 414.0}) {
        for (bool editing : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (editing ? " editing" : ""));
            auto page = std::make_shared<QVDownloadAlbumViewController>();
            page->aid = "a9";
            // The width is set before the rows are reloaded and laid out. `editing` is assigned
            // directly, without pressing the edit button, so reloadRows is what has to bring the
            // buttons into line with it.
            page->view()->setFrame({0, 0, width, 736});
            page->editing = editing;
            page->reloadRows();
            page->view()->layoutIfNeeded();
            ASSERT_EQ(page->rowViews().size(), 1u);
            auto& row = *page->rowViews()[0];
            row.layoutIfNeeded();
            EXPECT_DOUBLE_EQ(row.frame().size.width, width);
            std::vector<std::shared_ptr<UIView>> parts{row.posterView, row.titleLabel, row.detailLabel,
                                                       row.stateLabel, row.amountLabel};
            for (const auto& button : row.buttons) {
                parts.push_back(button);
            }
            // While editing, the delete mark takes the place of the row's own button.
            ASSERT_EQ(row.buttons.size(), 1u);
            // The delete mark is a picture and is known by its accessibility label; the ordinary
            // button carries a title and leaves that label empty.
            EXPECT_EQ(row.buttons[0]->accessibilityLabel, editing ? "删除" : "");
            for (std::size_t i = 0; i < parts.size(); ++i) {
                CGRect a = parts[i]->frame();
                EXPECT_GT(a.size.width, 0) << i;
                EXPECT_TRUE(a.origin.x >= 0 && a.origin.y >= 0 && CGRectGetMaxX(a) <= width &&
                            CGRectGetMaxY(a) <= QVDownloadRowView::kHeight)
                    << i << " lies outside its row";
                // Starting at i + 1 checks each pair once and never a part against itself: five
                // views and one button make 15 pairs. Frames are relative to the parent view, so
                // the parts are comparable only while they share one parent.
                for (std::size_t j = i + 1; j < parts.size(); ++j) {
                    EXPECT_FALSE(CGRectIntersectsRect(a, parts[j]->frame())) << i << " over " << j;
                }
            }
            // The progress bar is not among the parts above; it is checked only against the state
            // label.
            EXPECT_FALSE(CGRectIntersectsRect(row.progressView->frame(), row.stateLabel->frame()));
            for (const auto& label : {row.titleLabel, row.stateLabel, row.amountLabel}) {
                // Half a point of slack allows for rounding between the measured text and the
                // frame. The detail label is left out, so its text may be shortened.
                EXPECT_LE(label->intrinsicContentSize().width, label->frame().size.width + 0.5)
                    << "\"" << label->text() << "\" is cut";
            }
        }
    }
}

TEST_F(DownloadPages, ChooserQueuesThePickedEpisodesAtTheChosenLevel) {
    // This item has the same album id and episode id as the chooser's first video, which is what
    // makes button "1" count as taken.
    stored("v1", QVDownloadItemStatus::Finished);
    auto chooser = std::make_shared<QVDownloadTVEpisodeController>();
    chooser->aid = "a9";
    chooser->albumTitle = "Album nine";
    chooser->cid = 1;
    chooser->curResolution = QVResolution::High;
    for (int i = 1; i <= 3; ++i) {
        auto video = std::make_shared<QVDetailsItemsVideosModel>();
        video->order = std::to_string(i);
        // gvid is what becomes the queued item's vid, so it must follow the same "v1", "v2"
        // pattern that stored() is given.
        video->gvid = "v" + std::to_string(i);
        video->title = "Episode " + std::to_string(i);
        chooser->videoList.push_back(video);
    }
    chooser->view();
    ASSERT_EQ(buttons(*chooser, "1").size(), 1u);
    EXPECT_FALSE(buttons(*chooser, "1")[0]->isEnabled()) << "already queued";
    // Pressing the taken episode must change nothing. Episode 3 is picked once, while 2 is pressed
    // twice and so dropped again. Starting then adds one item to the one already stored, which
    // makes two.
    press(buttons(*chooser, "1")[0]);
    press(buttons(*chooser, "3")[0]);
    press(buttons(*chooser, "2")[0]);
    press(buttons(*chooser, "2")[0]);
    press(buttons(*chooser, "开始缓存")[0]);
    ASSERT_EQ(queue().allItems.size(), 2u);
    const auto& added = *queue().allItems[1];
    EXPECT_EQ(added.vid, "v3");
    EXPECT_EQ(added.order, "3");
    EXPECT_EQ(added.atitle, "Album nine");
    EXPECT_EQ(added.exspectResolution, QVResolution::High);
    EXPECT_EQ(added.cid, 1);
    EXPECT_FALSE(buttons(*chooser, "3")[0]->isEnabled());
    // Taken episodes read grey, apart from the red of those picked and not yet queued.
    for (const char* taken : {"1", "3"}) {
        ASSERT_TRUE(buttons(*chooser, taken)[0]->currentTitleColor());
        EXPECT_EQ(*buttons(*chooser, taken)[0]->currentTitleColor(), *UIColor::colorWithHexString("BBBBBB"))
            << taken;
    }
    // Episode 2 was not queued, so it can still be picked, and a pick alone turns its title red
    // before anything is added.
    press(buttons(*chooser, "2")[0]);
    EXPECT_EQ(*buttons(*chooser, "2")[0]->currentTitleColor(), *UIColor::colorWithHexString("C5242B"));
}

// The episode numbers stand in the middle of the page, as many to a row as fit, and the page turns the
// status bar dark on its light bar after the play page turned it light.
TEST_F(DownloadPages, ChooserCentresItsGridAndDarkensTheStatusBar) {
    auto chooser = std::make_shared<QVDownloadTVEpisodeController>();
    chooser->aid = "a9";
    for (int i = 1; i <= 12; ++i) {
        auto video = std::make_shared<QVDetailsItemsVideosModel>();
        video->order = std::to_string(i);
        video->gvid = "v" + std::to_string(i);
        chooser->videoList.push_back(video);
    }
    double width = chooser->view()->bounds().size.width;
    // The starting values are the opposite extremes, so the first button replaces both. The outer
    // edges come from the full rows, so a shorter last row does not upset the margin check.
    double left = width, right = 0;
    std::set<double> rows;
    for (int i = 1; i <= 12; ++i) {
        ASSERT_EQ(buttons(*chooser, std::to_string(i)).size(), 1u) << i;
        CGRect frame = buttons(*chooser, std::to_string(i))[0]->frame();
        left = std::min(left, CGRectGetMinX(frame));
        right = std::max(right, CGRectGetMaxX(frame));
        // The set keeps one entry per distinct top edge, so its size is the number of rows: twelve
        // buttons, five to a row, fill rows of 5, 5 and 2.
        rows.insert(frame.origin.y);
    }
    EXPECT_NEAR(left, width - right, 0.5) << "left margin " << left << ", right " << width - right;
    EXPECT_GE(left, 10);
    EXPECT_EQ(rows.size(), 3u) << "five to a row on a 375-point page";

    auto& application = UIApplication::sharedApplication();
    for (const std::shared_ptr<UIViewController>& page :
         std::initializer_list<std::shared_ptr<UIViewController>>{
             chooser, std::make_shared<QVDownloadManagerViewController>()}) {
        SCOPED_TRACE(page->className());
        // The style belongs to the whole application, so it is set to light again for each page;
        // otherwise the second page would pass on the first one's change.
        application.statusBarStyle = UIStatusBarStyle::LightContent;
        // Runs the appearing callbacks without animation and without putting the page on a screen.
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
        EXPECT_EQ(application.statusBarStyle, UIStatusBarStyle::Default);
    }
}

}  // namespace
