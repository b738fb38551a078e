#pragma once
// The comment input bar under the play page: a written mode (text view and "发送") and a voice mode (hold
// the voice button to record). A written text stays in the bar until its host says the comment was
// accepted, so a failed send loses nothing; text of nothing but white space is never handed on, and one
// send waits for its answer before the next. While nobody is logged in a clear cover lies over the whole
// bar and any touch on it opens the login screen. A held voice button records, with overlays over the root
// view: the level meter, "let go to discard" once the finger is 50 pt above the button, a countdown in the
// last 10 s of the 300-second limit (which ends and sends the recording), and "too short" under 0.5 s.
//
// Without a root view at creation, the view the bar is first added to becomes its root view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Scenes/Comment/QVAudioInfo.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"

class Error;
class MASConstraint;
class QVAudioRecorder;
class QVCommentTipSecondView;
class QVDiscardingView;
class QVRecordTimeShortView;
class QVRecordingView;
class Timer;
class UIGestureRecognizer;
class UILongPressGestureRecognizer;

class QVWriteCommentViewDelegate {
  public:
    virtual ~QVWriteCommentViewDelegate() = default;
    virtual void sendWrittenComment(const std::string& text) { (void)text; }
    // A recording of at least half a second that ended outside the discard zone.
    virtual void sendVoiceComment(const QVAudioInfo& info) { (void)info; }
    virtual void recordVoiceComments() {}
    // On every move inside the discard zone, and 1.5 s after a too-short recording.
    virtual void cancelCommentReply() {}
    // The finger left the voice button.
    virtual void endCommentReply() {}
    // The login screen opened from the bar's cover reports a login.
    virtual void loginRefreshComments() {}
    // A press began without microphone access (once per press).
    virtual void jumpToAppSetting() {}
};

class QVWriteCommentView : public UIView, public UITextViewDelegate {
  public:
    static constexpr const char* kCommentStateKey = "comment state";
    static constexpr double kBarHeight = 50;
    // The field's tallest; the bar is 16 pt taller.
    static constexpr double kMostFieldHeight = 100;
    static constexpr const char* kHoldTitle = "按住 发语音评论";
    static constexpr const char* kLoginFirstTitle = "登录后 发语音评论";
    static constexpr const char* kReleaseTitle = "松开 结束";
    static constexpr double kMinimumPressDuration = 0.1;
    // The finger this far above the voice button's top edge (or further) drops the recording.
    static constexpr double kDiscardLine = -50;
    static constexpr double kLimitSeconds = 300;
    static constexpr double kCountdownSeconds = 290;
    // A recording shorter than this is refused with the too-short overlay, shown this long.
    static constexpr double kShortestRecording = 0.5;
    static constexpr double kTooShortShownSeconds = 1.5;
    static constexpr double kLevelInterval = 0.1;

    static std::shared_ptr<QVWriteCommentView> create(const std::shared_ptr<UIView>& rootView = nullptr);
    ~QVWriteCommentView() override;
    std::string className() const override { return "QVWriteCommentView"; }

    std::shared_ptr<UIButton> selectButton;
    std::shared_ptr<UITextView> commentTextView;
    std::shared_ptr<UILabel> placeholderLabel;
    // The voice button shows the state only; the view over it takes the hold.
    std::shared_ptr<UIButton> audioButton;
    std::shared_ptr<UIView> audioaButtonView;
    std::shared_ptr<UILongPressGestureRecognizer> gestureRecognizer;
    // The cover shown while logged out.
    std::shared_ptr<UIButton> writeButton;
    // Laid over the root view below the bar while the keyboard is up; a tap on it closes the keyboard.
    std::shared_ptr<UIView> translucenceView;
    // The bar's offset from the root view's bottom: minus the keyboard's height while it is up.
    double keyboardHight = 0;
    std::weak_ptr<UIView> rootView;
    std::shared_ptr<QVRecordingView> recordingView;
    std::shared_ptr<QVDiscardingView> discardingView;
    std::shared_ptr<QVRecordTimeShortView> recordTimeShortView;
    std::shared_ptr<QVCommentTipSecondView> tipCommentView;
    std::shared_ptr<QVAudioRecorder> audioRecorder;
    static constexpr const char* kDefaultPlaceholder = "我来说两句";
    std::string placeholder = kDefaultPlaceholder;
    std::weak_ptr<QVWriteCommentViewDelegate> delegate;

