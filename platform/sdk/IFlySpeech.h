#pragma once
// Stand-in for the speech recogniser SDK: the utility that is set up with the application id, the
// recogniser (parameters, start, cancel, delegate) and its delegate callbacks. It recognises nothing by
// itself: whoever plays the speaking user hands it a result or an error, which reaches the delegate only
// while one is set, as the SDK's callbacks do.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class Error;

class IFlySpeechConstant {
  public:
    static std::string APPID() { return "appid"; }
    static std::string IFLY_DOMAIN() { return "domain"; }
    static std::string RESULT_TYPE() { return "result_type"; }
    static std::string ASR_AUDIO_PATH() { return "asr_audio_path"; }
};

class IFlySpeechUtility {
  public:
    // Records the initialisation string ("appid=<id>"); the last one is kept.
    static void createUtility(const std::string& params);
    static const std::optional<std::string>& lastInitialisation();
    static void reset();
};

class IFlyRecognizerViewDelegate {
  public:
    virtual ~IFlyRecognizerViewDelegate() = default;
    // `results`: an array whose first element is an object with the recognised texts as keys.
    virtual void onResult(const std::optional<nlohmann::json>& results, bool isLast) = 0;
    virtual void onError(const std::shared_ptr<Error>& error) = 0;
};

class IFlyRecognizerView {
  public:
    // The recogniser's view, centred on the point; callers keep it hidden.
    explicit IFlyRecognizerView(double centerX, double centerY);

    bool hidden = false;

    // A parameter for the next start; none removes it.
    void setParameter(const std::optional<std::string>& value, const std::string& key);
    const std::map<std::string, std::string>& parameters() const { return parameters_; }
    std::vector<std::string> parameterOrder() const { return order_; }

    bool start();
    void cancel();
    bool isListening() const { return listening_; }
    void setDelegate(const std::weak_ptr<IFlyRecognizerViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<IFlyRecognizerViewDelegate> delegate() const { return delegate_.lock(); }

    // What the user said, as the SDK reports it: to the delegate, if one is set.
    void deliverResult(const std::optional<nlohmann::json>& results, bool isLast);
    void deliverError(const std::shared_ptr<Error>& error);

    // The recogniser made last in the process (the one a test speaks to).
    static std::shared_ptr<IFlyRecognizerView> lastMade();
    static std::shared_ptr<IFlyRecognizerView> make(double centerX, double centerY);

  private:
    std::map<std::string, std::string> parameters_;
    std::vector<std::string> order_;
    bool listening_ = false;
    std::weak_ptr<IFlyRecognizerViewDelegate> delegate_;
};
