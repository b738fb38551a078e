#pragma once
// Where the live screens and the reminder open a channel or programme: one function that presents the
// live movie page for an item, with the stream resolver that gives it its play address.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Player/MoviePlayer/QVMovieViewController.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIViewController.h"

class Error;
struct QVLiveItem;

using QVLiveStreamCompletion = std::function<void(std::optional<URL> url, std::shared_ptr<Error> error)>;
using QVLivePageConfig = QVMoviePlayerConfig;
using QVLivePageViewController = QVMovieViewController;

// A stream resolver of the live screens: each call of fetchLiveStream is a new request. It answers the
// movie page's requests for an address with the address as text.
class QVLiveStreamSource : public QVMovieViewControllerDelegate {
  public:
    virtual void fetchLiveStream(QVLiveStreamCompletion completion) = 0;
    void fetchStreamUrl(FetchCompletion completion) final;
};

// Presents the live movie page for `item` from `presenter`, animated, and hands it back.
std::shared_ptr<QVLivePageViewController> openLivePage(const UIViewControllerPtr& presenter,
                                                       const std::shared_ptr<QVLiveItem>& item,
                                                       const std::string& title, QVLivePageConfig config,
                                                       const std::shared_ptr<QVLiveStreamSource>& source);
