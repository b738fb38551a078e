#include "App/View/HighLightLabel.h"

#include "platform/uikit/Unicode.h"

std::shared_ptr<HighLightLabel> HighLightLabel::create(CGRect frame, std::string all, std::string highLight,
                                                       UIColorPtr allColor, UIColorPtr highLightStrColor) {
    auto label = std::make_shared<HighLightLabel>();
    label->setFrame(frame);
    label->setupStr(std::move(all), std::move(highLight), std::move(allColor), std::move(highLightStrColor));
    return label;
}

void HighLightLabel::setupStr(std::string all, std::string highLight, UIColorPtr allColor,
                              UIColorPtr highLightStrColor) {
    allStr = std::move(all);
    highLightStr = std::move(highLight);
    allStrColor = std::move(allColor);
    highLightColor = std::move(highLightStrColor);
    if (!allStr.empty() && !highLightStr.empty()) {
        setup();
    }
}

void HighLightLabel::setup() {
    auto font = UIFont::systemFontOfSize(15);
    NSAttributedString text(allStr, {.font = font, .foregroundColor = allStrColor});
    size_t location = unicode::findUTF16(allStr, highLightStr);
    if (location != std::string::npos) {
        text.addAttributes({.font = font, .foregroundColor = highLightColor},
                           NSMakeRange(location, unicode::utf16Length(highLightStr)));
    }
    setAttributedText(text);
}
