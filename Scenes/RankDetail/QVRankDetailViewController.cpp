#include "Scenes/RankDetail/QVRankDetailViewController.h"

#include "platform/uikit/UILabel.h"

void QVRankDetailViewController::viewDidLoad() {
    std::string text = "排行榜 " + singleRankModel.rid;
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
