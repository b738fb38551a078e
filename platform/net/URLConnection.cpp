/*
 * Wraps the request in a transfer, has the shared transport perform it on the caller's time, then
 * hands out the transfer's results.
 */
#include "platform/net/URLConnection.h"

#include "platform/net/HTTPTransfer.h"
#include "platform/net/HTTPTransport.h"

std::optional<std::string> URLConnection::sendSynchronousRequest(const URLRequest& request,
                                                                 std::shared_ptr<HTTPURLResponse>* response,
                                                                 std::shared_ptr<Error>* error) {
    auto transfer = std::make_shared<HTTPTransfer>();
    transfer->request = request;
    transfer->timeout = request.timeoutInterval().value_or(60);
    HTTPTransport::shared().perform(transfer);
    // Either out-pointer may be null. The response is handed over even on failure, and a success
    // overwrites the caller's error with null.
    if (response) {
        *response = transfer->response;
    }
    if (error) {
        *error = transfer->error;
    }
    if (transfer->error) {
        return std::nullopt;
    }
    // An empty body still returns a string; only a failure returns nullopt.
    return std::move(transfer->body);
}
