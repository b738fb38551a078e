#pragma once
// A label showing a text in one colour with its first occurrence of a part in another, such as a user name
// inside a message line of the message centre.

#include <string>

#include "platform/uikit/UILabel.h"

class HighLightLabel : public UILabel {
  public:
    // The form loaded from an interface file: empty texts, no colours; set up later with setupStr.
    HighLightLabel() = default;
    // The code-made form: stores the texts and colours and builds the text when both texts are non-empty.
    static std::shared_ptr<HighLightLabel> create(CGRect frame, std::string allStr, std::string highLightStr,
                                                  UIColorPtr allStrColor, UIColorPtr highLightStrColor);
    std::string className() const override { return "HighLightLabel"; }

    std::string allStr;
    std::string highLightStr;
    UIColorPtr allStrColor;
    UIColorPtr highLightColor;

    // Stores the texts and colours, and builds the text when both texts are non-empty.
    void setupStr(std::string all, std::string highLight, UIColorPtr allColor, UIColorPtr highLightStrColor);
    // Builds the attributed text: all of it in allStrColor, the first occurrence of highLightStr in
    // highLightColor, both in the system font of size 15.
    void setup();
};

using HighLightLabelPtr = std::shared_ptr<HighLightLabel>;
