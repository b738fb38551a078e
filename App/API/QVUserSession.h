#pragma once
// The stored session: the logged-in user's record (pretty-printed JSON under "userinfo") and the outside
// accounts' tokens ("sinaToken"), kept in the secure store, never in the plain user defaults. A user counts
// as logged in while a record can be read. Safe to read from any thread.

#include <memory>
#include <optional>
#include <string>

struct QVUserinfoModel;

// Posted, with no object, after a login stored its record ("login", then QVUserPostNotiName.Login) and
// before a logout removes it ("willLogout").
inline constexpr const char* QVLoginNotification = "login";
inline constexpr const char* QVWillLogoutNotification = "willLogout";

class QVUserSession {
  public:
    static constexpr const char* kUserinfoKey = "userinfo";
    static constexpr const char* kSinaTokenKey = "sinaToken";

    static std::optional<std::string> storedText();
    // None when nothing is stored or the text is not a JSON object.
    static std::shared_ptr<QVUserinfoModel> storedUser();
    static bool isLoggedIn() { return storedUser() != nullptr; }
    // Replaces the stored record with `user`, pretty-printed; false when the store could not be written.
    static bool store(const QVUserinfoModel& user);
    static bool storeText(const std::string& text);
    // Removes the record only.
    static void removeUser();
    // Ends the session on this device: the record and every outside token go. Needs no network.
    static void clear();

    static std::optional<std::string> secret(const std::string& key);
    // An empty value removes the key.
    static void setSecret(const std::optional<std::string>& value, const std::string& key);

    // An older build kept the record in the plain user defaults: move it into the secure store and remove
    // the plain copy. Run once at launch.
    static void migrateFromUserDefaults();
};
