/*
 * Runs the add, remove and check calls of the favourites service as commands. Each main needs a
 * logged-in user and returns before building a request when there is none. Otherwise it builds one
 * on the user host, appends its fields to the query and hands it to finishFavorCommand, which
 * waits for the reply, maps it and posts the completion. The fields must therefore be set before
 * main runs.
 */
#include "Scenes/Favorite/QVFavorCommands.h"

#include "App/API/Models/QVAddFavorRequest_Item.h"
#include "App/API/Models/QVDeleteFavorRequest_Item.h"
#include "App/API/Models/QVIsFavorRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace {

// While no hosts are set, the result is the path alone.
std::string favorCommandAddress(const char* path) {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    return (hosts ? hosts->user : std::string()) + path;
}

// The number behind the enumerator as decimal text, so a value of 2 gives "2". An unset type gives
// empty text, and the callers still send the parameter.
std::string rawTypeText(const std::optional<QVFeedItemContentType>& type) {
    return type ? std::to_string(static_cast<std::int64_t>(*type)) : std::string();
}

// Appends the items to the request's query, after what it holds; names already there stay as they are.
void appendQuery(URLRequest& request, const std::vector<URLQueryItem>& items) {
    // Appending never replaces: a query "a=1" given another a of 2 becomes "a=1&a=2". If no URL
    // can be formed from the parts, the request keeps the one it had.
    URLComponents components(request.url());
    for (const auto& item : items) {
        components.appendQueryItem(item);
    }
    if (auto url = components.url()) {
        request.setURL(*url);
    }
}

// Sends the request and, when the exchange succeeded, maps the reply into `Reply`, stores it as the
// results, sets status 1 and posts the completion; otherwise the base's checks have reported the failure.
template <class Reply>
void finishFavorCommand(BaseCommand& command, const URLRequest& request) {
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> failure;
    // Blocks the calling thread until the exchange is over. The response and the error are both
    // needed by the check that follows.
    auto body = command.sendSynchronousRequest(request, &response, &failure);
    if (!command.wasCallSuccessful(response, failure)) {
        return;
    }
    // Results and status are set before the post, so that an observer finds them in place. A
    // missing body is mapped as empty text.
    command.results = QVMapper<Reply>::fromJSONString(body.value_or(""));
    command.status = 1;
    command.sendCompletionNotification();
}

}  // namespace

QVFavorCommand::QVFavorCommand() {
    completionNotificationName = kNotificationName;
}

// Copies the inputs only; results and status start fresh, and the constructor sets the
// notification name again. A new input field has to be added here too, or the copy loses it.
std::shared_ptr<BaseCommand> QVFavorCommand::newInstance() const {
    auto fresh = std::make_shared<QVFavorCommand>();
    fresh->id = id;
    fresh->type = type;
    fresh->categoryID = categoryID;
    fresh->source = source;
    fresh->aid = aid;
    fresh->tid = tid;
    return fresh;
}

URLRequest QVFavorCommand::createFavorRequest(const std::string& address) {
    auto request = createRequestObject(address);
    // The favourites service reads the device and network from these even where the common parameters
    // carry the same names.
    std::string network = "wifi";
    // Only the status 1 swaps in the mobile network's name; every other value is sent as "wifi".
    if (GlobalSingleton::shared()->networkStatusValue() == 1) {
        network = GlobalSingleton::mobileStatus();
    }
    appendQuery(request, {{"p", "0"},
                          {"pl1", "0"},
                          {"pl2", "01"},
                          {"appid", "0"},
                          {"auid", QVDeviceInfo::currentFacts().deviceIdentifier.value_or("")},
                          {"nt", network},
                          {"token", TovikAPI::storedUserToken()}});
    return request;
}

void QVFavorCommand::main() {
    if (!isUserLoggedIn()) {
        return;
    }
    auto request = createFavorRequest(favorCommandAddress("/tovik/addcollection"));
    std::vector<URLQueryItem> items{
        {"cid", categoryID}, {"type", rawTypeText(type)}, {"aid", aid}, {"tid", tid}};
    // The source is left out when empty, while the four parameters above are sent even without a
    // value.
    if (!source.empty()) {
        items.push_back({"source", source});
    }
    appendQuery(request, items);
    finishFavorCommand<QVAddFavorRequest_Item>(*this, request);
}

QVDisfavorCommand::QVDisfavorCommand() {
    completionNotificationName = kNotificationName;
}

std::shared_ptr<BaseCommand> QVDisfavorCommand::newInstance() const {
    auto fresh = std::make_shared<QVDisfavorCommand>();
    fresh->id = id;
    fresh->type = type;
    return fresh;
}

// The same steps as adding, but on the plain request without the device and network parameters, so
// the token is appended here.
void QVDisfavorCommand::main() {
    if (!isUserLoggedIn()) {
        return;
    }
    auto request = createRequestObject(favorCommandAddress("/tovik/removecollection"));
    appendQuery(request, {{"id", id}, {"type", rawTypeText(type)}, {"token", TovikAPI::storedUserToken()}});
    finishFavorCommand<QVDeleteFavorRequest_Item>(*this, request);
}

QVCheckFavorCommand::QVCheckFavorCommand() {
    completionNotificationName = kNotificationName;
}

std::shared_ptr<BaseCommand> QVCheckFavorCommand::newInstance() const {
    auto fresh = std::make_shared<QVCheckFavorCommand>();
    fresh->id = id;
    fresh->type = type;
    return fresh;
}

void QVCheckFavorCommand::main() {
    auto user = TovikAPI::storedUser();
    // Reads the user once, so the token checked is the token sent. Without one it returns
    // silently, with no status set and no completion posted.
    if (!user || !user->token || user->token->empty()) {
        return;
    }
    auto request = createRequestObject(favorCommandAddress("/tovik/checkcollection"));
    appendQuery(request, {{"type", rawTypeText(type)}, {"id", id}, {"token", *user->token}});
    finishFavorCommand<QVIsFavorRequest_Item>(*this, request);
}
