/*
 * Builds the comment input bar, the floor rows with their footer and the prompt views directly,
 * then checks their texts, frames and delegate calls. The views report a send, reply or resend to
 * one of two collecting delegates, and the tests read back what was collected. The row tests get
 * their data from commentWithFloors and configure a cell with its place in the table, the comment,
 * the floor to show and the number of rows. Frames are read after a layout pass. The recorder test
 * changes the Documents folder, the audio session and the main loop's clock, and undoes this in
 * its last lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Scenes/Comment/QVCommentContentCell.h"
#include "Scenes/Comment/QVCommentFooterView.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVEmptyCommentView.h"
#include "Scenes/Comment/QVPromptReplyView.h"
#include "Scenes/Comment/QVRecordOverlayView.h"
#include "Scenes/Comment/QVSpeechSoundView.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// Collects the texts the input bar hands over, in order, so a test can check the wording as well
// as how many sends got through.
class RecordingBarDelegate : public QVWriteCommentViewDelegate {
  public:
    void sendWrittenComment(const std::string& text) override { sent.push_back(text); }
    std::vector<std::string> sent;
};

// Keeps a reply as the index path the cell passed, whose row is the floor to answer and not the
// row on screen. A resend is kept as its section alone; the comment that comes with it is ignored.
class RecordingViewsDelegate : public QVCommentViewsDelegate {
  public:
    void replyCommentForCell(const NSIndexPath& indexPath) override { replies.push_back(indexPath); }
    void resendComment(const QVCommentPtr&, long section) override { resent.push_back(section); }
    std::vector<NSIndexPath> replies;
    std::vector<long> resent;
};

// A sent text stays in the bar until writtenCommentSettled brings the outcome: false keeps it for
// another try, true clears it. Between the send and that call the bar is waiting and drops further
// presses. This test focuses the text view, so its bar is built in a key window; the tests that
// only call sendText do without one.
TEST(CommentInputBar, KeepsItsTextUntilTheCommentIsAccepted) {
    auto window = std::make_shared<UIWindow>(CGRect{{0, 0}, {375, 667}});
    window->makeKeyAndVisible();
    auto bar = QVWriteCommentView::create(window);
    auto delegate = std::make_shared<RecordingBarDelegate>();
    bar->delegate = delegate;
    bar->setWrittenMode(true);
    // The send key, pressed while typing.
    auto pressSend = [&] {
        // Sending takes the focus away, so each press has to focus the text view again. A failing
        // ASSERT_TRUE returns from this lambda alone, and the test goes on after it.
        ASSERT_TRUE(bar->commentTextView->becomeFirstResponder());
        EXPECT_FALSE(bar->commentTextView->pressReturn()) << "the line break is not typed into the comment";
    };
    // Nothing at all, spaces, and a mix of line break, tab and space all count as blank. Both ways
    // of sending are tried on each: the direct call returns false, and the key press reaches no
    // delegate.
    for (const char* blank : {"", "   ", "\n\t "}) {
        bar->commentTextView->setText(blank);
        EXPECT_FALSE(bar->sendText());
        pressSend();
    }
    EXPECT_TRUE(delegate->sent.empty());

    bar->commentTextView->setText("说得好");
    pressSend();
    EXPECT_FALSE(bar->commentTextView->isFirstResponder()) << "sending closes the keyboard";
    // A second press while the first send waits sends nothing more.
    pressSend();
    ASSERT_EQ(delegate->sent, std::vector<std::string>{"说得好"});
    // A refusal ends the wait but leaves the text, so the next press sends the same words again
    // and the delegate then holds two equal entries.
    bar->writtenCommentSettled(false);
    EXPECT_EQ(bar->commentTextView->text(), "说得好");
    pressSend();
    EXPECT_EQ(delegate->sent, (std::vector<std::string>{"说得好", "说得好"}));
    bar->writtenCommentSettled(true);
    EXPECT_EQ(bar->commentTextView->text(), "");
    EXPECT_FALSE(bar->isAwaitingSend());
    bar->commentTextView->resignFirstResponder();
    window->setHidden(true);
}

// The limit counts characters as a reader sees them, not bytes or code points. Up to 999 pass
// whole; from 1000 on the first 997 are kept and three dots are added, which makes 1000 again.
TEST(CommentInputBar, ATextOfAThousandCharactersOrMoreIsCutTo997AndMarked) {
    auto repeat = [](const std::string& character, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) {
            out += character;
        }
        return out;
    };
    // Three emoji held together by two zero-width joiners: five code points and 18 bytes in UTF-8,
    // yet one character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // Two regional indicators make one flag, so 999 flags are 1998 code points and must still pass
    // uncut.
    const std::string flag = "\U0001F1E8\U0001F1F3";
    // A plain e followed by a combining accent. 1200 of them are 2400 code points, and the cut
    // after 997 must not part a letter from its accent.
    const std::string accented = "e\u0301";
    struct Case {
        std::string typed;
        std::string sent;
    };
    const Case cases[] = {
        {repeat("a", 999), repeat("a", 999)},
        {repeat("a", 1000), repeat("a", 997) + "..."},
        {repeat("好", 1500), repeat("好", 997) + "..."},
        // Each of these is one character however many code points make it.
        {repeat(family, 999), repeat(family, 999)},
        {repeat(family, 1000), repeat(family, 997) + "..."},
        {repeat(flag, 999), repeat(flag, 999)},
        {repeat(accented, 1200), repeat(accented, 997) + "..."},
    };
    for (const auto& c : cases) {
        // Each case needs a new bar, because a bar that has sent waits to be settled and would not
        // send the next text.
        auto bar = QVWriteCommentView::create();
        auto delegate = std::make_shared<RecordingBarDelegate>();
        bar->delegate = delegate;
        bar->setWrittenMode(true);
        bar->commentTextView->setText(c.typed);
        ASSERT_TRUE(bar->sendText());
        ASSERT_EQ(delegate->sent.size(), 1u);
        EXPECT_EQ(delegate->sent[0], c.sent) << c.typed.size() << " bytes typed";
        EXPECT_EQ(bar->commentTextView->text(), c.typed)
            << "the bar keeps what was typed until it is accepted";
    }
    auto bar = QVWriteCommentView::create();
    EXPECT_EQ(bar->placeholderLabel->text(), "我来说两句");
}

// The mode is kept in the standard user defaults under kCommentStateKey, and a new bar starts from
// it. The key is removed first to get the state of a fresh installation, and again at the end so
// that the choice made here does not leak into other tests.
TEST(CommentInputBar, AFreshInstallationStartsInVoiceModeAndTheChoiceIsKept) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(QVWriteCommentView::kCommentStateKey);
    auto first = QVWriteCommentView::create();
    EXPECT_FALSE(first->isWrittenMode());
    EXPECT_FALSE(first->audioButton->isHidden());
    EXPECT_TRUE(first->commentTextView->isHidden());
    first->selectButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(first->isWrittenMode());
    auto next = QVWriteCommentView::create();
    EXPECT_TRUE(next->isWrittenMode()) << "the next bar starts as the last one was left";
    // Switching back shows that the stored choice is overwritten in both directions and not just
    // set once.
    next->selectButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(QVWriteCommentView::create()->isWrittenMode());
    defaults->removeObjectForKey(QVWriteCommentView::kCommentStateKey);
}

// Holding the talk button asks for a recording, which fails here because its folder cannot be
// used. The bar must then show no sign of recording: no overlay, no selected button and
// isRecording false.
TEST(CommentInputBar, ARecorderThatCannotStartLeavesTheBarIdle) {
    auto documents = std::filesystem::path(Sandbox::documentsDirectory());
    auto aside = documents.parent_path() / "Documents-aside";
    // The folder is created first because rename throws when its source does not exist. Moving it
    // aside, and not deleting it, keeps its contents for the end of the test.
    std::filesystem::create_directories(documents);
    std::filesystem::rename(documents, aside);
    // A file where the folder belongs: the recording cannot be made.
    testing_support::writeFile(documents, "not a folder");
    // With the permission granted, the unusable folder is the reason left for the start to fail.
    AVAudioSession::sharedInstance().setRecordPermission(AVAudioSessionRecordPermission::Granted);
    RunLoop::main().setManualClock(true);
    auto root = std::make_shared<UIView>();
    root->setFrame({{0, 0}, {375, 667}});
    auto bar = QVWriteCommentView::create(root);
    bar->setWrittenMode(false);
    bar->setFrame({{0, 617}, {375, 50}});
    {
        // The injector lives in this block only, so it is gone before the clock and the audio
        // session are put back.
        UITouchInjector touches(root);
        // The injector is built on root, so the button's corner is converted to root's
        // coordinates; the touch lands 20 right of it and 10 below.
        auto button = bar->audioaButtonView->convertRectToView(bar->audioaButtonView->bounds(), root.get());
        touches.touchDown({button.origin.x + 20, button.origin.y + 10});
        UITouchInjector::wait(0.5);
        // Checked while the finger is still down, since an idle bar after touchUp would say
        // nothing about the failed start.
        EXPECT_FALSE(bar->isRecording());
        EXPECT_TRUE(bar->recordingView->isHidden());
        EXPECT_FALSE(bar->audioButton->isSelected());
        touches.touchUp();
    }
    RunLoop::main().setManualClock(false);
    AVAudioSession::sharedInstance().reset();
    // The plain file has to go first: a directory cannot be renamed onto a regular file.
    std::filesystem::remove(documents);
    std::filesystem::rename(aside, documents);
}

// Builds a comment with id 1 whose floors have ids from 100 and names and texts numbered from 1.
// With nine floors, index 8 has id 108, the name 用户9 and the text <i>第9楼</i>. The tags are there
// to show that a label displays the text as it stands.
QVCommentPtr commentWithFloors(int floors) {
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    comment->commentIdKey = 1;
    comment->textKey = "主楼";
    // The list is assigned before the loop because push_back goes through layersKey, and so a
    // comment with zero floors has an empty list and not an absent one.
    comment->layersKey = std::vector<QVCommentPtr>{};
    for (int i = 0; i < floors; ++i) {
        auto floor = std::make_shared<QVCommentContentRequest_Comments>();
        floor->commentIdKey = 100 + i;
        floor->nameKey = "用户" + std::to_string(i + 1);
        floor->textKey = "<i>第" + std::to_string(i + 1) + "楼</i>";
        comment->layersKey->push_back(floor);
    }
    return comment;
}

// Nine floors are folded into four rows: row 2 is the expander and row 3 stands for the last
// floor, index 8. Text and reply must follow the floor index, not the row number.
TEST(CommentFloorRows, FoldedLastRowShowsAndAnswersTheLastFloor) {
    auto list = std::make_shared<QVCommentList>();
    auto placeholder = std::make_shared<QVCommentContentRequest_Comments>();
    // Two empty comments fill indexes 0 and 1, so that the comment under test sits at index 2 and
    // matches section 2 of the index paths.
    list->commentContentArray = {placeholder, placeholder, commentWithFloors(9)};
    auto delegate = std::make_shared<RecordingViewsDelegate>();
    auto cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    cell->delegate = delegate;
    ASSERT_EQ(list->numberOfRows(2), 4);

    cell->configure(NSIndexPath(2, 3), list->commentContentArray[2], list->floorIndexForRow(2, 3), 4);
    EXPECT_EQ(cell->floorLabel->text(), "9楼");
    EXPECT_EQ(cell->commentLabel->text(), "<i>第9楼</i>");
    EXPECT_FALSE(cell->commentLabel->isHidden());
    // praiseButton is the row's reply control: its tap ends in replyCommentForCell.
    cell->praiseButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(delegate->replies.size(), 1u);
    EXPECT_EQ(delegate->replies[0].row(), 8);

    // The same cell is configured a second time, as in reuse, so the text shown for the last floor
    // has to give way to the expander.
    cell->configure(NSIndexPath(2, 2), list->commentContentArray[2], list->floorIndexForRow(2, 2), 4);
    EXPECT_FALSE(cell->openButton->isHidden());
    EXPECT_TRUE(cell->commentLabel->isHidden());
}

TEST(CommentFloorRows, TheRowsSmallTitlesStandWhereAndHowTheRowSetsThem) {
    auto comment = commentWithFloors(9);
    auto cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    cell->setFrame({{0, 0}, {375, 80}});
    cell->configure(NSIndexPath(2, 0), comment, 0, 4);
    cell->layoutIfNeeded();
    struct Case {
        const char* what;
        std::shared_ptr<UIButton> button;
        const char* colour;
    };
    for (const Case& c :
         {Case{"name", cell->userNameButton, "#C5242B"}, Case{"reply", cell->praiseButton, "#999999"},
          Case{"expander", cell->openButton, "#999999"}}) {
        EXPECT_EQ(c.button->titleLabel()->font()->pointSize(), 12) << c.what;
        EXPECT_EQ(c.button->titleColorForState(UIControlStateNormal)->hexString(), c.colour) << c.what;
    }
    EXPECT_EQ(cell->userNameButton->titleForState(UIControlStateNormal), "用户1");
    // The name starts 10 into its button, which starts 45 (plus the row's indent) into the row: at 55.
    auto name = cell->userNameButton->convertRectToView(cell->userNameButton->titleLabel()->frame(),
                                                        cell->contentView().get());
    // With four rows the first one is indented by (4 - 1) * 2.5 = 7.5, which puts the name at
    // 62.5.
    double indent = (4 - 1) * 2.5;
    EXPECT_DOUBLE_EQ(name.origin.x, indent + 55);
    EXPECT_EQ(cell->floorLabel->textAlignment, NSTextAlignment::Right);
    EXPECT_EQ(cell->floorLabel->font()->pointSize(), 12);
    // The arrow is set for both states, so that it stays the same while the button is pressed.
    for (unsigned state : {UIControlStateNormal, UIControlStateHighlighted}) {
        auto arrow = cell->openButton->imageForState(state);
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->name(), "15-9 半屏-评论展开箭头");
    }
}

// The reused cell is first an expander, configured without a floor index, and then a text row. A
// height left over from the expander would show as a difference from the fresh cell, since both
// end up with floor index 2 of nine rows.
TEST(CommentFloorRows, ARowReusedFromTheExpanderTakesItsTextsHeight) {
    auto comment = commentWithFloors(9);
    auto fresh = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    fresh->configure(NSIndexPath(2, 2), comment, 2, 9);
    auto reused = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    reused->configure(NSIndexPath(2, 2), comment, std::nullopt, 4);
    reused->configure(NSIndexPath(2, 2), comment, 2, 9);
    // The height of 0 asks for the lowest height that the content's constraints allow at a width
    // of 375.
    auto fits = [](const std::shared_ptr<QVCommentContentCell>& cell) {
        return cell->contentView()->systemLayoutSizeFittingSize({375, 0}, UILayoutPriorityRequired).height;
    };
    // Without this bound, two cells that were both too low would still agree in the next check.
    EXPECT_GT(fits(fresh), 35);
    EXPECT_DOUBLE_EQ(fits(reused), fits(fresh));
}

// One comment's section as the player's table shows it: a row per floor, measured from its constraints, and
// the comment's own text as the footer.
class OneCommentTable : public UITableViewDataSource, public UITableViewDelegate {
  public:
    explicit OneCommentTable(QVCommentPtr comment) : comment_(std::move(comment)) {}
    long numberOfRowsInSection(UITableView&, long) override {
        return static_cast<long>(comment_->layersKey->size());
    }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        // The queue gives nothing until a cell can be reused, so one is created then. The
        // unchecked cast holds because this table registers no other kind of cell under the
        // identifier.
        auto cell = std::static_pointer_cast<QVCommentContentCell>(
            table.dequeueReusableCellWithIdentifier(QVCommentContentCell::kReuseIdentifier));
        if (!cell) {
            cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
        }
        // Nothing is folded here, so the row number is also the floor index.
        cell->configure(path, comment_, path.row(), numberOfRowsInSection(table, 0));
        return cell;
    }
    UIViewPtr viewForFooterInSection(UITableView&, long) override {
        auto footer = QVCommentFooterView::create(QVCommentFooterView::kReuseIdentifier);
        footer->setCommentModel(comment_);
        return footer;
    }
    std::optional<double> heightForFooterInSection(UITableView& table, long) override {
        // The footer's text is measured at the table's width less 55, which is 320 for the table
        // of 375 used below.
        return QVCommentFooterView::heightForComment(*comment_, table.bounds().size.width - 55);
    }

  private:
    QVCommentPtr comment_;
};

// Floors 0, 2 and 3 are voice comments and floor 1 stays text, so both kinds of row are measured
// in one table. Each bubble must lie within its row and within the row's frames, and the last one
// must also end above the footer.
TEST(CommentFloorRows, AVoiceFloorsBubbleLiesInsideItsRowAndItsFramesAndTheLastAboveTheFooter) {
    auto comment = commentWithFloors(4);
    for (long voice : {0, 2, 3}) {
        (*comment->layersKey)[voice]->typeKey = 1;
        (*comment->layersKey)[voice]->soundSecondKey = 18;
    }
    auto window = std::make_shared<UIWindow>(CGRect{{0, 0}, {375, 667}});
    auto table = std::make_shared<UITableView>(CGRect{{0, 0}, {375, 667}});
    auto host = std::make_shared<OneCommentTable>(comment);
    // Each row is measured from its constraints, so a bubble that did not take part in them
    // vertically would stick out of its row.
    table->rowHeight = UITableViewAutomaticDimension;
    table->setDataSource(host);
    table->setDelegate(host);
    window->addSubview(table);
    table->layoutIfNeeded();
    for (long row : {0, 2, 3}) {
        SCOPED_TRACE(row);
        auto cell =
            std::static_pointer_cast<QVCommentContentCell>(table->cellForRowAtIndexPath(NSIndexPath(0, row)));
        ASSERT_TRUE(cell);
        cell->layoutIfNeeded();
        ASSERT_FALSE(cell->soundView->isHidden());
        // The bubble, the frames and the row rectangle come from different views, so all are
        // compared in the table's coordinates.
        auto bubble = cell->soundView->playButton->convertRectToView(cell->soundView->playButton->bounds(),
                                                                     table.get());
        auto rowRect = table->rectForRowAtIndexPath(NSIndexPath(0, row));
        EXPECT_GE(CGRectGetMinY(bubble), CGRectGetMinY(rowRect));
        EXPECT_LE(CGRectGetMaxY(bubble), CGRectGetMaxY(rowRect));
        // Above the line that closes the row's innermost frame.
        auto frames = cell->floorView->convertRectToView(cell->floorView->bounds(), table.get());
        EXPECT_LE(CGRectGetMaxY(bubble), CGRectGetMaxY(frames) - 0.5);
        EXPECT_DOUBLE_EQ(bubble.size.height, QVSpeechSoundView::kBubbleHeight);
        if (row == 3) {
            EXPECT_LE(CGRectGetMaxY(bubble), CGRectGetMinY(table->rectForFooterInSection(0)));
        }
    }
    window->setHidden(true);
}

// A UIButton puts its image left of the title by default, so the expander has to arrange the two
// itself. The arrow may touch the end of the text but not overlap it, and must end inside the
// button.
TEST(CommentFloorRows, TheExpandersArrowStandsRightOfItsText) {
    auto cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    cell->setFrame({{0, 0}, {375, 35}});
    cell->configure(NSIndexPath(2, 2), commentWithFloors(9), std::nullopt, 4);
    cell->layoutIfNeeded();
    auto& button = cell->openButton;
    button->layoutIfNeeded();
    ASSERT_FALSE(button->isHidden());
    auto arrow = button->imageView()->frame();
    auto text = button->titleLabel()->frame();
    // An image view without an image could pass the position checks with no width, so the width is
    // checked first.
    ASSERT_GT(arrow.size.width, 0);
    EXPECT_GE(CGRectGetMinX(arrow), CGRectGetMaxX(text)) << "the arrow leaves \"楼层\" uncovered";
    EXPECT_LE(CGRectGetMaxX(arrow), button->bounds().size.width);
}

// stateKey decides what the mark does: with 1 a tap reports nothing, with 2 it asks the delegate
// to send again. Row and footer share one delegate here, and each reports its own section, 4 from
// the cell's index path and 5 from the footer's field.
TEST(CommentFloorRows, NotSentMarkSendsAgainOnlyAFailedComment) {
    auto comment = commentWithFloors(1);
    auto delegate = std::make_shared<RecordingViewsDelegate>();
    auto cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    cell->delegate = delegate;
    comment->stateKey = 1;
    cell->configure(NSIndexPath(4, 0), comment, 0, 1);
    cell->commentSubmittedReport();
    EXPECT_TRUE(delegate->resent.empty());
    comment->stateKey = 2;
    // The cell is configured again after the state has changed, as a reload of the table would do.
    cell->configure(NSIndexPath(4, 0), comment, 0, 1);
    EXPECT_FALSE(cell->examineImageView->isHidden());
    cell->commentSubmittedReport();
    EXPECT_EQ(delegate->resent, std::vector<long>{4});

    auto footer = QVCommentFooterView::create(QVCommentFooterView::kReuseIdentifier);
    footer->delegate = delegate;
    // Unlike the cell, the footer is given no index path, so its section has to be set before a
    // resend can name it.
    footer->section = 5;
    auto alone = std::make_shared<QVCommentContentRequest_Comments>();
    alone->typeKey = 0;
    alone->textKey = "<b>原样</b>";
    alone->layersKey = std::vector<QVCommentPtr>{};
    alone->stateKey = 2;
    footer->setCommentModel(alone);
    EXPECT_EQ(footer->commentLabel->text(), "<b>原样</b>");
    footer->commentSubmittedReport();
    EXPECT_EQ(delegate->resent, (std::vector<long>{4, 5}));
}

// The prompt lies over a button and must keep the tap for itself: it leaves the window, and the
// button's count stays at 0.
TEST(CommentPromptViews, TheReplyPromptNamesTheUserAndAnyTapOnItTakesItAway) {
    auto window = std::make_shared<UIWindow>(CGRect{{0, 0}, {375, 667}});
    window->makeKeyAndVisible();
    auto covered = UIButton::buttonWithType(UIButtonType::Custom);
    covered->setFrame({{0, 0}, {375, 600}});
    int coveredTaps = 0;
    covered->addAction([&](UIControl&) { ++coveredTaps; }, UIControlEventTouchUpInside);
    window->addSubview(covered);
    auto prompt = QVPromptReplyView::create({{0, 0}, {375, 623}}, "abc");
    EXPECT_EQ(prompt->totalLabel->text(), "按住对 @abc 进行语音回复");
    // The text strip takes the lowest 30 points of the prompt: 623 - 30 = 593.
    EXPECT_EQ(prompt->totalLabel->frame(), (CGRect{{0, 593}, {375, 30}}));
    prompt->setTotalString("小明");
    EXPECT_EQ(prompt->totalLabel->text(), "按住对 @小明 进行语音回复");
    // Added after the button, so it lies on top of it and is hit first.
    window->addSubview(prompt);
    EXPECT_EQ(window->viewWithTag(QVPromptReplyView::kTag), prompt);
    // Far from its text strip, on the button it covers.
    UITouchInjector::tapAt(window, {100, 100});
    EXPECT_EQ(prompt->superview(), nullptr);
    EXPECT_EQ(coveredTaps, 0);
    // The prompt is put back to show that hiddenTotalView, called directly, removes it just as the
    // tap did.
    window->addSubview(prompt);
    prompt->hiddenTotalView();
    EXPECT_EQ(prompt->superview(), nullptr);
    window->setHidden(true);
}

TEST(CommentPromptViews, AnEmptyCommentAreaIsHeadedLatestOverAHairline) {
    auto empty = QVEmptyCommentView::create();
    empty->setFrame({{0, 0}, {375, QVEmptyCommentView::kHeight}});
    empty->layoutIfNeeded();
    EXPECT_EQ(empty->categoryView->categoryLabel->text(), "最新评论");
    EXPECT_EQ(empty->categoryView->frame(), (CGRect{{0, 0}, {375, 55}}));
    EXPECT_EQ(empty->lineView->frame(), (CGRect{{0, 55}, {375, 0.1}}));
    // Header 55, hairline 0.1 and a gap of 35 make 90.1. The comparison is exact, so the value is
    // left as a sum; a rounded literal could differ in its last bit.
    EXPECT_EQ(empty->promptLabel->frame().origin.y, 55 + 0.1 + 35);
    EXPECT_TRUE(empty->promptLabel->text().empty());
    EXPECT_EQ(empty->categoryView->topView->frame(), (CGRect{{0, 0}, {375, 10}}));
}

}  // namespace
