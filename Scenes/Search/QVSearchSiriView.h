#pragma once
// Voice search: the overlay that covers the search page while the speech recogniser listens (a tap stops
// or restarts it, its bottom bar returns to typing, "取消" leaves the page), the waveform that follows the
// microphone level and owns the recogniser, and the voice menu bar. The first word heard is shown as being
// recognised for 2 seconds, then handed to the search page, which searches it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/IFlySpeech.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class AVAudioRecorder;
class Error;
class Timer;

class QVSiriWaveformView : public UIView, public IFlyRecognizerViewDelegate {
  public:
    using Handler =
        std::function<void(const std::optional<std::string>& word, const std::shared_ptr<Error>& error)>;

    // The speech application id the recogniser is set up with.
    static constexpr const char* kSpeechAppId = "5a1c3e07";

    explicit QVSiriWaveformView(const CGRect& frame = CGRectZero);
    std::string className() const override { return "QVSiriWaveformView"; }

    long numberOfWaves = 5;
    float primaryWaveLineWidth = 3.0f;
    float secondaryWaveLineWidth = 1.0f;
    float idleAmplitude = 0.5f;
    float frequency = 1.0f;
    float amplitude = 0.0f;
    float density = 5.0f;
    float phaseShift = -0.15f;
    const std::vector<std::string> colorArray{"F8B9C9", "E5144C", "1B99EC", "28D655", "BB4905"};
    float phase = 0;
    std::shared_ptr<CADisplayLink> displayLink;
    Handler handlerBlock;

    // Built on first use; the recorder stays absent when it cannot be made.
    std::shared_ptr<AVAudioRecorder> recorder();
    std::shared_ptr<IFlyRecognizerView> iflyRecognizerView();

    void startListioning();
    void stopListioning();
    void updateMeters();
    // The points of wave i, left to right, as drawn now.
    std::vector<CGPoint> wavePoints(long wave) const;
    void drawRect(const CGRect& rect) override;

    void onResult(const std::optional<nlohmann::json>& results, bool isLast) override;
    void onError(const std::shared_ptr<Error>& error) override;

  private:
    std::shared_ptr<AVAudioRecorder> recorder_;
    bool recorderTried_ = false;
    std::shared_ptr<IFlyRecognizerView> recognizer_;
};

class QVSearchSiriView : public UIView {
  public:
    enum class SiriState { Begining = 0, Listening = 1, Ended = 2 };

    static std::shared_ptr<QVSearchSiriView> create(const CGRect& frame);
    explicit QVSearchSiriView(const CGRect& frame);
    std::string className() const override { return "QVSearchSiriView"; }

    UIImageViewPtr topImageView;
    UIImageViewPtr bottomImageView;
    UILabelPtr recognizedLabel;
    UILabelPtr promptLabel;
    UILabelPtr promptLabel2;
    // The "正在识别中.." spinner shown while a word is handed on.
    UIViewPtr loadView;
    UILabelPtr loadingLabel;
    UIViewPtr lineView;
    UIButtonPtr searchBtn;
    std::shared_ptr<QVSiriWaveformView> siriView;
    UIViewPtr menuView;
    std::shared_ptr<Timer> timer;
    UIButtonPtr cancelBtn;
    std::optional<SiriState> state;
    std::optional<std::string> recognizedText;

    static void show();
    // Stops the overlay, takes it away and hands its text to the search page.
    static void hide();

    void start();
    void stop();
    void tapAction();
    void timerAction();
    void hideSelf();
    void showSearchMainView();

  private:
    void build();
    void heard(const std::optional<std::string>& word, const std::shared_ptr<Error>& error);
};

// The bar with a keyboard button and a close button that the overlay can hold.
class QVSearchSiriMenuView : public UIView {
  public:
    static std::shared_ptr<QVSearchSiriMenuView> create(const CGRect& frame = CGRectZero);
    explicit QVSearchSiriMenuView(const CGRect& frame);
    std::string className() const override { return "QVSearchSiriMenuView"; }

    UIButtonPtr keyboardButton;
    UIButtonPtr closeButton;

    void keyboardAction();
    void closeAction();
    bool pointInside(const CGPoint& point) const override;

  private:
    void build();
};

// The one overlay of the process, made by the first voice search that finds a search page.
std::shared_ptr<QVSearchSiriView>& currentSiriView();

// Records "FromVoice" as the last search entry, covers the page on screen with the overlay and listens.
void showVoiceSearch();
