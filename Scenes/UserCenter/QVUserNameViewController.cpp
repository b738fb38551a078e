/*
 * Checks a nickname twice before sending it. Each edit passes from the field's delegate call to
 * checkTextValid, which weighs the text with typingWeight and may veto the edit. The confirm
 * button leads to rightAction, which measures the finished text with gb18030Length and isWordText
 * instead, so a text that could be typed may still be refused there. Only then does
 * profile_field::send take it, with callbacks that put the name into the user model and close the
 * keyboard.
 */
#include "Scenes/UserCenter/QVUserNameViewController.h"

#include <iconv.h>
#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cwctype>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserRequests.h"
#include "App/API/UtilOC.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/UserCenter/QVProfileFieldPage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/Unicode.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr const char* kLengthMessage = "只允许输入4-30个字符";
constexpr const char* kCharacterMessage = "含有非法字符请重新输入";
// Both checks share these bounds but in different units: typing weight while editing, GB 18030
// bytes on confirm.
constexpr std::size_t kShortest = 4;
constexpr std::size_t kLongest = 30;

// iswalnum_l need not count combining marks as letters, so isWordText admits these blocks itself;
// otherwise a letter followed by a separate accent could be refused.
bool isMark(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool isConnector(char32_t c) {
    return c == '_' || c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 || c == 0xFE34 ||
           (c >= 0xFE4D && c <= 0xFE4F) || c == 0xFF3F;
}

}  // namespace

std::size_t QVUserNameViewController::typingWeight(const std::string& text) {
    std::size_t weight = 0;
    for (char32_t c : unicode::decode(text)) {
        // Beyond U+FFFF a character takes a surrogate pair in UTF-16, so U+1F600 weighs 2.
        if (c > 0xFFFF) {
            weight += 2;
        } else {
            weight += (c >= 0x4E01 && c <= 0x9FFE) ? 2 : 1;
        }
    }
    return weight;
}

// Converts piece by piece through a small buffer and adds up the bytes written, without keeping
// the converted text. "中文" gives 4 and "abc" gives 3; an empty text skips the loop and gives 0.
std::optional<std::size_t> QVUserNameViewController::gb18030Length(const std::string& text) {
    iconv_t converter = iconv_open("GB18030", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::size_t total = 0;
    bool failed = false;
    char buffer[256];
    while (inLeft > 0 && !failed) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        auto converted = iconv(converter, &in, &inLeft, &out, &outLeft);
        total += sizeof buffer - outLeft;
        // E2BIG only means that the 256 bytes are full: iconv has moved in and inLeft past what it
        // converted, and the next round goes on with an emptied buffer. Any other error, such as
        // malformed UTF-8, ends the loop and yields no length.
        failed = converted == static_cast<std::size_t>(-1) && errno != E2BIG;
    }
    iconv_close(converter);
    return failed ? std::nullopt : std::optional<std::size_t>(total);
}

bool QVUserNameViewController::isWordText(const std::string& text) {
    // Made once and kept for the life of the program. Naming the locale here makes the answer
    // independent of the one the process runs in; if the system lacks it, every text is refused
    // below.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    auto characters = unicode::decode(text);
    if (characters.empty() || !utf8) {
        return false;
    }
    for (char32_t c : characters) {
        if (!iswalnum_l(static_cast<wint_t>(c), utf8) && !isMark(c) && !isConnector(c)) {
            return false;
        }
    }
    return true;
}

void QVUserNameViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    std::weak_ptr<QVUserNameViewController> weak =
        std::static_pointer_cast<QVUserNameViewController>(shared_from_this());
    profile_field::addConfirmButton(*this, weak, [weak](UIButton&) {
        if (auto self = weak.lock()) {
            self->rightAction();
        }
    });
    login_support::setPageTitle(*this, "昵称", true);

    double width = view()->bounds().size.width;
    auto container = std::make_shared<UIView>(CGRect{0, 74, width, 44});
    container->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(container);
    userNameTextField->borderStyle = UITextBorderStyle::None;
    userNameTextField->textColor = UIColor::colorWithHexString("#444444");
    userNameTextField->font = UIFont::systemFontOfSize(15);
    userNameTextField->clearButtonMode = UITextFieldViewMode::Always;
    userNameTextField->returnKeyType = UIReturnKeyType::Done;
    userNameTextField->accessibilityLabel = "昵称输入";
    userNameTextField->delegate = weak;
    userNameTextField->setText(nameString.value_or(""));
    userNameTextField->setFrame({15, 0, width - 25, 44});
    container->addSubview(userNameTextField);
    userNameTextField->becomeFirstResponder();

    explainLabel = std::make_shared<UILabel>(CGRect{15, 74 + 44 + 15, width - 30, 14});
    explainLabel->setText("4-30位字符,支持中英文,数字和\"_\"");
    explainLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    explainLabel->setFont(UIFont::systemFontOfSize(11));
    view()->addSubview(explainLabel);
}

void QVUserNameViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    MobClick::beginLogPageView("Mob_edit_nickname");
}

void QVUserNameViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (userinfoRequest) {
        userinfoRequest->cancelRequest();
    }
    MobClick::endLogPageView("Mob_edit_nickname");
}

// A deletion arrives as an empty insertion and passes at once, so the text can be shortened below
// the minimum while editing. At weight 29 a letter is still accepted (30), but a Chinese character
// is refused (31).
int QVUserNameViewController::checkTextValid(const std::string& inserted) {
    if (inserted.empty()) {
        return 0;
    }
    int result = 0;
    auto weight = typingWeight(userNameTextField->text() + inserted);
    if (weight > kLongest) {
        login_support::toast(kLengthMessage);
        result = 2;
    } else if (weight < kShortest) {
        result = 1;
    }
    // Looks at the inserted part only and comes last, so a forbidden character turns even a 0 or 1
    // into 2.
    if (!UtilOC::isChineseCharacterAndLettersAndNumbersAndUnderScore(inserted)) {
        login_support::toast(kCharacterMessage);
        result = 2;
    }
    return result;
}

bool QVUserNameViewController::textFieldShouldChangeCharactersInRange(UITextField&, NSRange,
                                                                      const std::string& replacement) {
    // A result of 1 has to pass, or the first letter of a new name could never be typed.
    return checkTextValid(replacement) != 2;
}

bool QVUserNameViewController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

void QVUserNameViewController::rightAction() {
    const auto text = userNameTextField->text();
    // A single emoji makes 4 bytes and passes this length test, so the character test below is
    // still needed. A text that has no GB 18030 length gets the length message.
    auto length = gb18030Length(text);
    if (!length || *length < kShortest || *length > kLongest) {
        login_support::toast(kLengthMessage);
        return;
    }
    if (!isWordText(text)) {
        login_support::toast(kCharacterMessage);
        return;
    }
    std::weak_ptr<QVUserNameViewController> weak =
        std::static_pointer_cast<QVUserNameViewController>(shared_from_this());
    profile_field::send(userinfoRequest,
                        {{{"nick_name", text}},
                         [weak](QVUserinfoModel& user) {
                             if (auto self = weak.lock()) {
                                 user.userName = self->userNameTextField->text();
                             }
                         },
                         "昵称修改成功",
                         [weak] {
                             if (auto self = weak.lock()) {
                                 self->userNameTextField->resignFirstResponder();
                             }
                         }},
                        weak, nullptr);
}
