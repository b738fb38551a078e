/*
 * Runs voice search as an overlay on the search page. Starting the overlay starts its waveform
 * view, which drives two separate things: a recorder used just for its sound level, and a speech
 * recognizer that delivers the word. The word comes back through a handler block, is shown as
 * being recognised for a moment, and is then handed to the page as the overlay is taken off. One
 * overlay serves the whole process, so starting must reset what the last session left, and
 * stopping must leave it ready to start again. A small menu view offers the ways out.
 */
#include "Scenes/Search/QVSearchSiriView.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "App/View/UIImage+QV.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/avfoundation/AVAudioRecorder.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr const char* kSiriSettingsURL = "app-settings:";
// How long the recognised word shows as being recognised before the page searches it.
constexpr double kSiriHandOverSeconds = 2.0;

// Matches these exact spellings, so "nULL" passes as a word, while a recognised word that is
// exactly "null" is skipped by onResult.
bool isNullWord(const std::string& key) {
    return key == "null" || key == "NULL" || key == "Null" || key == "(null)";
}

// Presents UI, so it must run on the main queue. Without a key window or a root controller there
// is nothing to present on and it returns silently.
void showMicrophoneAlert() {
    auto window = UIWindow::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) {
        return;
    }
    auto alert = UIAlertController::alertControllerWithTitle("您的麦克风尚未打开，进入系统设置打开", "",
                                                             UIAlertControllerStyle::Alert);
    alert->addAction(std::make_shared<UIAlertAction>("取消", UIAlertActionStyle::Cancel, nullptr));
    alert->addAction(std::make_shared<UIAlertAction>("打开", UIAlertActionStyle::Default, [](UIAlertAction&) {
        UIApplication::sharedApplication().openURL(kSiriSettingsURL);
    }));
    root->presentViewController(alert, true);
}

// Serves both the overlay and the menu. Each view owns its buttons, so the callback holds the view
// weakly; a strong capture would keep view and button alive through each other.
template <typename Target>
void addSiriTarget(const UIButtonPtr& button, const std::shared_ptr<Target>& target, void (Target::*action)(),
                   const char* name) {
    std::weak_ptr<Target> weak = target;
    button->addTarget(
        weak,
        [weak, action](UIControl&) {
            if (auto self = weak.lock()) {
                ((*self).*action)();
            }
        },
        UIControlEventTouchUpInside, name);
}

}  // namespace

// Returns a reference to the one owning slot, so showVoiceSearch can fill it by assignment. Hiding
// does not empty it: the overlay is kept and shown again next time.
std::shared_ptr<QVSearchSiriView>& currentSiriView() {
    static std::shared_ptr<QVSearchSiriView> overlay;
    return overlay;
}

QVSiriWaveformView::QVSiriWaveformView(const CGRect& frame) : UIView(frame) {}

std::shared_ptr<AVAudioRecorder> QVSiriWaveformView::recorder() {
    // The flag is set before the attempt, so creation is tried once per view. After a failure each
    // later call returns null without trying again, and startListioning then returns at once.
    if (!recorderTried_) {
        recorderTried_ = true;
        std::shared_ptr<Error> error;
        // Apple Lossless ('alac'), two channels, the lowest quality: the file is thrown away.
        recorder_ = AVAudioRecorder::recorderWithURL("/dev/null",
                                                     {{AVSampleRateKey, 44100.0},
                                                      {AVFormatIDKey, 1634492771.0},
                                                      {AVNumberOfChannelsKey, 2.0},
                                                      {AVEncoderAudioQualityKey, 0.0}},
                                                     &error);
        if (!recorder_) {
            std::cout << "create recorder failed: " << (error ? error->description() : std::string())
                      << std::endl;
        }
    }
    return recorder_;
}

