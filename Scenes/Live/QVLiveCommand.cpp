/*
 * Gives the live commands their common steps: building an address, adding the token, sending the
 * request and judging the status text. Each newly constructed command draws a number from a
 * process-wide counter, while copies keep the number they were copied with.
 */
#include "Scenes/Live/QVLiveCommand.h"

#include <atomic>
#include <cctype>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "App/API/TovikAPI.h"
#include "App/View/URLRequest+QV.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace {

std::uint64_t nextLiveRequestId() {
    static std::atomic<std::uint64_t> next{1};
    // The atomic increment keeps two threads from drawing the same number. Counting starts at 1.
    return next++;
}

}  // namespace

QVLiveCommand::QVLiveCommand() : requestId(nextLiveRequestId()) {}

std::string QVLiveCommand::playAddress(const std::string& path) {
    std::string host;
    if (const auto& hosts = TovikAPI::sharedInstance()._hosts) {
        host = hosts->play;
    }
    return host + path;
}

void QVLiveCommand::appendToken(URLRequest& request) {
    auto user = QVUserSession::storedUser();
    if (user && user->token) {
        setQuery(request, "token", *user->token);
    }
}

bool QVLiveCommand::statusIsSuccess(const std::string& status) {
    std::size_t i = 0;
    // A lone sign or an empty text has no digits and is refused just below.
    if (!status.empty() && (status[0] == '+' || status[0] == '-')) {
        i = 1;
    }
    if (i == status.size()) {
        return false;
    }
    long long value = 0;
    for (; i < status.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(status[i]))) {
            return false;
        }
        value = value * 10 + (status[i] - '0');
        // Stopping above 1000 keeps a long run of digits from overflowing the value.
        if (value > 1000) {
            return false;
        }
    }
    // "+200" and "0200" pass; "-200" also reaches 200 in the loop, so its sign has to be checked
    // here.
    return status[0] != '-' && value == 200;
}

std::optional<std::string> QVLiveCommand::fetch(const URLRequest& request,
                                                std::shared_ptr<Error>& transferError) {
    std::shared_ptr<HTTPURLResponse> response;
    auto body = sendSynchronousRequest(request, &response, &transferError);
    if (!wasCallSuccessful(response, transferError) || !body) {
        return std::nullopt;
    }
    return body;
}
