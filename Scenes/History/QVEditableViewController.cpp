#include "Scenes/History/QVEditableViewController.h"

#include "Scenes/History/QVHistoryController1.h"
#include "platform/uikit/UILabel.h"

void QVEditableViewController::viewDidLoad() {
    std::string text = dataSource == QVHistoryController1::shared() ? "播放历史" : "我的收藏";
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
