#pragma once
// One button of an alert controller: a title, a style and the handler run after the alert went away.

#include <functional>
#include <memory>
#include <string>

enum class UIAlertActionStyle { Default, Cancel, Destructive };

class UIAlertAction {
  public:
    using Handler = std::function<void(UIAlertAction& action)>;

    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<UIAlertAction> actionWithTitle(const std::string& title, UIAlertActionStyle style,
                                                          Handler handler = {}) {
        return std::make_shared<UIAlertAction>(title, style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    const Handler& handler() const { return handler_; }
    bool enabled = true;

  private:
    std::string title_;
    UIAlertActionStyle style_;
    Handler handler_;
};

using UIAlertActionPtr = std::shared_ptr<UIAlertAction>;
