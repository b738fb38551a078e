/*
 * These helpers do the work several login pages have in common: dressing the navigation bar,
 * building buttons and the agreement line, showing toasts, testing typed text and recording a
 * login. They keep no state of their own; everything goes into the page, button or window at hand,
 * or into the application's shared stores. The digit test works in two stages, cutting the text
 * into UTF-8 sequences and decoding each to a code point. Recording a login has a fixed order,
 * since later steps read what earlier ones stored.
 */
#include "Scenes/Login/QVLoginSupport.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIBarButtonItem+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Login/QVProtocolViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace login_support {

// The title is set in any case, but the text look only when the page already sits in a navigation
// controller. The bar belongs to that controller and is shared by its pages, so the look stays
// until another page sets its own.
void setPageTitle(UIViewController& page, const std::string& title, bool bold) {
    page.setTitle(title);
    if (auto navigation = page.navigationController()) {
        navigation->navigationBar()->titleTextAttributes = {
            .font = bold ? UIFont::boldSystemFontOfSize(18) : UIFont::systemFontOfSize(18),
            .foregroundColor = UIColor::colorWithHexString("#444444")};
    }
}

std::vector<UIBarButtonItemPtr> backItems(const std::weak_ptr<void>& target, UIControl::Action action) {
    auto items = navigationBackButtonItems(target, std::move(action), "");
    for (const auto& item : items) {
        // Only items built around a custom view get the label; others in the list are returned
        // untouched.
        if (item->customView) {
            item->customView->accessibilityLabel = "返回";
        }
    }
    return items;
}

void toast(const std::string& message) {
    // Without a key window the message is dropped, not kept for later.
    if (auto window = UIWindow::keyWindow()) {
        showToastMessage(message, window, 1.0);
    }
}

std::shared_ptr<UIButton> mainButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // One pixel of colour is enough, because a background image is stretched to the button's size.
    // With one image per state, setEnabled alone switches between red and grey.
    button->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("#c5242b"), {1, 1}),
                               UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("#d5d5d5"), {1, 1}),
                               UIControlStateDisabled);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateNormal);
    button->layer()->cornerRadius = 5;
    // The corner radius alone does not cut the background image; clipping to the bounds makes the
    // rounded corners visible.
    button->setClipsToBounds(true);
    // A page enables the button itself once its input is complete.
    button->setEnabled(false);
    return button;
}

void addAgreementLine(const std::shared_ptr<UIViewController>& page, const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->accessibilityLabel = "用户协议";
    // The page's view holds the button and the button holds this closure, so a strong reference to
    // the page would form a cycle and keep it alive.
    std::weak_ptr<UIViewController> weak = page;
    button->addTarget(
        weak,
        [weak](UIControl&) {
            auto self = weak.lock();
            if (auto navigation = self ? self->navigationController() : nullptr) {
                navigation->pushViewController(std::make_shared<QVProtocolViewController>(), true);
            }
        },
        UIControlEventTouchUpInside);
    page->view()->addSubview(button);

    const std::string prefix = "登录代表同意";
    const std::string title = "《Palvue用户协议以及隐私政策》";
    auto font = UIFont::systemFontOfSize(11);
    NSAttributedString text(prefix,
                            {.font = font, .foregroundColor = UIColor::colorWithHexString("#444444")});
    text.append(
        NSAttributedString(title, {.font = font, .foregroundColor = UIColor::colorWithHexString("#c5242b")}));
    // Added after the button with the same frame, the label lies on top of it and supplies the
    // visible text. With interaction off, a tap on the text falls through to the button below.
    auto label = std::make_shared<UILabel>(frame);
    label->textAlignment = NSTextAlignment::Center;
    label->setAttributedText(text);
    label->setUserInteractionEnabled(false);
    page->view()->addSubview(label);
}

std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length, tested from the highest bound down because 0xF0 also
        // passes the lower tests. "a５" starts with 0x61 and then 0xEF, giving pieces of 1 and 3
        // bytes. A stray continuation byte counts as 1, so the loop keeps advancing; a sequence
        // cut off at the end yields a shorter last piece, since substr stops there.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

namespace {

// Picks the formula by the number of bytes, so it expects one piece as cut by characters(). It
// does not validate the bytes; an empty piece gives 0, which is no digit.
char32_t codePoint(const std::string& character) {
    auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(character[i]));
    };
    switch (character.size()) {
        case 1:
            return byte(0);
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        case 4:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                   (byte(3) & 0x3F);
    }
    return 0;
}

}  // namespace

bool containsDecimalDigit(const std::string& text) {
    // The first digit of each decimal set in common use; each set runs for ten code points.
    static constexpr char32_t kZeros[] = {0x30,  0x660, 0x6F0,  0x7C0,  0x966,  0x9E6, 0xA66,
                                          0xAE6, 0xB66, 0xBE6,  0xC66,  0xCE6,  0xD66, 0xE50,
                                          0xED0, 0xF20, 0x1040, 0x17E0, 0x1810, 0xFF10};
    for (const auto& character : characters(text)) {
        auto point = codePoint(character);
        for (auto zero : kZeros) {
            // Full-width "５" is EF BC 95, decoded as 0xF000 | 0xF00 | 0x15 = 0xFF15; that lies in
            // the ten code points from 0xFF10, so it counts as a digit.
            if (point >= zero && point < zero + 10) {
                return true;
            }
        }
    }
    return false;
}

void storeLoggedInUser(const QVUserinfoModel& user) {
    QVUserSession::store(user);
    // After the record is stored: the history request takes its token from it.
    QVHistoryController1::shared()->loadHistoryItemsFromRemote(
        [](const std::vector<std::shared_ptr<QVHistoryItem>>&, bool) {}, nullptr);
    UserDefaults::standardUserDefaults()->synchronize();
    // Posted last, so that observers already find the user record stored. The history load's
    // result is ignored here, and observers should not count on the history being there.
    NotificationCenter::defaultCenter().postNotificationName(QVLoginNotification);
}

}  // namespace login_support
