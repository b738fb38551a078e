#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"

#include "App/View/UIButton+QV.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

QVHalfsizePlayEpisoButton::QVHalfsizePlayEpisoButton(CGRect frame) : QVEpisodeBaseButton(frame) {
    titleLabel()->setFont(UIFont::systemFontOfSize(15));
}

void QVHalfsizePlayEpisoButton::setInfo(const nlohmann::json& item) {
    if (auto episo = item.find("episo"); episo != item.end() && episo->is_number_integer()) {
        tag = episo->get<long>();
    }
    std::string title;
    if (auto name = item.find("name"); name != item.end() && name->is_string()) {
        title = name->get<std::string>();
    }
    setTitle(title, UIControlStateNormal);
    setTitle(title, UIControlStateHighlighted);
}

void QVHalfsizePlayEpisoButton::setState(long state) {
    if (state == static_cast<long>(QVHalfsizePlayEpisoButtonState::Normal)) {
        auto white = UIColor::whiteColor();
        ::setBackgroundColor(*this, *white, UIControlStateNormal);
        ::setBackgroundColor(*this, *white, UIControlStateHighlighted);
        setTitleColor(UIColor::colorWithHexString("#666666"), UIControlStateNormal);
    } else if (state == static_cast<long>(QVHalfsizePlayEpisoButtonState::Choosen)) {
        auto mark = imageWithName("正在播放三角")->resizableImageWithCapInsets({20, 20, 0, 0});
        setBackgroundImage(mark, UIControlStateNormal);
        setBackgroundImage(mark, UIControlStateHighlighted);
        setTitleColor(UIColor::colorWithHexString("#c5242b"), UIControlStateNormal);
    } else {
        return;
    }
    setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateHighlighted);
}

void QVDetailsTVEpisodeCell::commonInit() {
    QVEpisodeBaseCell::commonInit();
    lineColor = UIColor::colorWithHexString("#f3f3f3");
    setBackgroundColor(UIColor::whiteColor());
    selectionStyle = UITableViewCellSelectionStyle::None;
    setupUI();
}

std::vector<QVEpisodeBaseButtonPtr> QVDetailsTVEpisodeCell::generateButtons() {
    return makeButtons<QVHalfsizePlayEpisoButton>();
}

void QVDetailsTVEpisodeCell::setupUI() {
    sizingButton = UIButton::buttonWithType(UIButtonType::Custom);
    sizingButton->setHidden(true);
    auto content = contentView();
    content->addSubview(sizingButton);
    mas_makeConstraints(sizingButton, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(content);
        make.top().equalTo(content);
        make.bottom().equalTo(content);
        make.width().equalTo(1.0);
        make.height().equalTo(50.0).priority(800);
    });
}
