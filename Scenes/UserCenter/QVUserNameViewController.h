#pragma once
// The nickname page: one field with the current nickname. Each edit is checked as it is typed (weight at
// most 30, Chinese characters counting 2; only letters, digits, "_" and common Chinese characters), and the
// whole text again on "确定": 4 to 30 bytes in GB 18030 (two Chinese characters make 4), all of them word
// characters (no spaces, punctuation, control characters or emoji). Only a text that passes is sent, as
// "nick_name".

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

class QVUpdataUserinfoRequest;
class UILabel;

class QVUserNameViewController : public UIViewController, public UITextFieldDelegate {
  public:
    std::string className() const override { return "QVUserNameViewController"; }

    std::shared_ptr<UITextField> userNameTextField = std::make_shared<UITextField>();
    std::optional<std::string> nameString;
    std::shared_ptr<UILabel> explainLabel;
    std::shared_ptr<QVUpdataUserinfoRequest> userinfoRequest;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void rightAction();
    // 0 acceptable, 1 acceptable but still under 4, 2 refused (a toast said why).
    int checkTextValid(const std::string& inserted);

    // The typing weight: UTF-16 units, those from U+4E01 to U+9FFE counting 2.
    static std::size_t typingWeight(const std::string& text);
    // The length of the text in GB 18030 bytes; none when it cannot be converted without loss.
    static std::optional<std::size_t> gb18030Length(const std::string& text);
    // Whether every character is a letter of any script, a digit, a combining mark or connector
    // punctuation such as "_"; false for an empty text.
    static bool isWordText(const std::string& text);

    bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& field) override;
};
