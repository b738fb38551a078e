#include "Scenes/Download/QVDownloadManagerViewController.h"

#include "platform/uikit/UILabel.h"

void QVDownloadManagerViewController::viewDidLoad() {
    std::string text = "我的缓存";
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
