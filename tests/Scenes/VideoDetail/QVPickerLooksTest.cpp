// The four foldable pickers as a person sees them: the tree of views with frames, texts, colours and icons,
// for an open section with the playing episode and a folded one.

#include <gtest/gtest.h>

#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// A dash means that no colour is set, which the dumps keep apart from a fully transparent one such
// as #00000000.
std::string colour(const UIColorPtr& color) {
    return color ? color->hexString() : "-";
}

// The view tree's own description, each line followed by the colours and image that it leaves out.
void describeLooks(const UIView& view, int depth, std::string& out) {
    // recursiveDescription() covers the whole subtree, but only its first line is kept, because
    // this function walks the children itself to add colours to each line. If there is no line
    // break, find() returns npos and substr() keeps the whole text.
    std::string line = view.recursiveDescription();
    line = line.substr(0, line.find('\n'));
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += line + " bg=" + colour(view.backgroundColor());
    // The casts give null for views of another kind, and they also match subclasses: the episode
    // buttons in the dumps print a title colour because they are UIButtons.
    if (auto label = dynamic_cast<const UILabel*>(&view)) {
        out += " fg=" + colour(label->textColor());
    }
    // A picture view without an image gets no image entry. The 112 x 63 thumbnails in the variety
    // dumps show this.
    if (auto picture = dynamic_cast<const UIImageView*>(&view); picture && picture->image()) {
        out += " image=\"" + picture->image()->name() + "\"";
    }
    if (auto button = dynamic_cast<const UIButton*>(&view)) {
        // The colour is printed even for a button without a title, so the wide header buttons have
        // a title entry as well.
        out += " title=" + colour(button->titleColorForState(UIControlStateNormal));
        if (auto image = button->backgroundImageForState(UIControlStateNormal)) {
            out += " back=\"" + image->name() + "\"";
        }
    }
    out += "\n";
    // Children are printed in subview order, back to front, and not by position on screen. A
    // change in the order in which views are added therefore changes the dump even when the
    // picture looks the same.
    for (const auto& subview : view.subviews()) {
        describeLooks(*subview, depth + 1, out);
    }
}

class PickerLooks : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        // With the manual clock, run-loop time moves when advance() is called, so a dump does not
        // depend on how fast the machine runs.
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 420));
        window->setHidden(false);
    }
    void TearDown() override {
        // The main run loop is shared by the whole process, so the clock has to be handed back or
        // later tests would wait for time that does not pass.
        RunLoop::main().setManualClock(false);
        EXPECT_TRUE(diagnostics.reports.empty()) << diagnostics.reports.front();
    }
    std::string looks() {
        // Layout first, so that the views exist and queue their work; then the queue, then the
        // clock for work that is due by time, and a last layout pass to place whatever these steps
        // changed.
        window->layoutIfNeeded();
        detail_test::drainMainQueue();
        RunLoop::main().advance(1);
        window->layoutIfNeeded();
        std::string out;
        // Starts at the window with depth 0, so the frames in the dump can be followed from the
        // window down; a frame is relative to the view one level up.
        describeLooks(*window, 0, out);
        return out;
    }

    detail_test::DiagnosticsRecorder diagnostics;
    std::shared_ptr<UIWindow> window;
};

