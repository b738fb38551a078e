#pragma once
// The devserver's stand-in for the user service and the WeChat open API, with the state a login needs:
//   /tovik/smcode          issues a 6-digit code for "phone_number" (valid until expired)
//   /tovik/login           type 0: "phone_number" + "sm_code"; types 1-3: "openid" signed with the salt;
//                          "is_first" is 0 on an account's first login, 1 after
//   /tovik/logout          accepts any token
//   /tovik/modifyuser      needs the token of a logged-in user; changes that user's profile
//   /tovik/fileupload      a multipart POST whose part "upload" is image/jpeg, at most 2 MiB
//   /sns/oauth2/access_token, /sns/userinfo   the WeChat open API (fixtures/user/)
//   /2/users/show.json     the Weibo open API's profile of "uid" for its "access_token" (fixtures/user/)
//   /dev/sms/code?phone_number=N    the code last issued for N (what the phone would receive)
//   /dev/sms/expire?phone_number=N  makes that code expired
//   /tovik/syncplayrecord, /tovik/batchplayrecord   the play history of the user logged in with the
//                          token (query, or the batch body's "token"); any other token is refused with
//                          code 100005, as the service refuses an ended session
//   /dev/user?token=T               the profile the service holds for T
//   /dev/history?token=T            the play history the service holds for T's user
//   /dev/history/refuse?count=N     the next N batches are refused with code 9
//   /dev/session?token=T&uid=U      makes T a session of user U (for tests that need no login)
// The test secrets (salt, WeChat app id and secret, Weibo token and user id) are in
// fixtures/user/secrets.json.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
struct Request;
}

class UserRoutes {
  public:
    explicit UserRoutes(std::filesystem::path fixturesDir);
    ~UserRoutes();

    // Fills status and body when the request is one of these routes; false for any other request.
    bool reply(const httplib::Request& req, int& status, std::string& body);
    // The user id of the session `token` names; none for an empty token or one the service does not hold.
    std::optional<std::string> userOf(const std::string& token);

  private:
    struct State;
    std::filesystem::path fixturesDir_;
    std::mutex mutex_;
    std::unique_ptr<State> state_;
};