std::shared_ptr<IFlyRecognizerView> QVSiriWaveformView::iflyRecognizerView() {
    if (!recognizer_) {
        // The speech library has to be given its app id before a recognizer is made. Both happen
        // on first use and the recognizer is then kept for later sessions.
        IFlySpeechUtility::createUtility(IFlySpeechConstant::APPID() + "=" + kSpeechAppId);
        recognizer_ = IFlyRecognizerView::make(bounds().size.width / 2, bounds().size.height / 2);
        // The library's own panel stays out of sight; the waveform and the overlay's labels show
        // the progress instead.
        recognizer_->hidden = true;
        // The value comes first and the key second: "3000" is the value stored under "vad_bos".
        recognizer_->setParameter("iat", IFlySpeechConstant::IFLY_DOMAIN());
        recognizer_->setParameter("3000", "vad_bos");
        recognizer_->setParameter("0", "asr_ptt");
        recognizer_->setParameter("16000", "sample_rate");
        recognizer_->setParameter("plain", IFlySpeechConstant::RESULT_TYPE());
        recognizer_->setParameter(std::nullopt, IFlySpeechConstant::ASR_AUDIO_PATH());
    }
    return recognizer_;
}

// Starts the recorder, the drawing clock and the recognizer, in that order. Without a recorder it
// returns before the others, so the recognizer does not start either. A refused audio category is
// merely logged and the start goes on.
void QVSiriWaveformView::startListioning() {
    auto meter = recorder();
    if (!meter) {
        return;
    }
    if (!AVAudioSession::sharedInstance().setCategory(AVAudioSessionCategoryPlayAndRecord)) {
        std::cout << "Error setting category: " << AVAudioSessionCategoryPlayAndRecord << std::endl;
    }
    meter->prepareToRecord();
    meter->meteringEnabled = true;
    meter->record();
    // The run loop keeps a display link alive until it is invalidated. Starting twice without this
    // would leave two links running, and the wave would move at double speed.
    if (displayLink) {
        displayLink->invalidate();
    }
    std::weak_ptr<QVSiriWaveformView> weak = std::static_pointer_cast<QVSiriWaveformView>(shared_from_this());
    displayLink = CADisplayLink::displayLinkWithTarget(weak, [weak](CADisplayLink&) {
        if (auto self = weak.lock()) {
            self->updateMeters();
        }
    });
    displayLink->addToRunLoop(RunLoop::main());
    auto recognizer = iflyRecognizerView();
    recognizer->start();
    // stopListioning takes the delegate away, so it has to be set again at each start.
    recognizer->setDelegate(std::static_pointer_cast<QVSiriWaveformView>(shared_from_this()));
}

// Tests the stored members, not the creating getters, so stopping before a start builds nothing.
// It may be called repeatedly.
void QVSiriWaveformView::stopListioning() {
    if (recognizer_) {
        // The delegate goes first so that cancelling cannot report back here and set off the
        // handler in the middle of a stop.
        recognizer_->setDelegate({});
        recognizer_->cancel();
    }
    if (recorder_) {
        recorder_->stop();
    }
    if (displayLink) {
        displayLink->invalidate();
        displayLink.reset();
    }
    // With amplitude 0 each point of the wave falls on half the height, so the next drawing shows
    // a flat line.
    phase = 0;
    amplitude = 0;
    setNeedsDisplay();
}

void QVSiriWaveformView::updateMeters() {
    if (!recorder_) {
        return;
    }
    // The recorder refreshes its readings only on this call; without it the average power below
    // would be stale.
    recorder_->updateMeters();
    // Turns decibels into a linear level: 0 dB gives 1 and -20 dB gives 0.1. With 0.2 added the
    // amplitudes are 1.2 and 0.3, and idleAmplitude is the floor, so the line keeps moving in
    // silence.
    float level = std::pow(10.0f, recorder_->averagePowerForChannel(0) / 20.0f);
    // Advances by a fixed step per frame, so the wave's speed follows the display's refresh rate.
    phase += phaseShift;
    amplitude = std::max(level + 0.2f, idleAmplitude);
    setNeedsDisplay();
}

// Returns the points of one curve. The first wave swings with the full amplitude and later ones
// less: with five waves the factors are 1, 0.7, 0.4, 0.1 and -0.2, the negative one drawing its
// curve upside down.
std::vector<CGPoint> QVSiriWaveformView::wavePoints(long wave) const {
    std::vector<CGPoint> points;
    double height = bounds().size.height;
    double width = bounds().size.width;
    double halfHeight = height / 2;
    double mid = width / 2;
    double progress = 1.0 - static_cast<double>(wave) / static_cast<double>(numberOfWaves);
    double normed = amplitude * (1.5 * progress - 0.5);
    // With a step of zero or less, x would never reach the end of the loop below.
    if (width + density <= 0 || density <= 0) {
        return points;
    }
    // Goes up to one step past the width so the curve reaches the right edge: width 320 and step 5
    // give x from 0 to 320.
    for (double x = 0; x < width + density; x += density) {
        // A parabola pins the curve to the middle line at both edges and lets it swing fully at
        // the centre. For width 320, x = 80 gives 1 - 0.5 * 0.5 = 0.75. A zero width has no centre
        // to divide by and gets 0.
        double scaling = mid > 0 ? 1 - std::pow((x - mid) / mid, 2) : 0;
        float angle = static_cast<float>(phase + frequency * (x / width) * 2 * M_PI);
        points.push_back({x, halfHeight + normed * halfHeight * scaling * std::sin(angle)});
    }
    return points;
}

