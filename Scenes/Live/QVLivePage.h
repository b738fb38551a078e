#pragma once
// Where the live screens and the reminder open a channel or programme: one function that presents the
// live movie page for an item with its stream source. Until the real movie page is wired in, the page
// presented is a plain one that asks its source for an address once its view has loaded and records the
// answer.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/uikit/UIViewController.h"

class Error;
struct QVLiveItem;

// Posted with no object whenever a live movie page exits.
inline constexpr const char* QVMovieViewControllerExitNotification = "QVMovieViewControllerExitNotification";

using QVLiveStreamCompletion = std::function<void(std::optional<URL> url, std::shared_ptr<Error> error)>;

// What the movie page asks for a playable address; each call is a new request.
class QVLiveStreamSource {
  public:
    virtual ~QVLiveStreamSource() = default;
    virtual void fetchStreamUrl(QVLiveStreamCompletion completion) = 0;
};

struct QVLivePageConfig {
    bool isLive = false;
    bool sizeAdjustable = true;
    bool needMoreFeature = true;
};

class QVLivePageViewController : public UIViewController {
  public:
    std::string className() const override { return "QVLivePageViewController"; }

    std::shared_ptr<QVLiveItem> item;
    QVLivePageConfig playerConfig;
    bool fullscreenOnly = false;
    // Held weakly: the screen that opens the page keeps the source.
    std::weak_ptr<QVLiveStreamSource> delegate;

    // The last answer of the source.
    std::optional<URL> playedUrl;
    std::shared_ptr<Error> fetchError;
    int answers = 0;

    void viewDidLoad() override;
    // Asks the source for an address again.
    void startPlay();
    // Stops the engine address being played and dismisses the page; after the dismissal posts
    // QVMovieViewControllerExitNotification, then runs `completion`.
    void exitPlayerViewController(std::function<void()> completion);
};

// Presents the live movie page for `item` from `presenter`, animated, and hands it back.
std::shared_ptr<QVLivePageViewController> openLivePage(const UIViewControllerPtr& presenter,
                                                       const std::shared_ptr<QVLiveItem>& item,
                                                       const std::string& title, QVLivePageConfig config,
                                                       const std::shared_ptr<QVLiveStreamSource>& source);
