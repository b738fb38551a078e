#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserSession.h"
#include "App/QVShellRegistry.h"
#include "Scenes/Comment/QVCommentTipSecondView.h"
#include "Scenes/Comment/QVRecordOverlayView.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "platform/avfoundation/AVAudioRecorder.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// What the bar told its host, in order.
class BarHostLog : public QVWriteCommentViewDelegate {
  public:
    void sendVoiceComment(const QVAudioInfo& info) override {
        calls.push_back("send");
        sentSeconds.push_back(info.duration);
    }
    void recordVoiceComments() override { calls.push_back("record"); }
    void cancelCommentReply() override { calls.push_back("cancel"); }
    void endCommentReply() override { calls.push_back("end"); }
    void loginRefreshComments() override { calls.push_back("login"); }
    void jumpToAppSetting() override { calls.push_back("settings"); }

    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    std::vector<std::string> calls;
    std::vector<double> sentSeconds;
};

// 8 kHz mono 16-bit PCM: `toneSeconds` of a loud 400 Hz tone.
std::string barToneWav(double toneSeconds) {
    const int rate = 8000;
    std::string samples;
    for (int i = 0; i < static_cast<int>(toneSeconds * rate); ++i) {
        auto value = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 400 * i / rate));
        samples.push_back(static_cast<char>(value & 0xff));
        samples.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        }
        return out;
    };
    auto size = static_cast<std::uint32_t>(samples.size());
    return "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(size, 4) + samples;
}

// A screen in a navigation controller in a shown window, with the bar at the bottom of the screen's view.
class CommentBar : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().setManualClock(true);
        AVAudioSession::sharedInstance().setRecordPermission(AVAudioSessionRecordPermission::Granted);
        QVUserSession::storeText(R"({"token":"t","userId":7,"userNme":"我"})");
        window = std::make_shared<UIWindow>(CGRect{{0, 0}, {375, 667}});
        screen = std::make_shared<UIViewController>();
        window->setRootViewController(UINavigationController::create(screen));
        window->makeKeyAndVisible();
        makeBar();
    }
    void TearDown() override {
        bar.reset();
        window->setHidden(true);
        window.reset();
        QVUserSession::clear();
        QVShellRegistry::shared().initialLoginScreen = nullptr;
        QVShellRegistry::shared().onLoginFinished = nullptr;
        AVAudioRecorder::reset();
        AVAudioSession::sharedInstance().reset();
        RunLoop::main().setManualClock(false);
    }

    void makeBar() {
        bar = QVWriteCommentView::create(screen->view());
        bar->delegate = host;
        bar->setWrittenMode(false);
        window->layoutIfNeeded();
    }
    // The centre of a subview of the bar, in window points.
    CGPoint centreOf(const std::shared_ptr<UIView>& view) const {
        auto frame = view->convertRectToView(view->bounds(), window.get());
        return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }
    // The voice button's top edge, in window points.
    double voiceTop() const {
        return bar->audioaButtonView->convertRectToView(bar->audioaButtonView->bounds(), window.get())
            .origin.y;
    }
    std::shared_ptr<UIView> shown(const std::shared_ptr<UIView>& overlay) const {
        return overlay && !overlay->isHidden() ? overlay : nullptr;
    }
    // Lets posted work (the recorder's report) run.
    static void settle() { UITouchInjector::wait(0.05); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
    std::shared_ptr<QVWriteCommentView> bar;
    std::shared_ptr<BarHostLog> host = std::make_shared<BarHostLog>();
};

