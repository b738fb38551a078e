// The download pages and the episode chooser over the shared queue and a store file in a fresh home, with
// no engine: what the rows show, what their buttons do, that a refresh keeps the buttons a finger is on, and
// that the pages are opaque with readable buttons.
#include "Scenes/Download/QVDownloadManagerViewController.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "App/GlobalSingleton.h"
#include "Scenes/Download/QVDownloadEpisodeController.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/support/TestSupport.h"

namespace {

class DownloadPages : public ::testing::Test {
  protected:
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
    static QVDownloadItemPtr stored(const std::string& vid, QVDownloadItemStatus status) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = "a9";
        item->vid = vid;
        item->atitle = "Album nine";
        item->vtitle = "Episode " + vid;
        item->order = vid.substr(1);
        item->key = "a9_" + vid;
        item->status = status;
        EXPECT_TRUE(item->createRecord());
        item->saveToDB();
        queue().allItems.push_back(item);
        return item;
    }
    static std::vector<std::shared_ptr<UIButton>> buttons(UIViewController& page, const std::string& title) {
        std::vector<std::shared_ptr<UIButton>> found;
        for (const auto& view : page.view()->subviews()) {
            auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (button && button->currentTitle() == title) {
                found.push_back(button);
            }
        }
        return found;
    }
    static bool shows(UIViewController& page, const std::string& text) {
        for (const auto& view : page.view()->subviews()) {
            auto label = std::dynamic_pointer_cast<UILabel>(view);
            if (label && label->text() == text) {
                return true;
            }
        }
        return false;
    }
    static void press(const std::shared_ptr<UIButton>& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        RunLoop::main().runUntilIdle();
    }

    testing_support::TempHome home_;
};

TEST_F(DownloadPages, EpisodeRowsShowStatusAndTheirButtonAct) {
    auto running = stored("v1", QVDownloadItemStatus::Downloading);
    running->progress = 42.7;
    auto paused = stored("v2", QVDownloadItemStatus::Paused);
    auto failed = stored("v3", QVDownloadItemStatus::Failured);
    failed->failure = "no address to download";
    auto page = std::make_shared<QVDownloadAlbumViewController>();
    page->aid = "a9";
    page->view();
    EXPECT_EQ(page->title(), "Album nine");
    EXPECT_TRUE(shows(*page, "下载中 42%"));
    EXPECT_TRUE(shows(*page, "已暂停"));
    EXPECT_TRUE(shows(*page, "下载失败：no address to download"));
    ASSERT_EQ(buttons(*page, "暂停").size(), 1u);
    ASSERT_EQ(buttons(*page, "继续").size(), 1u);
    ASSERT_EQ(buttons(*page, "重试").size(), 1u);

    // A refresh while the finger is on the button keeps that button and only moves the progress on.
    auto pause = buttons(*page, "暂停")[0];
    running->progress = 80;
    page->reloadRows();
    EXPECT_EQ(pause->superview(), page->view());
    EXPECT_TRUE(shows(*page, "下载中 80%"));
    press(pause);
    EXPECT_EQ(running->status, QVDownloadItemStatus::Paused);
    EXPECT_EQ(running->record()->status(), 3);
    EXPECT_EQ(buttons(*page, "继续").size(), 2u);
    EXPECT_TRUE(shows(*page, "已暂停 80%")) << "a paused row keeps what was downloaded";

    // Retrying a failed one makes it the current download (no engine runs, so it stays prepared).
    press(buttons(*page, "重试")[0]);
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
    press(buttons(*album, "删除")[0]);
    ASSERT_EQ(queue().allItems.size(), 1u);
    EXPECT_EQ(queue().allItems[0], kept);
    EXPECT_EQ(CoreDataStack::defaultContext()->findAll<DownloadItem>().size(), 1u);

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
    for (const std::shared_ptr<UIViewController>& page :
         std::initializer_list<std::shared_ptr<UIViewController>>{manager, album, chooser}) {
        SCOPED_TRACE(page->className());
        auto beneath = std::make_shared<UIView>(page->view()->frame());
        beneath->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        beneath->addSubview(page->view());
        beneath->layoutIfNeeded();
        auto picture = drawViewHierarchy(*beneath, 1).image;
        RGBA ground = picture->pixelAt(picture->pixelWidth() - 5, 20);
        EXPECT_EQ(ground.r, 255);
        EXPECT_EQ(ground.g, 255) << "the red beneath shows through";
        std::vector<std::shared_ptr<UIButton>> titled;
        for (const auto& view : page->view()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(view);
                button && !button->currentTitle().empty()) {
                titled.push_back(button);
            }
        }
        ASSERT_FALSE(titled.empty());
        for (const auto& button : titled) {
            CGRect frame = button->frame();
            int ink = 0;
            for (int y = static_cast<int>(frame.origin.y); y < static_cast<int>(CGRectGetMaxY(frame)); ++y) {
                for (int x = static_cast<int>(frame.origin.x); x < static_cast<int>(CGRectGetMaxX(frame));
                     ++x) {
                    RGBA p = picture->pixelAt(x, y);
                    ink += p.r + p.g + p.b < 3 * 150;
                }
            }
            EXPECT_GT(ink, 10) << button->currentTitle() << " shows no title";
        }
    }
}

TEST_F(DownloadPages, ChooserQueuesThePickedEpisodesAtTheChosenLevel) {
    stored("v1", QVDownloadItemStatus::Finished);
    auto chooser = std::make_shared<QVDownloadTVEpisodeController>();
    chooser->aid = "a9";
    chooser->albumTitle = "Album nine";
    chooser->cid = 1;
    chooser->curResolution = QVResolution::High;
    for (int i = 1; i <= 3; ++i) {
        auto video = std::make_shared<QVDetailsItemsVideosModel>();
        video->order = std::to_string(i);
        video->gvid = "v" + std::to_string(i);
        video->title = "Episode " + std::to_string(i);
        chooser->videoList.push_back(video);
    }
    chooser->view();
    ASSERT_EQ(buttons(*chooser, "1").size(), 1u);
    EXPECT_FALSE(buttons(*chooser, "1")[0]->isEnabled()) << "already queued";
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
}

}  // namespace
