#pragma once
// A task whose reply body is collected in memory and handed to its completion with the response or the
// error.

#include <functional>
#include <memory>
#include <string>

#include "platform/net/URLSessionTask.h"

class URLSessionDataTask : public URLSessionTask {
  public:
    // (body, response, error): on failure the body is empty, the error set, and the response set only when
    // one had begun to arrive.
    using Completion =
        std::function<void(const std::string&, std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error>)>;

    static std::shared_ptr<URLSessionDataTask> make(URLRequest request, double timeout,
                                                    Completion completion);

  protected:
    void deliver() override;

  private:
    URLSessionDataTask(std::shared_ptr<HTTPTransfer> transfer, Completion completion);

    Completion completion_;
};