void QVSiriWaveformView::drawRect(const CGRect& rect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setFillColor(backgroundColor() ? *backgroundColor() : *UIColor::clearColor());
    // Painting the background first wipes the previous frame's curves.
    context->fillRect(rect);
    for (long wave = 0; wave < numberOfWaves && wave < static_cast<long>(colorArray.size()); ++wave) {
        double progress = 1.0 - static_cast<double>(wave) / static_cast<double>(numberOfWaves);
        // Later waves are fainter without vanishing: progress 1 gives alpha 1, and progress 0.2
        // gives about 0.47.
        double alpha = std::min(1.0, progress / 3 * 2 + 1.0 / 3);
        context->setStrokeColor(
            *UIColor::colorWithHexString(colorArray[static_cast<std::size_t>(wave)], alpha));
        context->setLineWidth(wave == 0 ? primaryWaveLineWidth : secondaryWaveLineWidth);
        auto points = wavePoints(wave);
        // Counting from 1 pairs each point with the one before it and draws nothing for an empty
        // list.
        for (std::size_t i = 1; i < points.size(); ++i) {
            context->strokeLine(points[i - 1], points[i]);
        }
    }
}

// The recognised words are the keys of the first object in the array and their values are ignored:
// an object with the key "abc" passes "abc" on. Results of another shape are dropped and listening
// continues.
void QVSiriWaveformView::onResult(const std::optional<nlohmann::json>& results, bool) {
    if (!results || !results->is_array() || results->empty() || !results->front().is_object()) {
        return;
    }
    // The first usable key ends listening: the handler's stop clears itself and the delegate.
    for (const auto& [key, value] : results->front().items()) {
        (void)value;
        if (isNullWord(key)) {
            continue;
        }
        if (handlerBlock) {
            // Calls a copy because the handler ends in stop, which clears handlerBlock; calling
            // the member itself would destroy the function while it is still running.
            auto handler = handlerBlock;
            handler(key, nullptr);
        }
    }
}

// Every recognizer failure is passed on as the same fixed error without a word. The overlay's
// heard then just stops, leaving the prompt to tap again.
void QVSiriWaveformView::onError(const std::shared_ptr<Error>&) {
    if (handlerBlock) {
        auto handler = handlerBlock;
        handler(std::nullopt, Error::make("com.pvue", 500));
    }
}

std::shared_ptr<QVSearchSiriView> QVSearchSiriView::create(const CGRect& frame) {
    auto view = std::make_shared<QVSearchSiriView>(frame);
    view->build();
    return view;
}

QVSearchSiriView::QVSearchSiriView(const CGRect& frame) : UIView(frame) {}

