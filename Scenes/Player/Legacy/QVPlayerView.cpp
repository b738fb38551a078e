#include "Scenes/Player/Legacy/QVPlayerView.h"

#include "Scenes/Player/Legacy/QVPlayerBottomBar.h"
#include "Scenes/Player/Legacy/QVPlayerTopBar.h"
#include "Scenes/Player/Views/OvPlayer.h"
#include "Scenes/Player/Views/OvPlayerView.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {
constexpr double kPlayerTopBarHeight = 64;
constexpr double kPlayerBottomBarHeight = 44;
}  // namespace

QVPlayerView::QVPlayerView(CGRect frame)
    : QVPlayerComposite(frame), topBar_(QVPlayerTopBar::create()), bottomBar_(QVPlayerBottomBar::create()) {
    setBackgroundColor(UIColor::blackColor());
}

std::shared_ptr<QVPlayerView> QVPlayerView::create(CGRect frame) {
    return std::shared_ptr<QVPlayerView>(new QVPlayerView(frame));
}

void QVPlayerView::setupUI() {
    addComponent(topBar_);
    addComponent(bottomBar_);
    auto self = shared_from_this();
    mas_makeConstraints(topBar_, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(kPlayerTopBarHeight);
    });
    mas_makeConstraints(bottomBar_, [&](MASConstraintMaker& make) {
        make.bottom().equalTo(mas_bottom(self));
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(kPlayerBottomBarHeight);
    });
    bottomBar_->setupUI();
    bottomBar_->nextEpisodeButton->setHidden(true);
}

void QVPlayerView::playURL(const URL& url) {
    player = OvPlayer::create();
    auto picture = player->playerViewWithFrame(CGRectZero);
    addSubview(picture);
    auto self = shared_from_this();
    mas_makeConstraints(picture, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });
    // The address goes to the wrapper, which opens it; playing starts at once.
    player->setVideoUrl(url);
    player->play();
}
