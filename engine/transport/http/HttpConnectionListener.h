#pragma once
// Receives every complete request of an HttpServer's connections.

#include <memory>

namespace core::tarnel {

class HttpConnection;

class HttpConnectionListener {
  public:
    // True when the request was handled (answered now or later); false lets the connection answer 404.
    virtual bool onRequest(const std::shared_ptr<HttpConnection>& connection) = 0;

  protected:
    ~HttpConnectionListener() = default;
};

}  // namespace core::tarnel
