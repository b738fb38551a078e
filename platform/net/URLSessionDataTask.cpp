/*
 * Builds a transfer with no file path for a request and, when it ends, passes the collected body
 * to the completion.
 */
#include "platform/net/URLSessionDataTask.h"

#include "platform/net/HTTPTransfer.h"

std::shared_ptr<URLSessionDataTask> URLSessionDataTask::make(URLRequest request, double timeout,
                                                             Completion completion) {
    auto transfer = std::make_shared<HTTPTransfer>();
    transfer->request = std::move(request);
    transfer->timeout = timeout;
    return std::shared_ptr<URLSessionDataTask>(
        new URLSessionDataTask(std::move(transfer), std::move(completion)));
}

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<HTTPTransfer> transfer, Completion completion)
    : URLSessionTask(std::move(transfer)), completion_(std::move(completion)) {}

void URLSessionDataTask::deliver() {
    // Taking the completion out first means it runs at most once, and whatever it captured is
    // released when this call returns.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) {
        return;
    }
    HTTPTransfer& t = transfer();
    static const std::string kEmpty;
    // Bytes that arrived before a failure are withheld: the completion gets the empty string
    // instead.
    completion(t.error ? kEmpty : t.body, t.response, t.error);
}
