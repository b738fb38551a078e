/*
 * Translates Boost error codes into one flat range of integers and those integers into names. The
 * numeric value alone is ambiguous across categories, so the category is examined first and the
 * value only within it.
 */
#include "engine/transport/http/NetworkError.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/system/error_code.hpp>

#include "engine/front/common/SystemUtils.h"

namespace core::tarnel {

namespace asio = boost::asio;

// For example, asio's eof has the raw value 2, which read as an errno would be ENOENT; going by
// its category gives 1002 instead.
int portableErrorNumber(const boost::system::error_code& error) {
    if (!error)
        return 0;
    const auto& category = error.category();
    if (category == boost::system::system_category() || category == boost::system::generic_category())
        return error.value();
    if (category == asio::error::get_misc_category()) {
        switch (error.value()) {
            case asio::error::already_open:
                return kAlreadyOpen;
            case asio::error::eof:
                return kEndOfStream;
            case asio::error::not_found:
                return kElementNotFound;
            case asio::error::fd_set_failure:
                return kDescriptorSetFailure;
            default:
                return kUnknownNetworkError;
        }
    }
    if (category == asio::error::get_netdb_category()) {
        switch (error.value()) {
            case asio::error::host_not_found:
                return kHostNotFound;
            case asio::error::host_not_found_try_again:
                return kHostNotFoundTryAgain;
            case asio::error::no_data:
                return kHostHasNoData;
            case asio::error::no_recovery:
                return kResolverNoRecovery;
            default:
                return kUnknownNetworkError;
        }
    }
    if (category == asio::error::get_addrinfo_category()) {
        // The addrinfo category is reduced to two results: whatever is not service_not_found
        // counts as an unsupported socket type.
        return error.value() == asio::error::service_not_found ? kServiceNotFound : kSocketTypeNotSupported;
    }
    // A truncated stream, where the peer closed TCP without a TLS close notification, keeps its
    // own number. Other stream errors, and the OpenSSL errors below, share kTlsError, so their
    // detail survives only in the original error's message.
    if (category == asio::ssl::error::get_stream_category())
        return error.value() == asio::ssl::error::stream_truncated ? kTlsStreamTruncated : kTlsError;
    if (category == asio::error::get_ssl_category())
        return kTlsError;
    // A category of its own may still map onto an errno condition.
    auto condition = error.default_error_condition();
    // By default a category returns a condition of its own, which fails this test and ends as
    // unknown. Only a true mapping to errno passes.
    if (condition.category() == boost::system::generic_category())
        return condition.value();
    return kUnknownNetworkError;
}

// Numbers without a case here, 0 included, are looked up as errno values.
const char* portableErrorName(int number) {
    switch (number) {
        case kAlreadyOpen:
            return "already_open";
        case kEndOfStream:
            return "end_of_stream";
        case kElementNotFound:
            return "element_not_found";
        case kDescriptorSetFailure:
            return "descriptor_set_failure";
        case kHostNotFound:
            return "host_not_found";
        case kHostNotFoundTryAgain:
            return "host_not_found_try_again";
        case kHostHasNoData:
            return "host_has_no_data";
        case kResolverNoRecovery:
            return "resolver_no_recovery";
        case kServiceNotFound:
            return "service_not_found";
        case kSocketTypeNotSupported:
            return "socket_type_not_supported";
        case kTlsError:
            return "tls_error";
        case kTlsStreamTruncated:
            return "tls_stream_truncated";
        case kUnknownNetworkError:
            return "unknown_network_error";
        default:
            return core::common::errcName(number);
    }
}

}  // namespace core::tarnel
