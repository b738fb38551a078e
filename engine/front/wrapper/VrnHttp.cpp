#include "engine/front/wrapper/VrnHttp.h"

#include <algorithm>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"

double vrnRequestWait(double seconds) {
    return RunLoop::main().isCurrentThread() ? std::min(seconds, kVrnMainLoopTimeout) : seconds;
}

VrnReply vrnGet(const std::string& address, double seconds) {
    VrnReply reply;
    auto url = URL::URLWithString(address);
    if (!url) {
        reply.error = Error::make(URLErrorDomain, URLErrorBadURL);
        return reply;
    }
    double wait = vrnRequestWait(seconds);
    std::shared_ptr<HTTPURLResponse> response;
    reply.body = URLConnection::sendSynchronousRequest(URLRequest(*url, wait), &response, &reply.error);
    if (response)
        reply.status = response->statusCode();
    return reply;
}
