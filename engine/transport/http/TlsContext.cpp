/*
 * Builds the client context in its constructor, logging failures instead of throwing for the trust
 * files. Verification stays on whatever loads, so missing roots make handshakes fail rather than
 * pass unchecked.
 */
#include "engine/transport/http/TlsContext.h"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

#include "engine/front/common/Log.h"

namespace core::tarnel {

namespace ssl = boost::asio::ssl;

TlsContext::TlsContext(const std::string& caFile)
    : context_(std::make_unique<ssl::context>(ssl::context::tls_client)) {
    context_->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                          ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    SSL_CTX_set_min_proto_version(context_->native_handle(), TLS1_2_VERSION);
    context_->set_verify_mode(ssl::verify_peer);
    boost::system::error_code error;
    context_->set_default_verify_paths(error);
    // Only logged: valid_ stays true, and the extra file may still supply roots.
    if (error) {
        core::common::Log::error("core::tarnel::TlsContext(%d)::Load system trusted roots failed (%u:%s)",
                                 __LINE__, static_cast<unsigned>(error.value()), error.message().c_str());
    }
    if (caFile.empty())
        return;
    // Adds to the roots already loaded instead of replacing them.
    context_->load_verify_file(caFile, error);
    if (error) {
        valid_ = false;
        core::common::Log::error("core::tarnel::TlsContext(%d)::Load trusted roots from(%s) failed (%u:%s)",
                                 __LINE__, caFile.c_str(), static_cast<unsigned>(error.value()),
                                 error.message().c_str());
    }
}

// Defined here because the header only forward-declares ssl::context, and unique_ptr needs the
// complete type to delete it.
TlsContext::~TlsContext() = default;

}  // namespace core::tarnel
