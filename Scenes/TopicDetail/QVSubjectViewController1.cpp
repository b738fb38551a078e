#include "Scenes/TopicDetail/QVSubjectViewController1.h"

#include "platform/uikit/UILabel.h"

void QVSubjectViewController1::viewDidLoad() {
    std::string text = "专题 " + tid;
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
