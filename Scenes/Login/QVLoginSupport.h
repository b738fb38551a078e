#pragma once
// What the login pages share: their toasts, the agreement line under the main button, the button look, the
// digit test of typed text, and storing the user record a successful login reply carries.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIControl.h"

class UIButton;
class UILabel;
class UIView;
class UIViewController;
struct QVUserinfoModel;

namespace login_support {

// The page's title, and the navigation bar's title look: "#444444" in the system font of 18 (bold when
// asked).
void setPageTitle(UIViewController& page, const std::string& title, bool bold = false);
// The application's back items, the button labelled "返回" for those who cannot see its icon.
std::vector<UIBarButtonItemPtr> backItems(const std::weak_ptr<void>& target, UIControl::Action action);
// A text-only toast on the key window for 1 s, letting touches through.
void toast(const std::string& message);
// The main red button of a login page, disabled, with its title.
std::shared_ptr<UIButton> mainButton(const std::string& title);
// The agreement line: a button pushing the agreement page on `page`'s navigation controller, and the label
// over it that lets touches through. Both are added to `page`'s view with `frame`.
void addAgreementLine(const std::shared_ptr<UIViewController>& page, const CGRect& frame);
// The text split into its characters (UTF-8 sequences).
std::vector<std::string> characters(const std::string& text);
// Whether the text holds at least one Unicode decimal digit (ASCII, full-width and the other common sets).
bool containsDecimalDigit(const std::string& text);
// After a successful login: the record stored, then the server's play history loaded with its token,
// the defaults synchronised and "login" posted.
void storeLoggedInUser(const QVUserinfoModel& user);

}  // namespace login_support
