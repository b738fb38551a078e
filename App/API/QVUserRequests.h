#pragma once
// The user service's GET requests on the "user" host: the SMS code (/tovik/smcode), the login
// (/tovik/login), the logout (/tovik/logout) and a profile change (/tovik/modifyuser). Callers set their
// parameters in dynamicParameters; the handler's model is the one value each caller tests.

#include <cstdint>
#include <string>

#include "App/API/QVGetBaseRequest.h"

// The model of QVSmsCodeRequest and QVLogoutRequest: the reply's "code" text (std::string).
class QVSmsCodeRequest : public QVGetBaseRequest {
  public:
    QVSmsCodeRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// Model: std::shared_ptr<QVServerTokenRequest_Item>. Adds "productid" and "uuid" (the common "pl" and "lc").
class QVLoginRequest : public QVGetBaseRequest {
  public:
    // The setting that holds the 7-character signing salt of an outside-account login; no value is built in.
    static constexpr const char* kLoginSaltSetting = "PALVUE_LOGIN_SALT";

    QVLoginRequest();
    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;

    // MD5 hex of salt + openId + salt; none while the salt setting is missing. The service trusts this
    // digest and the open id alone, so anyone who knows the salt can sign in as any outside account: the
    // weakness lies in the service's protocol, which the client has to follow.
    static std::optional<std::string> signature(const std::string& openId);
    // "code" is present and exactly the text "0".
    static bool succeeded(const std::any& model);
};

// Adds "uuid" (the common "lc").
class QVLogoutRequest : public QVGetBaseRequest {
  public:
    QVLogoutRequest();
    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// The value a profile change's handler receives.
struct QVUpdataUserinfoModel {
    std::int64_t code = 0;
    std::int64_t cost = 0;
    std::string msg;
};

// Model: QVUpdataUserinfoModel. A reply without a numeric "code" cannot say the change was accepted, so
// it gives no model, like a reply that is not JSON.
class QVUpdataUserinfoRequest : public QVGetBaseRequest {
  public:
    QVUpdataUserinfoRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};
