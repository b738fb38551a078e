#pragma once
// The TLS settings that a caller's HTTPS requests share: TLS 1.2 or later, the system's trusted roots
// plus, when given, the certificates of one more file (a private authority), and peer verification.

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace core::tarnel {

class TlsContext {
  public:
    explicit TlsContext(const std::string& caFile = std::string());
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // False when the extra certificate file could not be read; the system roots still apply.
    bool valid() const { return valid_; }
    boost::asio::ssl::context& context() { return *context_; }

  private:
    std::unique_ptr<boost::asio::ssl::context> context_;
    bool valid_ = true;
};

}  // namespace core::tarnel
