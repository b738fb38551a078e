#include "Scenes/Player/QVPlayerViewController.h"

#include "platform/uikit/UILabel.h"

void QVPlayerViewController::viewDidLoad() {
    std::string text = "播放";
    if (parameterData) {
        text += parameterData->type == 1 ? " 专辑 " + parameterData->gaid : " 视频 " + parameterData->gvid;
    }
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    view()->addSubview(label);
}
