/*
 * Copies the record's fields and then the caller's extras into one parameter map; that order is
 * what lets an extra win.
 */
#include "Scenes/Stat/QVStatBaseRequest.h"

#include "Scenes/Stat/Serializable.h"

QVStatBaseRequest::QVStatBaseRequest(const Serializable& record, const std::optional<QVParams>& otherItems) {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    // The host's root: records carry no endpoint path.
    urlHeader = hosts ? hosts->stat : std::string();
    auto dictionary = record.toDictionary();
    for (auto& [key, value] : dictionary.items()) {
        dynamicParameters[key] = value;
    }
    // A field a=1 with an extra a=2 goes out as a=2.
    if (otherItems) {
        for (const auto& [key, value] : *otherItems) {
            dynamicParameters[key] = value;
        }
    }
}
