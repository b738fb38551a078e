/*
 * Builds the channel list request's address when the object is made and turns a reply into a menu
 * model; acceptedResponse stands before the write to the user defaults, so a refused reply leaves
 * the menu stored earlier in place.
 */
#include "App/API/QVRootMenuRequest.h"

#include <charconv>

#include "App/API/QVMapper.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The whole text as an optionally signed decimal integer.
std::optional<long long> rootMenuStatusValue(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars reads a leading minus but refuses a plus, so the plus is skipped here.
    if (*first == '+') {
        ++first;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // The number must reach the end of the text: "200" and "+200" give 200, while "200 " and
    // "200.0" give none.
    if (ec != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QVRootMenuRequest::QVRootMenuRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->back : std::string()) + "/tovik/channellist";
}

std::shared_ptr<QVRootMenuResponse> QVRootMenuRequest::acceptedResponse(const std::string& text) {
    auto response = QVMapper<QVRootMenuResponse>::fromJSONString(text);
    // An unreadable status yields none, which also differs from 200, so it is refused too.
    if (!response || rootMenuStatusValue(response->status) != 200) {
        return nullptr;
    }
    return response;
}

std::any QVRootMenuRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto response = acceptedResponse(*text);
    if (!response) {
        return {};
    }
    UserDefaults::standardUserDefaults()->setString(*text, kStoreKey);
    return response;
}