// Each view is added before it is constrained, since a constraint needs both views in one
// hierarchy. Order matters between siblings too: promptLabel2 hangs below promptLabel, and
// lineView rests on searchBtn.
void QVSearchSiriView::build() {
    auto self = std::static_pointer_cast<QVSearchSiriView>(shared_from_this());
    setBackgroundColor(UIColor::whiteColor());
    topImageView = std::make_shared<UIImageView>();
    addSubview(topImageView);
    mas_makeConstraints(topImageView, [&](MASConstraintMaker& make) {
        make.top().left().right().equalTo(self);
        make.height().equalTo(166.0);
    });
    bottomImageView = std::make_shared<UIImageView>();
    addSubview(bottomImageView);
    mas_makeConstraints(bottomImageView, [&](MASConstraintMaker& make) {
        make.bottom().left().right().equalTo(self);
        make.height().equalTo(166.0);
    });
    cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    cancelBtn->setTitle("取消", UIControlStateNormal);
    cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    cancelBtn->setTitleColor(UIColor::colorWithHexString("999999"), UIControlStateNormal);
    addSiriTarget(cancelBtn, self, &QVSearchSiriView::hideSelf, "hideSelf");
    addSubview(cancelBtn);
    mas_makeConstraints(cancelBtn, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self)).offset(26);
        make.right().equalTo(mas_right(self));
        make.width().equalTo(50.0);
    });
    recognizedLabel = std::make_shared<UILabel>();
    recognizedLabel->setText("您可以说：芈月传");
    recognizedLabel->setBackgroundColor(UIColor::whiteColor());
    recognizedLabel->setFont(UIFont::systemFontOfSize(25));
    recognizedLabel->setTextColor(UIColor::colorWithHexString("666666"));
    recognizedLabel->textAlignment = NSTextAlignment::Right;
    addSubview(recognizedLabel);
    mas_makeConstraints(recognizedLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self)).offset(90);
        make.left().equalTo(mas_left(self)).offset(20);
        make.right().equalTo(mas_right(self)).offset(-20);
    });
    promptLabel = std::make_shared<UILabel>();
    promptLabel->setFont(UIFont::systemFontOfSize(16));
    promptLabel->setTextColor(UIColor::colorWithHexString("999999"));
    promptLabel->textAlignment = NSTextAlignment::Center;
    promptLabel->setNumberOfLines(0);
    addSubview(promptLabel);
    mas_makeConstraints(promptLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(20);
        make.right().equalTo(mas_right(self)).offset(-20);
        make.centerY().equalTo(mas_centerY(self));
    });
    loadView = std::make_shared<UIView>(CGRect{0, 0, 120, 60});
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // Centred by hand in the 120-wide box: 45 + 30 + 45.
    spinner->setFrame({45, 0, 30, 30});
    loadView->addSubview(spinner);
    loadingLabel = std::make_shared<UILabel>(CGRect{0, 34, 120, 20});
    loadingLabel->setText("正在识别中..");
    loadingLabel->setTextColor(UIColor::colorWithHexString("999999"));
    loadingLabel->textAlignment = NSTextAlignment::Center;
    loadView->addSubview(loadingLabel);
    loadView->setHidden(true);
    // Placed once from the size given at creation, unlike the constrained views, so a later change
    // of size does not move it.
    loadView->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    addSubview(loadView);
    promptLabel2 = std::make_shared<UILabel>();
    promptLabel2->setFont(UIFont::systemFontOfSize(15));
    promptLabel2->setTextColor(UIColor::colorWithHexString("999999"));
    promptLabel2->textAlignment = NSTextAlignment::Center;
    promptLabel2->setNumberOfLines(0);
    addSubview(promptLabel2);
    mas_makeConstraints(promptLabel2, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(20);
        make.right().equalTo(mas_right(self)).offset(-20);
        make.top().equalTo(mas_bottom(promptLabel)).offset(3);
    });
    siriView = std::make_shared<QVSiriWaveformView>();
    siriView->setBackgroundColor(UIColor::whiteColor());
    // Touches on the waveform pass through to the overlay, whose tap recognizer starts and stops
    // the listening.
    siriView->setUserInteractionEnabled(false);
    addSubview(siriView);
    mas_makeConstraints(siriView, [&](MASConstraintMaker& make) {
        make.left().right().equalTo(self);
        make.height().equalTo(76.0);
        make.bottom().equalTo(mas_bottom(self)).offset(-100);
    });
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<QVSearchSiriView> weak = self;
    tap->addTarget(weak, [weak](UIGestureRecognizer&) {
        if (auto view = weak.lock()) {
            view->tapAction();
        }
    });
    addGestureRecognizer(tap);
    searchBtn = UIButton::buttonWithType(UIButtonType::Custom);
    searchBtn->setImage(imageWithName("searchIcon"), UIControlStateNormal);
    // The insets leave a 20-point slot for the icon: at width 320 the right inset is 285, so the
    // slot runs from 15 to 35.
    searchBtn->setImageEdgeInsets({0, 15, 0, bounds().size.width - 35});
    searchBtn->setTitle("请输入影片名、导演或演员", UIControlStateNormal);
    searchBtn->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    searchBtn->setTitleColor(UIColor::colorWithHexString("BBBBBB"), UIControlStateNormal);
    searchBtn->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Left;
    searchBtn->setTitleEdgeInsets({0, 20, 0, 0});
    // Looks like a text field but is a button: tapping it takes the overlay off, leaving the
    // page's real search bar to type in.
    addSiriTarget(searchBtn, self, &QVSearchSiriView::showSearchMainView, "showSearchMainView");
    addSubview(searchBtn);
    mas_makeConstraints(searchBtn, [&](MASConstraintMaker& make) {
        make.left().right().bottom().equalTo(self);
        make.height().equalTo(48.0);
    });
    lineView = std::make_shared<UIView>();
    lineView->setBackgroundColor(UIColor::colorWithHexString("D5D5D5"));
    addSubview(lineView);
    mas_makeConstraints(lineView, [&](MASConstraintMaker& make) {
        make.left().right().equalTo(self);
        make.bottom().equalTo(mas_top(searchBtn));
        make.height().equalTo(1.0);
    });
}