TEST_F(PickerLooks, HalfsizeEpisodeView) {
    auto view = QVHalfsizeEpisoView::create(CGRectMake(0, 0, 375, 50));
    window->addSubview(view);
    // Grown from 50 to 420 points after being added. The dump shows the result: a 44-point title
    // bar and a table with the remaining 376.
    view->setFrame(CGRectMake(0, 0, 375, 420));
    auto album = detail_test::makeAlbum(64, 1);
    // Page 1 holds episodes 61 to 64, which gives one folded section, one open section and a
    // single short row to print.
    view->lastOpenPage = 1;
    view->setEpisoNumber(album->videoNum);
    view->detailsModel = album;
    view->reloadSections();
    // Last, because setEpisoNumber() clears the marks.
    view->setCurIndex(62);
    // The text must match exactly, down to the line break after the last view. Content height is 2
    // headers * 40 + 1 row * 50 = 130. Six buttons share the width with seven 1-point gaps: (375 -
    // 7) / 6 = 61.3333, so they start at 1, 63.3333 and so on. Episode 62 alone has the red title
    // and the triangle, and the two buttons past episode 64 are hidden.
    EXPECT_EQ(looks(), R"(UIWindow (0 0; 375 x 420) bg=-
  QVHalfsizeEpisoView (0 0; 375 x 420) bg=#111111E6
    UITableView (0 44; 375 x 376) offset=(0 -0) content=(375 x 130) bg=#FFFFFF
      QVDetailsTVEpisodeCell (0 80; 375 x 50) bg=#FFFFFF
        UIView (0 0; 375 x 50) bg=-
          UIButton (187 0; 1 x 50) hidden bg=- title=#FFFFFF
        QVHalfsizePlayEpisoButton (1 0; 61.3333 x 49) tag=61 text="61" bg=- title=#666666 back=""
          UILabel (23.1667 15.5; 15 x 18) text="61" bg=- fg=#666666
        QVHalfsizePlayEpisoButton (63.3333 0; 61.3333 x 49) tag=62 text="62" bg=- title=#C5242B back="正在播放三角"
          UILabel (23.1667 15.5; 15 x 18) text="62" bg=- fg=#C5242B
        QVHalfsizePlayEpisoButton (125.667 0; 61.3333 x 49) tag=63 text="63" bg=- title=#666666 back=""
          UILabel (23.1667 15.5; 15 x 18) text="63" bg=- fg=#666666
        QVHalfsizePlayEpisoButton (188 0; 61.3333 x 49) tag=64 text="64" bg=- title=#666666 back=""
          UILabel (23.1667 15.5; 15 x 18) text="64" bg=- fg=#666666
        QVHalfsizePlayEpisoButton (250.333 0; 61.3333 x 49) hidden bg=- title=#666666 back=""
        QVHalfsizePlayEpisoButton (312.667 0; 61.3333 x 49) hidden bg=- title=#666666 back=""
      QVDetailsEpisoSectionHeaderView (0 0; 375 x 40) bg=-
        UIView (0 0; 375 x 40) bg=#FFFFFF
          UIButton (0 0; 500 x 39) bg=#F3F3F3 title=#FFFFFF
          UILabel (10 11; 300 x 18) text="1-60" bg=- fg=#444444
          UIImageView (336 0; 39 x 39) text="12-1 半屏播放页_剧集下载展开icon" bg=- image="12-1 半屏播放页_剧集下载展开icon"
      QVDetailsEpisoSectionHeaderView (0 40; 375 x 40) bg=-
        UIView (0 0; 375 x 40) bg=#FFFFFF
          UIButton (0 0; 500 x 39) bg=#F3F3F3 title=#FFFFFF
          UILabel (10 11; 300 x 18) text="61-64" bg=- fg=#444444
          UIImageView (336 0; 39 x 39) text="12-1 半屏播放页_剧集下载收起icon" bg=- image="12-1 半屏播放页_剧集下载收起icon"
    QVDetailsEpisodeHeaderView (0 0; 375 x 44) bg=-
      UIView (0 0; 375 x 44) bg=#F3F3F3
        UIView (0 0; 375 x 44) bg=#FFFFFF
        UIButton (0 -0.25; 375 x 44.5) bg=- title=#666666 back="14-3 半屏播放剧集选集关闭"
          UILabel (353 22.25; 0 x 0) bg=- fg=#666666
        UILabel (10 13.5; 28 x 17) text="剧集" bg=- fg=#999999
        UIView (0 43.5; 375 x 0.5) bg=#F3F3F3
)");
}