TEST_F(CommentBar, LoggedOutEveryTouchOnTheBarOpensTheLoginScreen) {
    QVUserSession::clear();
    bar->removeFromSuperview();
    auto login = std::make_shared<UIViewController>();
    std::function<void(bool)> finished;
    QVShellRegistry::shared().initialLoginScreen = [login] { return login; };
    QVShellRegistry::shared().onLoginFinished = [&finished](const std::shared_ptr<UIViewController>&,
                                                            std::function<void(bool)> handler) {
        finished = std::move(handler);
    };
    struct Case {
        const char* name;
        bool written;
        std::function<std::shared_ptr<UIView>(QVWriteCommentView&)> target;
    };
    const std::vector<Case> cases = {
        {"mode button", false,
         [](QVWriteCommentView& b) -> std::shared_ptr<UIView> { return b.selectButton; }},
        {"voice button", false,
         [](QVWriteCommentView& b) -> std::shared_ptr<UIView> { return b.audioaButtonView; }},
        {"text view", true,
         [](QVWriteCommentView& b) -> std::shared_ptr<UIView> { return b.commentTextView; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeBar();
        bar->setWrittenMode(c.written);
        EXPECT_FALSE(bar->writeButton->isHidden());
        EXPECT_EQ(bar->audioButton->titleForState(UIControlStateNormal), "登录后 发语音评论");
        auto navigation = screen->navigationController();
        {
            UITouchInjector touches(window);
            EXPECT_EQ(touches.touchDown(centreOf(c.target(*bar))), bar->writeButton);
            auto presented =
                std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
            ASSERT_TRUE(presented);
            EXPECT_EQ(presented->topViewController(), login);
            UITouchInjector::wait(0.5);
            touches.touchUp();
        }
        // What lies under the cover did not react.
        EXPECT_EQ(bar->isWrittenMode(), c.written);
        EXPECT_FALSE(bar->isRecording());
        EXPECT_FALSE(bar->commentTextView->isFirstResponder());
        EXPECT_EQ(host->count("record"), 0);
        navigation->dismissViewControllerAnimated(false);
        bar->removeFromSuperview();
    }

    ASSERT_TRUE(finished);
    finished(false);
    EXPECT_EQ(host->count("login"), 0);
    finished(true);
    EXPECT_EQ(host->count("login"), 1);
}

TEST_F(CommentBar, LoginAndLogoutTakeAndPutBackTheCover) {
    EXPECT_TRUE(bar->writeButton->isHidden());
    EXPECT_TRUE(bar->selectButton->isUserInteractionEnabled());
    EXPECT_EQ(bar->audioButton->titleForState(UIControlStateNormal), "按住 发语音评论");

    NotificationCenter::defaultCenter().postNotificationName(QVLogoutNotification);
    EXPECT_FALSE(bar->writeButton->isHidden());
    EXPECT_FALSE(bar->selectButton->isUserInteractionEnabled());
    EXPECT_EQ(bar->audioButton->titleForState(UIControlStateNormal), "登录后 发语音评论");

    NotificationCenter::defaultCenter().postNotificationName(QVLoginNotification);
    EXPECT_TRUE(bar->writeButton->isHidden());
    EXPECT_EQ(bar->audioButton->titleForState(UIControlStateNormal), "按住 发语音评论");
    // Logged in, the touch reaches the mode button.
    EXPECT_TRUE(UITouchInjector::tapAt(window, centreOf(bar->selectButton)) == bar->selectButton);
    EXPECT_TRUE(bar->isWrittenMode());
}

TEST_F(CommentBar, HoldingRecordsWithTheLevelMeterAndReleasingSends) {
    auto wav = std::filesystem::path(Sandbox::temporaryDirectory()) / "bar-tone.wav";
    testing_support::writeFile(wav, barToneWav(1.0));
    AVAudioRecorder::setInputFile(wav.string());
    UITouchInjector touches(window);
    touches.touchDown(centreOf(bar->audioaButtonView));
    UITouchInjector::wait(0.05);
    // Shorter than the hold that starts a recording: nothing yet.
    EXPECT_FALSE(bar->isRecording());
    UITouchInjector::wait(0.5);
    ASSERT_TRUE(bar->isRecording());
    EXPECT_TRUE(shown(bar->recordingView));
    EXPECT_TRUE(bar->audioButton->isSelected());
    EXPECT_EQ(bar->audioButton->titleForState(UIControlStateSelected), "松开 结束");
    // The loud tone lights all seven bars; the silence after it none.
    EXPECT_EQ(bar->recordingView->level(), 7);
    for (long tag = 100; tag <= 106; ++tag) {
        EXPECT_FALSE(bar->recordingView->viewWithTag(tag)->isHidden()) << tag;
    }
    UITouchInjector::wait(1.0);
    EXPECT_LE(bar->recordingView->level(), 0);
    EXPECT_TRUE(bar->recordingView->viewWithTag(100)->isHidden());
    touches.touchUp();
    settle();
    EXPECT_FALSE(shown(bar->recordingView));
    EXPECT_FALSE(bar->audioButton->isSelected());
    EXPECT_EQ(host->calls, (std::vector<std::string>{"record", "end", "send"}));
    ASSERT_EQ(host->sentSeconds.size(), 1u);
    EXPECT_NEAR(host->sentSeconds[0], 1.45, 0.11);
}

TEST_F(CommentBar, SlidingUpPastTheLineDiscardsAndSlidingBackKeeps) {
    struct Case {
        const char* name;
        std::vector<double> abovePath;  // points above the button's top edge, one move each
        bool sent;
        bool discardShownLast;
    };
    const std::vector<Case> cases = {
        {"lifted 60 pt above", {20, 60}, false, true},
        {"exactly on the line", {50}, false, true},
        {"just below the line", {49}, true, false},
        {"up and back down", {60, 10}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->calls.clear();
        UITouchInjector touches(window);
        auto start = centreOf(bar->audioaButtonView);
        touches.touchDown(start);
        UITouchInjector::wait(0.3);
        ASSERT_TRUE(bar->isRecording());
        for (double above : c.abovePath) {
            touches.touchMove({start.x, voiceTop() - above});
            UITouchInjector::wait(0.3);
        }
        EXPECT_EQ(static_cast<bool>(shown(bar->discardingView)), c.discardShownLast);
        EXPECT_EQ(static_cast<bool>(shown(bar->recordingView)), !c.discardShownLast);
        EXPECT_EQ(bar->isDiscarding(), c.discardShownLast);
        touches.touchUp();
        settle();
        EXPECT_EQ(host->count("send"), c.sent ? 1 : 0);
        EXPECT_EQ(host->count("end"), 1);
        // Every move inside the zone ends a pending reply.
        bool passedLine =
            std::any_of(c.abovePath.begin(), c.abovePath.end(), [](double above) { return above >= 50; });
        EXPECT_EQ(host->count("cancel") > 0, passedLine);
        EXPECT_FALSE(shown(bar->discardingView));
        EXPECT_FALSE(shown(bar->recordingView));
        EXPECT_FALSE(bar->isDiscarding());
    }
}

TEST_F(CommentBar, ATooShortRecordingIsRefusedWithANotice) {
    UITouchInjector touches(window);
    touches.touchDown(centreOf(bar->audioaButtonView));
    UITouchInjector::wait(0.5);
    ASSERT_TRUE(bar->isRecording());
    touches.touchUp();
    settle();
    EXPECT_EQ(host->count("send"), 0);
    EXPECT_TRUE(shown(bar->recordTimeShortView));
    EXPECT_EQ(bar->recordTimeShortView->promptLabel->text(), "说话时间太短");
    EXPECT_EQ(host->count("cancel"), 0);
    UITouchInjector::wait(1.5);
    EXPECT_FALSE(shown(bar->recordTimeShortView));
    EXPECT_EQ(host->count("cancel"), 1);
    EXPECT_EQ(host->count("send"), 0);

    // A little longer than half a second is long enough.
    touches.touchDown(centreOf(bar->audioaButtonView));
    UITouchInjector::wait(0.7);
    touches.touchUp();
    settle();
    EXPECT_FALSE(shown(bar->recordTimeShortView));
    ASSERT_EQ(host->count("send"), 1);
    EXPECT_NEAR(host->sentSeconds[0], 0.6, 0.06);
}

TEST_F(CommentBar, NearTheLimitACountdownRunsAndTheLimitSendsWithoutARelease) {
    struct Case {
        const char* name;
        bool inDiscardZone;
    };
    for (const auto& c : {Case{"finger on the button", false}, Case{"finger in the discard zone", true}}) {
        SCOPED_TRACE(c.name);
        host->calls.clear();
        UITouchInjector touches(window);
        auto start = centreOf(bar->audioaButtonView);
        touches.touchDown(start);
        UITouchInjector::wait(0.1 + 289.9 - 0.5);
        EXPECT_FALSE(shown(bar->tipCommentView));
        UITouchInjector::wait(1.0);
        ASSERT_TRUE(shown(bar->tipCommentView));
        EXPECT_FALSE(shown(bar->recordingView));
        EXPECT_EQ(bar->tipCommentView->promptLabel->text(), "10");
        UITouchInjector::wait(3.0);
        EXPECT_EQ(bar->tipCommentView->promptLabel->text(), "7");
        if (c.inDiscardZone) {
            touches.touchMove({start.x, voiceTop() - 80});
            EXPECT_FALSE(shown(bar->tipCommentView));
            EXPECT_TRUE(shown(bar->discardingView));
        }
        UITouchInjector::wait(7.0);
        settle();
        EXPECT_FALSE(bar->isRecording());
        EXPECT_FALSE(shown(bar->tipCommentView));
        EXPECT_FALSE(shown(bar->discardingView));
        EXPECT_FALSE(bar->audioButton->isSelected());
        EXPECT_EQ(host->count("send"), c.inDiscardZone ? 0 : 1);
        EXPECT_EQ(host->count("end"), 0);
        // Moves after the limit change nothing; the release only ends the press.
        touches.touchMove({start.x, voiceTop() - 5});
        EXPECT_FALSE(shown(bar->recordingView));
        touches.touchUp();
        settle();
        EXPECT_EQ(host->count("end"), 1);
        EXPECT_EQ(host->count("send"), c.inDiscardZone ? 0 : 1);
        if (!c.inDiscardZone) {
            EXPECT_NEAR(host->sentSeconds.back(), 300, 0.2);
        }
    }
}

TEST_F(CommentBar, WithoutMicrophoneAccessAPressAsksForTheSettingsOnce) {
    for (auto permission :
         {AVAudioSessionRecordPermission::Denied, AVAudioSessionRecordPermission::Undetermined}) {
        host->calls.clear();
        AVAudioSession::sharedInstance().setRecordPermission(permission);
        for (int press = 1; press <= 2; ++press) {
            UITouchInjector touches(window);
            auto start = centreOf(bar->audioaButtonView);
            touches.touchDown(start);
            UITouchInjector::wait(0.3);
            for (double above : {10.0, 70.0, 20.0}) {
                touches.touchMove({start.x, voiceTop() - above});
                UITouchInjector::wait(0.2);
            }
            touches.touchUp();
            settle();
            EXPECT_EQ(host->count("settings"), press);
        }
        EXPECT_FALSE(bar->isRecording());
        EXPECT_EQ(host->count("record"), 0);
        EXPECT_EQ(host->count("send"), 0);
    }
}

TEST_F(CommentBar, TheKeyboardLiftsTheBarAndATapBesideItClosesTheKeyboardAndTheReply) {
    UIKeyboard::shared().reset();
    std::optional<double> keyboardHeight;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        UIKeyboardWillShowNotification, nullptr, [&](const Notification& note) {
            keyboardHeight =
                UIKeyboard::rectFromUserInfo(note.userInfo(), UIKeyboardFrameEndUserInfoKey)->size.height;
        });
    auto root = screen->view();
    double bottom = root->bounds().size.height;
    bar->setWrittenMode(true);
    bar->setPlaceholder("@评论人");
    bar->commentTextView->becomeFirstResponder();
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(keyboardHeight);
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(bar->keyboardHight, -*keyboardHeight);
    EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, bottom - *keyboardHeight);
    ASSERT_EQ(bar->translucenceView->superview(), root);
    const auto& views = root->subviews();
    auto cover = std::find(views.begin(), views.end(), bar->translucenceView);
    EXPECT_EQ(std::next(cover), std::find(views.begin(), views.end(), bar)) << "just below the bar";

    UITouchInjector::tapAt(window, {180, 150});
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
    EXPECT_EQ(host->count("cancel"), 1);
    EXPECT_EQ(bar->placeholderLabel->text(), "我来说两句");
    EXPECT_FALSE(bar->translucenceView->superview());
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(bar->keyboardHight, 0);
    EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, bottom);
}

