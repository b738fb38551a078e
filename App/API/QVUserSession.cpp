/*
 * Keeps the session in the secure store and converts the user's record between text and model.
 * Nothing is cached here: each read goes back to the store, so a cleared session shows at the next
 * call.
 */
#include "App/API/QVUserSession.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecureStore.h"

// Returns the text without parsing it, so a damaged record still counts as present here while
// isLoggedIn says no.
std::optional<std::string> QVUserSession::storedText() {
    return SecureStore::standard()->stringForKey(kUserinfoKey);
}

std::shared_ptr<QVUserinfoModel> QVUserSession::storedUser() {
    auto text = storedText();
    return text ? QVMapper<QVUserinfoModel>::fromJSONString(*text) : nullptr;
}

bool QVUserSession::store(const QVUserinfoModel& user) {
    return storeText(QVMapper<QVUserinfoModel>::toJSONString(user, true));
}

bool QVUserSession::storeText(const std::string& text) {
    return SecureStore::standard()->setString(text, kUserinfoKey);
}

void QVUserSession::removeUser() {
    SecureStore::standard()->removeObjectForKey(kUserinfoKey);
}

// Posts no notification; callers such as handleResponseCode announce the logout themselves.
void QVUserSession::clear() {
    auto store = SecureStore::standard();
    store->removeObjectForKey(kUserinfoKey);
    store->removeObjectForKey(kSinaTokenKey);
    auto defaults = UserDefaults::standardUserDefaults();
    // A plain copy left here would be taken for an unmigrated record by migrateFromUserDefaults at
    // the next launch and bring the user back.
    if (defaults->stringForKey(kUserinfoKey)) {
        defaults->removeObjectForKey(kUserinfoKey);
    }
}

std::optional<std::string> QVUserSession::secret(const std::string& key) {
    return SecureStore::standard()->stringForKey(key);
}

void QVUserSession::setSecret(const std::optional<std::string>& value, const std::string& key) {
    if (value && !value->empty()) {
        SecureStore::standard()->setString(*value, key);
    } else {
        SecureStore::standard()->removeObjectForKey(key);
    }
}

void QVUserSession::migrateFromUserDefaults() {
    auto defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {kUserinfoKey, kSinaTokenKey}) {
        auto plain = defaults->stringForKey(key);
        if (!plain) {
            continue;
        }
        // A value already in the secure store wins over the plain one. When the write fails, the
        // plain copy stays, so the next launch can try again.
        if (!secret(key) && !SecureStore::standard()->setString(*plain, key)) {
            continue;
        }
        defaults->removeObjectForKey(key);
        defaults->synchronize();
    }
}
