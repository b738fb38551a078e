#pragma once
// Portable numbers and names for the errors of socket, resolver and TLS operations. System errors keep
// their errno number and name; end of stream, the resolver's own errors and TLS errors have no errno
// and get numbers above the errno range, each with a name of its own.

namespace boost::system {
class error_code;
}

namespace core::tarnel {

enum PortableNetworkError : int {
    kAlreadyOpen = 1001,
    kEndOfStream = 1002,
    kElementNotFound = 1003,
    kDescriptorSetFailure = 1004,
    kHostNotFound = 1011,
    kHostNotFoundTryAgain = 1012,
    kHostHasNoData = 1013,
    kResolverNoRecovery = 1014,
    kServiceNotFound = 1021,
    kSocketTypeNotSupported = 1022,
    kTlsError = 1031,
    kTlsStreamTruncated = 1032,
    kUnknownNetworkError = 1099,
};

// 0 for no error.
int portableErrorNumber(const boost::system::error_code& error);
// "end_of_stream", "host_not_found", ... for the numbers above, the errno names below them.
const char* portableErrorName(int number);

}  // namespace core::tarnel
