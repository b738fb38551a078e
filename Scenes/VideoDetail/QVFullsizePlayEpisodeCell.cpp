/*
 * Fills and paints the buttons of a dark picker row. The cell makes its buttons through
 * generateButtons; setInfo then gives each a tag and title, and setState switches its look,
 * setting the normal and highlighted looks alike so that a touch alone changes nothing.
 */
#include "Scenes/VideoDetail/QVFullsizePlayEpisodeCell.h"

#include "App/View/UIButton+QV.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"

QVFullsizePlayEpisoButton::QVFullsizePlayEpisoButton(CGRect frame) : QVEpisodeBaseButton(frame) {
    titleLabel()->setFont(UIFont::systemFontOfSize(15));
}

void QVFullsizePlayEpisoButton::setInfo(const nlohmann::json& item) {
    // The type check makes a number held as text, such as "12", count as missing, so get never
    // meets a value it cannot convert.
    if (auto episo = item.find("episo"); episo != item.end() && episo->is_number_integer()) {
        tag = episo->get<long>();
    }
    if (auto name = item.find("name"); name != item.end() && name->is_string()) {
        setTitle(name->get<std::string>(), UIControlStateNormal);
        setTitle(name->get<std::string>(), UIControlStateHighlighted);
    }
}

void QVFullsizePlayEpisoButton::setState(long state) {
    if (state == static_cast<long>(QVFullsizePlayEpisoButtonState::Normal)) {
        auto clear = UIColor::clearColor();
        ::setBackgroundColor(*this, *clear, UIControlStateNormal);
        ::setBackgroundColor(*this, *clear, UIControlStateHighlighted);
        setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    } else if (state == static_cast<long>(QVFullsizePlayEpisoButtonState::Choosen)) {
        // The insets keep the top and left 20 points unstretched, so the corner mark holds its
        // shape while the rest of the picture grows with the button.
        auto mark = imageWithName("正在播放三角")->resizableImageWithCapInsets({20, 20, 0, 0});
        setBackgroundImage(mark, UIControlStateNormal);
        setBackgroundImage(mark, UIControlStateHighlighted);
        setTitleColor(UIColor::colorWithHexString("#ff1e27"), UIControlStateNormal);
        setTitleColor(UIColor::colorWithHexString("#ff1e27"), UIControlStateHighlighted);
    }
}

std::vector<QVEpisodeBaseButtonPtr> QVFullsizePlayEpisodeCell::generateButtons() {
    return makeButtons<QVFullsizePlayEpisoButton>();
}
