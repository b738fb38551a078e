#pragma once
// Parameter object of the WeChat access-token request: written to JSON it gives "appid", "secret", "code"
// and "grant_type". The application id and secret come from the settings PALVUE_WECHAT_APPID and
// PALVUE_WECHAT_SECRET; the secret is never part of a description or log line, so this class has none.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVWeChatTokenRequest {
    static constexpr const char* kPath = "/sns/oauth2/access_token";
    static constexpr const char* kAppIdSetting = "PALVUE_WECHAT_APPID";
    static constexpr const char* kSecretSetting = "PALVUE_WECHAT_SECRET";

    std::string appid = setting(kAppIdSetting);
    std::string secret = setting(kSecretSetting);
    // Set by the login flow from the platform's authorisation answer.
    std::string code;
    std::string grant_type = "authorization_code";

    static const QVKeyTable<QVWeChatTokenRequest>& keyTable();

  private:
    static std::string setting(const char* name);
};