TEST_F(PickerLooks, FullsizeEpisodePicker) {
    auto picker = QVFullsizePlayEpisoView::create(CGRectZero, UITableViewStyle::Plain);
    window->addSubview(picker);
    picker->setFrame(CGRectMake(0, 0, 375, 420));
    // The caller sets the row height for this picker. The cell takes all 64 points and its buttons
    // 63, so another value here changes the frames of the row in the dump.
    picker->rowHeight = 64;
    auto album = detail_test::makeAlbum(64, 1);
    // Count, current episode, page and album all go in before the rebuild, the order that the
    // full-screen tests use as well.
    picker->updateWithActualEpisoCount(album->videoNum);
    picker->setCurIndex(62);
    picker->lastOpenPage = 1;
    picker->detailsModel = album;
    picker->reloadSections();
    // This picker is itself the table, so cells and headers are its direct children and there is
    // no title bar. Content height is 2 * 40 + 64 = 144. Labels are centred in their buttons: (63
    // - 18) / 2 = 22.5 from the top.
    EXPECT_EQ(looks(), R"(UIWindow (0 0; 375 x 420) bg=-
  QVFullsizePlayEpisoView (0 0; 375 x 420) offset=(0 0) content=(375 x 144) bg=#111111E6
    QVFullsizePlayEpisodeCell (0 80; 375 x 64) bg=#00000000
      UIView (0 0; 375 x 64) bg=-
      QVFullsizePlayEpisoButton (1 0; 61.3333 x 63) tag=61 text="61" bg=- title=#FFFFFF back=""
        UILabel (23.1667 22.5; 15 x 18) text="61" bg=- fg=#FFFFFF
      QVFullsizePlayEpisoButton (63.3333 0; 61.3333 x 63) tag=62 text="62" bg=- title=#FF1E27 back="正在播放三角"
        UILabel (23.1667 22.5; 15 x 18) text="62" bg=- fg=#FF1E27
      QVFullsizePlayEpisoButton (125.667 0; 61.3333 x 63) tag=63 text="63" bg=- title=#FFFFFF back=""
        UILabel (23.1667 22.5; 15 x 18) text="63" bg=- fg=#FFFFFF
      QVFullsizePlayEpisoButton (188 0; 61.3333 x 63) tag=64 text="64" bg=- title=#FFFFFF back=""
        UILabel (23.1667 22.5; 15 x 18) text="64" bg=- fg=#FFFFFF
      QVFullsizePlayEpisoButton (250.333 0; 61.3333 x 63) hidden bg=- title=#FFFFFF back=""
      QVFullsizePlayEpisoButton (312.667 0; 61.3333 x 63) hidden bg=- title=#FFFFFF back=""
    QVFullsizeEpisoHeaderSectionView (0 0; 375 x 40) bg=-
      UIView (0 0; 375 x 40) bg=#00000000
      UIButton (0 0; 800 x 40) bg=#222222 title=#FFFFFF
      UILabel (10 11; 300 x 18) text="1-60" bg=- fg=#FFFFFF
      UIImageView (335 0; 40 x 40) text="14-1 全屏播放综艺选集展开icon" bg=- image="14-1 全屏播放综艺选集展开icon"
      UIView (0 39; 375 x 1) bg=#FFFFFF1A
    QVFullsizeEpisoHeaderSectionView (0 40; 375 x 40) bg=-
      UIView (0 0; 375 x 40) bg=#00000000
      UIButton (0 0; 800 x 40) bg=#222222 title=#FFFFFF
      UILabel (10 11; 300 x 18) text="61-64" bg=- fg=#FFFFFF
      UIImageView (335 0; 40 x 40) text="14-1 全屏播放综艺选集收起icon" bg=- image="14-1 全屏播放综艺选集收起icon"
      UIView (0 39; 375 x 1) bg=#FFFFFF1A
)");
}

TEST_F(PickerLooks, HalfsizeVarietyList) {
    auto list = QVDetailZongyiView::create(CGRectMake(0, 0, 375, 50));
    window->addSubview(list);
    list->setFrame(CGRectMake(0, 0, 375, 420));
    auto album = detail_test::makeAlbum(12, 4);
    // This list takes the videos and the page titles separately, not the album, so both have to
    // come from the same album for the sections to match their titles.
    list->videosModel = album->videos;
    list->titles = album->pageTitles;
    list->lastOpenPage = 1;
    // Counts from 0, unlike setCurIndex() in the episode pickers: 11 marks the twelfth entry, 第12集
    // in the dump.
    list->playingIndex = 11;
    list->reloadSections();
    // Twelve episodes fall into pages of ten here, so the open page holds two. Content height is 2
    // headers * 45 + 2 cells * 84 = 258. The cell at 174 is printed before the one at 90, which is
    // subview order. The odd character in the playing title is U+FFFC, the placeholder that
    // attributed text uses for an inline attachment, so the mark is part of the label's text here
    // and not a button background.
    EXPECT_EQ(looks(), R"(UIWindow (0 0; 375 x 420) bg=-
  QVDetailZongyiView (0 0; 375 x 420) bg=-
    UITableView (0 44; 375 x 376) offset=(0 0) content=(375 x 258) bg=#FFFFFF
      QVDetailZongyiCell (0 174; 375 x 84) bg=#FFFFFF
        UIView (0 0; 375 x 84) bg=#FFFFFF
          UIImageView (10 10; 112 x 63) bg=#CCCCCC
          UILabel (137 10; 227 x 63) text=" ￼ 第12集" bg=- fg=#C5242B
          UIView (0 83; 375 x 1) bg=#F3F3F3
      QVDetailZongyiCell (0 90; 375 x 84) bg=#FFFFFF
        UIView (0 0; 375 x 84) bg=#FFFFFF
          UIImageView (10 10; 112 x 63) bg=#CCCCCC
          UILabel (137 10; 227 x 63) text="第11集" bg=- fg=#444444
          UIView (0 83; 375 x 1) bg=#F3F3F3
      QVDetailZongyiHeaderView (0 0; 375 x 45) bg=-
        UIView (0 0; 375 x 45) bg=#FFFFFF
          UIButton (0 0; 500 x 44) bg=#F3F3F3 title=#FFFFFF
          UILabel (10 13.5; 300 x 18) text="1-10" bg=- fg=#444444
          UIImageView (331 0; 44 x 44) text="12-1 半屏播放页_剧集下载展开icon" bg=- image="12-1 半屏播放页_剧集下载展开icon"
      QVDetailZongyiHeaderView (0 45; 375 x 45) bg=-
        UIView (0 0; 375 x 45) bg=#FFFFFF
          UIButton (0 0; 500 x 44) bg=#F3F3F3 title=#FFFFFF
          UILabel (10 13.5; 300 x 18) text="11-12" bg=- fg=#444444
          UIImageView (331 0; 44 x 44) text="12-1 半屏播放页_剧集下载收起icon" bg=- image="12-1 半屏播放页_剧集下载收起icon"
    QVDetailsEpisodeHeaderView (0 0; 375 x 44) bg=-
      UIView (0 0; 375 x 44) bg=#F3F3F3
        UIView (0 0; 375 x 44) bg=#FFFFFF
        UIButton (0 -0.25; 375 x 44.5) bg=- title=#666666 back="14-3 半屏播放剧集选集关闭"
          UILabel (353 22.25; 0 x 0) bg=- fg=#666666
        UILabel (10 13.5; 28 x 17) text="剧集" bg=- fg=#999999
        UIView (0 43.5; 375 x 0.5) bg=#F3F3F3
)");
}

