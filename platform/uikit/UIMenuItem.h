#pragma once
// One command of the edit menu: its title, the name of its action (a selector name such as
// "copyMessage:") and what the action does.

#include <functional>
#include <string>

class UIMenuItem {
  public:
    UIMenuItem(std::string title, std::string action, std::function<void()> handler)
        : title(std::move(title)), action(std::move(action)), handler(std::move(handler)) {}

    std::string title;
    std::string action;
    std::function<void()> handler;
};
