#pragma once
// What every outside-account manager (WeChat, QQ, Weibo) offers, with the defaults of a manager that has
// no outside app behind it, and the bookkeeping of the login attempt under way: each attempt gets a fresh
// random state, and a callback is taken only for the attempt waiting with that state, once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct QVUserinfoModel;

class QVAuthorizeBaseManager {
  public:
    using UserinfoHandler = std::function<void(const std::shared_ptr<QVUserinfoModel>&)>;

    virtual ~QVAuthorizeBaseManager() = default;

    // The base's own instance; each manager class has its own, apart from this one.
    static std::shared_ptr<QVAuthorizeBaseManager> shareInstance();
    static bool appInstalled() { return false; }
    static bool appSupportApi() { return false; }

    UserinfoHandler myUserinfo;

    virtual void registerApp() {}
    // Whether the outside app's SDK took the URL.
    virtual bool handleOpenURL(const std::string&) { return false; }
    virtual void authorize(UserinfoHandler completion) { myUserinfo = std::move(completion); }
    virtual void getUserinfo() {}
    virtual void logout() {}

    // The state of the attempt under way; none when no answer is awaited.
    const std::optional<std::string>& pendingState() const { return pendingState_; }

  protected:
    // Starts a new attempt, forgetting any earlier one, and gives its state.
    std::string beginAttempt();
    void abandonAttempt() { pendingState_.reset(); }
    // True once for the state of the attempt waiting; that attempt is then over.
    bool takeAttempt(const std::optional<std::string>& state);

  private:
    std::optional<std::string> pendingState_;
};