TEST_F(PickerLooks, FullsizeVarietyPicker) {
    auto picker = QVFullsizeZongyiView::create(CGRectZero);
    window->addSubview(picker);
    picker->setFrame(CGRectMake(0, 0, 375, 420));
    auto album = detail_test::makeAlbum(12, 4);
    picker->videosModel = album->videos;
    picker->titles = album->pageTitles;
    // Page 1 covers entries 10 and 11, so the playing entry set next lies in the open section and
    // its cell appears in the dump.
    picker->lastOpenPage = 1;
    picker->playingIndex = 11;
    picker->reloadSections();
    // Same album and page as the half-size list, with other measures: no title bar, so the table
    // starts at 0 and fills all 420 points, and headers are 44 high, which gives 2 * 44 + 2 * 84 =
    // 256. The first cell therefore starts at 88 and the playing one at 172. Title labels are 36
    // points high here against 63 there.
    EXPECT_EQ(looks(), R"(UIWindow (0 0; 375 x 420) bg=-
  QVFullsizeZongyiView (0 0; 375 x 420) bg=#000000E6
    UITableView (0 0; 375 x 420) offset=(0 0) content=(375 x 256) bg=#00000000
      QVFullsizeZongyiCell (0 172; 375 x 84) bg=#00000000
        UIView (0 0; 375 x 84) bg=#00000000
          UIImageView (10 10; 112 x 63) bg=#CCCCCC
          UILabel (137 10; 228 x 36) text=" ￼ 第12集" bg=- fg=#FF1E27
          UIView (0 83; 375 x 1) bg=#FFFFFF1A
      QVFullsizeZongyiCell (0 88; 375 x 84) bg=#00000000
        UIView (0 0; 375 x 84) bg=#00000000
          UIImageView (10 10; 112 x 63) bg=#CCCCCC
          UILabel (137 10; 228 x 36) text="第11集" bg=- fg=#FFFFFF
          UIView (0 83; 375 x 1) bg=#FFFFFF1A
      QVFullsizeZongyiHeaderView (0 0; 375 x 44) bg=-
        UIView (0 0; 375 x 44) bg=#00000000
        UIButton (0 0; 800 x 44) bg=#222222 title=#FFFFFF
        UILabel (10 13; 300 x 18) text="1-10" bg=- fg=#FFFFFF
        UIImageView (331 0; 44 x 44) text="14-1 全屏播放综艺选集展开icon" bg=- image="14-1 全屏播放综艺选集展开icon"
        UIView (0 43; 375 x 1) bg=#FFFFFF1A
      QVFullsizeZongyiHeaderView (0 44; 375 x 44) bg=-
        UIView (0 0; 375 x 44) bg=#00000000
        UIButton (0 0; 800 x 44) bg=#222222 title=#FFFFFF
        UILabel (10 13; 300 x 18) text="11-12" bg=- fg=#FFFFFF
        UIImageView (331 0; 44 x 44) text="14-1 全屏播放综艺选集收起icon" bg=- image="14-1 全屏播放综艺选集收起icon"
        UIView (0 43; 375 x 1) bg=#FFFFFF1A
)");
}

}  // namespace