void QVSearchSiriView::show() {
    showVoiceSearch();
}

// Stops before removing the overlay, so recorder and recognizer do not run on unseen. The page
// receives recognizedText, which start has emptied, so leaving without a recognised word hands
// over an empty text.
void QVSearchSiriView::hide() {
    auto overlay = currentSiriView();
    if (!overlay) {
        return;
    }
    overlay->stop();
    overlay->removeFromSuperview();
    if (auto page = currentSearchView().lock()) {
        page->siriCompleteWithText(overlay->recognizedText);
    }
}

// Undoes what an earlier session left: the loading box is hidden again, the prompts return and the
// old word is cleared. The handler is set each time because stop removes it.
void QVSearchSiriView::start() {
    loadView->setHidden(true);
    promptLabel->setHidden(false);
    promptLabel2->setHidden(false);
    recognizedText = std::string();
    siriView->startListioning();
    std::weak_ptr<QVSearchSiriView> weak = std::static_pointer_cast<QVSearchSiriView>(shared_from_this());
    siriView->handlerBlock = [weak](const std::optional<std::string>& word,
                                    const std::shared_ptr<Error>& error) {
        if (auto self = weak.lock()) {
            self->heard(word, error);
        }
    };
    state = SiriState::Begining;
    promptLabel->setText("正在倾听中…");
    promptLabel2->setText("轻触屏幕取消录音");
    timer = RunLoop::main().scheduleTimer(1.0, false, [weak](Timer&) {
        if (auto self = weak.lock()) {
            self->timerAction();
        }
    });
}

// Called by heard and again by hide when the overlay leaves, so each step has to tolerate being
// repeated.
void QVSearchSiriView::stop() {
    siriView->stopListioning();
    siriView->handlerBlock = nullptr;
    state = SiriState::Ended;
    promptLabel2->setText("");
    promptLabel->setText("轻触屏幕重新识别声音");
    if (timer) {
        // A timer still pending would turn Ended into Listening, and the next tap would then stop
        // instead of starting anew.
        timer->invalidate();
    }
}

// Stopping first sets the prompt to tap again. An error leaves that prompt showing; a word hides
// both prompts and shows the spinner in their place.
void QVSearchSiriView::heard(const std::optional<std::string>& word, const std::shared_ptr<Error>& error) {
    stop();
    if (error) {
        return;
    }
    promptLabel->setHidden(true);
    promptLabel2->setHidden(true);
    loadView->setHidden(false);
    for (const auto& child : loadView->subviews()) {
        if (auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(child)) {
            spinner->startAnimating();
        }
    }
    std::weak_ptr<QVSearchSiriView> weak = std::static_pointer_cast<QVSearchSiriView>(shared_from_this());
    DispatchQueue::main().after(kSiriHandOverSeconds, [weak, word] {
        if (auto self = weak.lock()) {
            // Stored just before hide below, which reads it from the overlay and passes it to the
            // page.
            self->recognizedText = word;
        }
        auto page = currentSearchView().lock();
        if (!page) {
            return;
        }
        double width = page->bounds().size.width;
        double height = page->bounds().size.height;
        if (auto bar = currentSearchBarView().lock()) {
            // The result list may have folded the bar up to -64, so bar and content are put back
            // for the new results: on a page 736 high the content starts at 64 and is 672 high.
            bar->setFrame({0, 0, width, 64});
            if (auto content = currentSearchContentView().lock()) {
                content->setFrame({0, bar->frame().origin.y + 64, width, height - 64});
            }
        }
        hide();
    });
}