TEST_F(CommentBar, TheBarGrowsWithItsTextUpTo116AndGoesBackTo50WhenTheEditEnds) {
    bar->setWrittenMode(true);
    ASSERT_TRUE(bar->commentTextView->becomeFirstResponder());
    bar->commentTextView->typeText("说");
    window->layoutIfNeeded();
    EXPECT_NEAR(bar->frame().size.height, 50, 3) << "one line";
    double previous = bar->frame().size.height;
    bool grew = false;
    for (int i = 0; i < 40; ++i) {
        bar->commentTextView->typeText("这一集的配乐");
        window->layoutIfNeeded();
        EXPECT_GE(bar->frame().size.height, previous);
        grew = grew || bar->frame().size.height > previous;
        previous = bar->frame().size.height;
    }
    EXPECT_TRUE(grew);
    EXPECT_DOUBLE_EQ(bar->frame().size.height, 116) << "many lines stop at the tallest";
    double bottom = screen->view()->bounds().size.height + bar->keyboardHight;
    EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, bottom) << "it grows upwards";
    auto typed = bar->commentTextView->text();
    bar->commentTextView->resignFirstResponder();
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(bar->frame().size.height, 50);
    EXPECT_EQ(bar->commentTextView->text(), typed);
}

TEST_F(CommentBar, TheReplyStateChangesTheLookAloneAndTheModeSwitchGoesThroughIt) {
    // Each mode image gets a size of its own, so the button's images can be told apart.
    struct ModeImages {
        ModeImages() {
            for (const auto& [name, side] : images) {
                testing_support::writeFile(folder / (std::string(name) + ".png"),
                                           testing_support::pngPicture(side, side));
            }
        }
        ~ModeImages() {
            for (const auto& [name, side] : images) {
                std::filesystem::remove(folder / (std::string(name) + ".png"));
            }
        }
        std::filesystem::path folder = Bundle::mainBundle()->resourcePath();
        std::vector<std::pair<const char*, int>> images = {
            {QVWriteCommentView::kVoiceModeImage, 21},
            {QVWriteCommentView::kVoiceModePressedImage, 22},
            {QVWriteCommentView::kTextModeImage, 23},
            {QVWriteCommentView::kTextModeSelectedImage, 24},
        };
    } modeImages;
    makeBar();
    auto side = [&](unsigned state) {
        auto image = bar->selectButton->imageForState(state);
        return image ? image->size().width : 0.0;
    };
    EXPECT_EQ(side(UIControlStateNormal), 21) << "a voice-mode bar";
    EXPECT_EQ(side(UIControlStateHighlighted), 22);
    EXPECT_EQ(side(UIControlStateSelected), 24);

    struct Case {
        bool voice;
        double normalImage;
    };
    for (const auto& c : {Case{false, 23}, Case{true, 21}, Case{false, 23}}) {
        bar->setReplyState(c.voice);
        EXPECT_EQ(bar->audioButton->isHidden(), !c.voice) << c.voice;
        EXPECT_EQ(bar->audioaButtonView->isHidden(), !c.voice) << c.voice;
        EXPECT_EQ(side(UIControlStateNormal), c.normalImage) << c.voice;
        EXPECT_EQ(side(UIControlStateSelected), 24) << c.voice;
        EXPECT_FALSE(bar->selectButton->isSelected()) << "the look alone changes";
        EXPECT_FALSE(QVWriteCommentView::getChooseState()) << "the remembered mode stays";
    }

    bar->selectButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(bar->isWrittenMode());
    EXPECT_TRUE(bar->audioButton->isHidden());
    EXPECT_EQ(side(UIControlStateNormal), 23);
    EXPECT_TRUE(QVWriteCommentView::getChooseState());
    EXPECT_TRUE(bar->commentTextView->isFirstResponder()) << "text mode brings the keyboard up";
    bar->selectButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(bar->audioButton->isHidden());
    EXPECT_EQ(side(UIControlStateNormal), 21);
    EXPECT_FALSE(QVWriteCommentView::getChooseState());
    EXPECT_FALSE(bar->commentTextView->isFirstResponder()) << "voice mode sends the keyboard away";
}

