#include "Scenes/Live/QVLivePage.h"

#include "platform/foundation/NotificationCenter.h"
#include "stream/QVOrvuStreamParser.h"

void QVLivePageViewController::viewDidLoad() {
    startPlay();
}

void QVLivePageViewController::startPlay() {
    auto source = delegate.lock();
    if (!source) {
        return;
    }
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    source->fetchStreamUrl([weakSelf](std::optional<URL> url, std::shared_ptr<Error> error) {
        auto self = std::static_pointer_cast<QVLivePageViewController>(weakSelf.lock());
        if (!self) {
            return;
        }
        self->answers += 1;
        self->playedUrl = std::move(url);
        self->fetchError = std::move(error);
    });
}

void QVLivePageViewController::exitPlayerViewController(std::function<void()> completion) {
    stopOrvuVRN();
    dismissViewControllerAnimated(true, [completion = std::move(completion)] {
        // Told first, so that a programme the completion opens keeps the stream source it is given.
        NotificationCenter::defaultCenter().postNotificationName(QVMovieViewControllerExitNotification);
        if (completion) {
            completion();
        }
    });
}

std::shared_ptr<QVLivePageViewController> openLivePage(const UIViewControllerPtr& presenter,
                                                       const std::shared_ptr<QVLiveItem>& item,
                                                       const std::string& title, QVLivePageConfig config,
                                                       const std::shared_ptr<QVLiveStreamSource>& source) {
    auto page = std::make_shared<QVLivePageViewController>();
    page->item = item;
    page->setTitle(title);
    page->playerConfig = config;
    page->fullscreenOnly = true;
    page->delegate = source;
    if (presenter) {
        presenter->presentViewController(page, true);
    }
    return page;
}
