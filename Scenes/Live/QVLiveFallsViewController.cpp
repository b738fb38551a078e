#include "Scenes/Live/QVLiveFallsViewController.h"

#include "platform/uikit/UILabel.h"

void QVLiveFallsViewController::viewDidLoad() {
    std::string text = "直播";
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