TEST_F(CommentBar, TheChosenModeIsSavedAtOnceAndStartsTheNextBar) {
    auto defaults = UserDefaults::standardUserDefaults();
    for (bool written : {true, false}) {
        QVWriteCommentView::setChooseState(written);
        EXPECT_EQ(QVWriteCommentView::getChooseState(), written);
        EXPECT_EQ(defaults->boolForKey(QVWriteCommentView::kCommentStateKey), written);
        auto next = QVWriteCommentView::create();
        EXPECT_EQ(next->isWrittenMode(), written);
        EXPECT_EQ(next->audioButton->isHidden(), written);
    }
    QVWriteCommentView::setChooseState(true);
    EXPECT_TRUE(UserDefaults(defaults->path()).boolForKey(QVWriteCommentView::kCommentStateKey))
        << "on disk, for the next start of the app";
    defaults->removeObjectForKey(QVWriteCommentView::kCommentStateKey);
}

TEST_F(CommentBar, TheInputHeightMovesTheBarAtOnceAndOnlyTheSetterKeepsIt) {
    auto root = screen->view();
    double bottom = root->bounds().size.height;
    bar->changeInputHeight(-200);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bar->frame()), bottom - 200) << "laid out without waiting";
    EXPECT_DOUBLE_EQ(bar->keyboardHight, 0);
    bar->setKeyboardHight(-120);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bar->frame()), bottom - 120);
    EXPECT_DOUBLE_EQ(bar->keyboardHight, -120);
    bar->changeInputHeight(0);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bar->frame()), bottom);
    EXPECT_DOUBLE_EQ(bar->keyboardHight, -120);
}

