#pragma once
// The comment input bar under the play page: a written mode (text view and "发送") and a voice mode (hold
// "按住 说话" to record). A written text stays in the bar until its host says the comment was accepted,
// so a failed send loses nothing; text of nothing but white space is never handed on, and one send waits
// for its answer before the next. While recording, level bars (tags 100 to 106) show the voice's power.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Comment/QVAudioInfo.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"

class QVAudioRecorder;
class Timer;

class QVWriteCommentViewDelegate {
  public:
    virtual ~QVWriteCommentViewDelegate() = default;
    virtual void sendWrittenComment(const std::string& text) { (void)text; }
    virtual void sendVoiceComment(const QVAudioInfo& info) { (void)info; }
    virtual void recordVoiceComments() {}
    virtual void cancelCommentReply() {}
    virtual void endCommentReply() {}
    virtual void jumpToAppSetting() {}
};

class QVWriteCommentView : public UIView {
  public:
    static constexpr const char* kCommentStateKey = "comment state";
    static constexpr long kFirstLevelBarTag = 100;
    static constexpr int kLevelBars = 7;
    // A recording shorter than this is dropped with a hint.
    static constexpr double kShortestRecording = 1.0;

    static std::shared_ptr<QVWriteCommentView> create();
    std::string className() const override { return "QVWriteCommentView"; }

    std::shared_ptr<UIButton> selectButton;
    std::shared_ptr<UITextView> commentTextView;
    std::shared_ptr<UILabel> placeholderLabel;
    std::shared_ptr<UIButton> sendButton;
    std::shared_ptr<UIButton> recordButton;
    std::shared_ptr<UIView> levelView;
    std::string placeholder = "写评论…";
    std::weak_ptr<QVWriteCommentViewDelegate> delegate;

    bool isWrittenMode() const { return selectButton->isSelected(); }
    void setWrittenMode(bool written);
    void setPlaceholder(const std::string& text);
    // Hands the text on; false when there is nothing to send or a send still waits for its answer.
    bool sendText();
    // The host's answer to the text handed on: accepted empties the bar, anything else keeps the text.
    void writtenCommentSettled(bool accepted);
    bool isAwaitingSend() const { return awaitingSend_; }

    void startRecording();
    void stopRecording();
    bool isRecording() const { return recorder_ != nullptr; }
    // Bars shown for a power level (0 to 8) of the recorder.
    static int barsForLevel(int level);

  private:
    void setupUI();
    void showLevel(int level);

    bool awaitingSend_ = false;
    std::shared_ptr<QVAudioRecorder> recorder_;
    std::shared_ptr<Timer> levelTimer_;
};
