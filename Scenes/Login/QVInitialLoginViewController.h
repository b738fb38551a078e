#pragma once
// The first page of every login: an 11-digit mobile number typed into a masked field ("### #### ####")
// leads to the SMS-code page; a row of buttons, one per installed outside app, runs that app's
// authorization and logs in with the profile it returns. Features that need a user present it in a
// navigation controller; closures registered with loginCompletionHandler run once the screen is gone,
// told whether a user is logged in by then.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Scenes/Share/QVShareCellModel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

class QVLoginRequest;
class UIButton;
struct QVUserinfoModel;

class QVInitialLoginViewController : public UIViewController, public UITextFieldDelegate {
  public:
    ~QVInitialLoginViewController() override;
    std::string className() const override { return "QVInitialLoginViewController"; }

    std::shared_ptr<UITextField> phoneNumberTextField = std::make_shared<UITextField>();
    std::shared_ptr<UIButton> nextButton;
    // The outside apps offered for login.
    std::vector<QVShareCellModel> shareItems;
    // The buttons of the outside apps, in the order of shareItems; none when no app is installed.
    std::shared_ptr<UIView> collView;
    std::string formatString = "### #### ####";
    std::shared_ptr<QVLoginRequest> loginRequest;
    std::function<void()> loginSuccessfulHandler;

    const std::string& phoneNumberString() const { return phoneNumberString_; }
    // Stores the digits and enables "下一步" exactly from the 11th digit on.
    void setPhoneNumberString(const std::string& digits);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void leftAction();
    void getSmsCodeAction();
    // 1 WeChat, 2 Sina Weibo, 3 QQ; other values do nothing.
    void authorizeLoginAction(int actionType);
    // The authorization managers' completion: checks the profile, then logs in with it.
    void getUserInfoContent(const std::shared_ptr<QVUserinfoModel>& profile);
    void loginRequestWith(const QVUserinfoModel& profile);

    bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldClear(UITextField& field) override;

    // Where the caret goes for the digits typed: at the next free "#" of the mask, or at its end.
    std::size_t calculateCaretLocation() const;
    bool isStringValidForMask(const std::string& text) const;

    // Runs `handler` on the main queue once this screen has been destroyed, with whether a user is stored
    // then; closures run in the order registered.
    void loginCompletionHandler(std::function<void(bool loggedIn)> handler);

  private:
    void setupUI();
    void showMaskedNumber();

    std::string phoneNumberString_;
    std::vector<std::function<void(bool)>> pendingCompletions_;
};