TEST_F(CommentBar, TypingPastTheTallestBarScrollsTheCaretBackIntoView) {
    bar->setWrittenMode(true);
    ASSERT_TRUE(bar->commentTextView->becomeFirstResponder());
    auto field = bar->commentTextView;
    auto caretBelowView = [&] {
        double visibleBottom = field->contentOffset().y + field->bounds().size.height -
                               field->contentInset().top - field->contentInset().bottom;
        return CGRectGetMaxY(field->caretRect()) - visibleBottom;
    };
    bool scrolled = false;
    for (int i = 0; i < 60; ++i) {
        field->typeText("这一集的配乐");
        window->layoutIfNeeded();
        EXPECT_LE(caretBelowView(), 0) << "after " << i + 1 << " pieces the caret is out of view";
        scrolled = scrolled || field->contentOffset().y > 0;
    }
    EXPECT_DOUBLE_EQ(bar->frame().size.height, 116);
    ASSERT_TRUE(scrolled) << "the text outgrew the field";
    EXPECT_GT(field->contentSize().height, field->bounds().size.height);
    // Each line that starts below the field scrolls it 7 pt past the caret's bottom.
    EXPECT_NEAR(caretBelowView(), -7, 1e-9);
}

TEST(CommentRecordingOverlays, LevelLightsTheBarsBelowIt) {
    UIView root;
    root.setFrame({{0, 0}, {375, 667}});
    auto overlay = QVRecordingView::create(root);
    EXPECT_EQ(overlay->frame(), (CGRect{{122.5, 268.5}, {130, 130}}));
    struct Case {
        int level;
        int lit;
    };
    for (auto c : {Case{-3, 0}, Case{0, 0}, Case{3, 3}, Case{7, 7}, Case{9, 7}}) {
        overlay->setLevel(c.level);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(overlay->viewWithTag(100 + i)->isHidden(), i >= c.lit) << c.level << " bar " << i;
        }
    }
}