// The state is empty until the first start, and a tap then does nothing. Afterwards a tap restarts
// from Ended and stops from Begining or Listening.
void QVSearchSiriView::tapAction() {
    if (!state) {
        return;
    }
    if (*state == SiriState::Ended) {
        start();
    } else {
        stop();
    }
}

void QVSearchSiriView::timerAction() {
    state = SiriState::Listening;
}

// Leaves the whole search page, whereas showSearchMainView takes off just the overlay and stays on
// the page.
void QVSearchSiriView::hideSelf() {
    hideSearchPage();
}

void QVSearchSiriView::showSearchMainView() {
    hide();
}

std::shared_ptr<QVSearchSiriMenuView> QVSearchSiriMenuView::create(const CGRect& frame) {
    auto menu = std::make_shared<QVSearchSiriMenuView>(frame);
    menu->build();
    return menu;
}

QVSearchSiriMenuView::QVSearchSiriMenuView(const CGRect& frame) : UIView(frame) {}

void QVSearchSiriMenuView::build() {
    auto self = std::static_pointer_cast<QVSearchSiriMenuView>(shared_from_this());
    setBackgroundColor(UIColor::clearColor());
    keyboardButton = UIButton::buttonWithType(UIButtonType::Custom);
    keyboardButton->setImage(imageWithName("4-2 语音输入键盘icon"), UIControlStateNormal);
    keyboardButton->setImage(imageWithName("4-2 语音输入键盘点击icon "), UIControlStateHighlighted);
    addSiriTarget(keyboardButton, self, &QVSearchSiriMenuView::keyboardAction, "keyboardAction");
    addSubview(keyboardButton);
    mas_makeConstraints(keyboardButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(self)).offset(-20);
        make.width().height().equalTo(48.0);
        make.centerY().equalTo(mas_centerY(self));
    });
    closeButton = UIButton::buttonWithType(UIButtonType::Custom);
    closeButton->setImage(imageWithName("4-2 语音输入退出"), UIControlStateNormal);
    closeButton->setImage(imageWithName("4-2 语音输入退出点击icon"), UIControlStateHighlighted);
    addSiriTarget(closeButton, self, &QVSearchSiriMenuView::closeAction, "closeAction");
    addSubview(closeButton);
    mas_makeConstraints(closeButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(20);
        make.width().height().equalTo(48.0);
        make.centerY().equalTo(mas_centerY(self));
    });
}

void QVSearchSiriMenuView::keyboardAction() {
    MobClick::event("search_keyboard");
    QVSearchSiriView::hide();
}

void QVSearchSiriMenuView::closeAction() {
    hideSearchPage();
}

// Only the two buttons count as inside, so touches elsewhere on this clear view fall through to
// what lies beneath. The null checks cover a call before build has made the buttons.
bool QVSearchSiriMenuView::pointInside(const CGPoint& point) const {
    return (keyboardButton && CGRectContainsPoint(keyboardButton->frame(), point)) ||
           (closeButton && CGRectContainsPoint(closeButton->frame(), point));
}

// If the page is gone no overlay appears, but the defaults entry, the statistics and the
// permission request still go ahead.
void showVoiceSearch() {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("FromVoice");
    defaults->setString("FromVoice", "FromVoice");
    if (auto page = currentSearchView().lock()) {
        page->prepareForSiriView();
        // The reference matters: assigning to a copy would leave the shared slot empty, and hide
        // would find no overlay to remove.
        auto& overlay = currentSiriView();
        if (!overlay) {
            overlay = QVSearchSiriView::create(page->bounds());
        }
        // Needed on each showing, since hide takes the kept overlay out of the page.
        page->addSubview(overlay);
        overlay->start();
    }
    QVStatManager::defaultStat().pageviewStart("00S002005", "-", "3");
    AVAudioSession::sharedInstance().requestRecordPermission([](bool granted) {
        if (!granted) {
            // The permission answer may arrive on another thread, so the alert is moved to the
            // main queue.
            DispatchQueue::main().async(showMicrophoneAlert);
        }
    });
}