    static constexpr const char* kVoiceModeImage = "8-5 语音评论录音键盘";
    static constexpr const char* kVoiceModePressedImage = "8-5 语音评论录音键盘点击态";
    static constexpr const char* kTextModeImage = "7-4 半屏文字评论输入框切换语音点击态";
    static constexpr const char* kTextModeSelectedImage = "7-4 半屏文字评论输入框切换语音";

    bool isWrittenMode() const { return selectButton->isSelected(); }
    // The mode switch: the look, the mode button's selection and the remembered choice together.
    void setWrittenMode(bool written);
    // The mode button's tap: the other mode, with the keyboard up for text and away for voice.
    void switchingVoiceTextComments();
    // The look alone: true shows the voice button and the mode button's voice image, false hides the
    // voice button and shows the text images. Neither the selection nor the remembered choice changes.
    void setReplyState(bool voice);
    // The remembered mode ("comment state"), true for written comments, saved at once.
    static void setChooseState(bool written);
    static bool getChooseState();
    // Moves the bar's bottom this far from the root view's bottom and lays out at once.
    void changeInputHeight(double offset);
    // The same, keeping the offset in keyboardHight.
    void setKeyboardHight(double offset);
    void setPlaceholder(const std::string& text);
    // Hands the text on, cut to 997 characters and "..." from 1000 characters on; false when there is
    // nothing to send or a send still waits for its answer.
    bool sendText();
    // The host's answer to the text handed on: accepted empties the bar, anything else keeps the text.
    void writtenCommentSettled(bool accepted);
    bool isAwaitingSend() const { return awaitingSend_; }

    bool isLoggedIn() const { return loggedIn_; }
    // Opens the login screen over the screen that shows the bar; a login redraws the comments.
    void writeComment();
    bool isRecording() const;
    // The finger is in the discard zone: a recording that ends now is dropped.
    bool isDiscarding() const { return deleteBool_; }

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    // The send key hands the text on (and is not typed into it).
    bool textViewShouldChangeTextInRange(UITextView& textView, NSRange range,
                                         const std::string& text) override;
    // The bar follows the text's height, and the field scrolls the caret back into view when typing
    // took it below the field's lower edge.
    void textViewDidChange(UITextView& textView) override;
    // Ending the edit brings the bar back to one line; the text stays.
    void textViewDidEndEditing(UITextView& textView) override;

    void keyboardWillShow(const nlohmann::json& userInfo);
    void keyboardDidHide();
    // A tap beside the bar while typing: the keyboard goes, and so does a reply being written.
    void gestureCommentHide();

  private:
    void setupUI();
    void buildOverlays(const std::shared_ptr<UIView>& root);
    void setLoggedIn(bool loggedIn);
    void observeLongPressEvent(UIGestureRecognizer& recognizer);
    void beginRecording();
    void fingerMoved(double y);
    void endPress();
    void showPowerLevel();
    void recordingTip();
    void recordingLongSend();
    void recordingFinished(const std::optional<QVAudioInfo>& info);
    void hideRecordingOverlays();
    void stopTimers();

    void setBarHeight(double height);

    std::shared_ptr<MASConstraint> bottomConstraint_;
    std::shared_ptr<MASConstraint> heightConstraint_;
    bool awaitingSend_ = false;
    bool loggedIn_ = false;
    bool deleteBool_ = false;
    bool longBool_ = false;
    bool trigerTipTimer_ = false;
    bool checkMicrophoneState_ = false;
    std::shared_ptr<Timer> timer_;
    std::shared_ptr<Timer> longTimer_;
    std::shared_ptr<Timer> longTipTimer_;
    std::shared_ptr<Timer> tooShortTimer_;
};