TEST(CommentRecordingOverlays, IconsSitWhereTheirSizesPutThem) {
    auto folder = std::filesystem::path(Bundle::mainBundle()->resourcePath());
    for (const char* icon : {"13-10 半屏语音提示语音评论icon", "13-10 半屏语音提示语音取消icon"}) {
        testing_support::writeFile(folder / (std::string(icon) + ".png"),
                                   testing_support::pngPicture(60, 60));
    }
    UIView root;
    root.setFrame({{0, 0}, {320, 480}});
    auto discarding = QVDiscardingView::create(root);
    auto recording = QVRecordingView::create(root);
    for (const char* icon : {"13-10 半屏语音提示语音评论icon", "13-10 半屏语音提示语音取消icon"}) {
        std::filesystem::remove(folder / (std::string(icon) + ".png"));
    }
    EXPECT_EQ(discarding->promptImageView->frame(), (CGRect{{35, 33}, {60, 60}}));
    EXPECT_EQ(discarding->promptLabel->text(), "手指松开，放弃录音");
    EXPECT_EQ(recording->indicatorViewArray.front()->frame(), (CGRect{{100, 83}, {10, 2}}));
    EXPECT_EQ(recording->indicatorViewArray.back()->frame(), (CGRect{{100, 41}, {22, 2}}));
    EXPECT_EQ(recording->promptLabel->frame(), (CGRect{{0, 95}, {130, 12}}));
}

}  // namespace
