#pragma once
// One look at the user service for unread messages of the logged-in user (/tovik/checkfeed with the token
// alone). The completion runs at most once, on the main loop, and only for a reply of the expected shape.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MsgRequst : public std::enable_shared_from_this<MsgRequst> {
  public:
    // Sends nothing, and never completes, without a logged-in user who has a token.
    void isHaveNews(std::function<void(bool)> completion);
    // The stored user's token, or none.
    static std::optional<std::string> getToken();
    // The news flag of a reply text: data.isHasNews as a Boolean or a number; none for any other shape.
    static std::optional<bool> newsFlag(const std::string& text);
};
