/*
 * Feeds a table of Boost error codes through portableErrorNumber and then gives the resulting
 * number to portableErrorName, comparing both results with the row. The name is looked up from the
 * computed number and not from the row's, so one wrong mapping usually fails both expectations.
 */
#include "engine/transport/http/NetworkError.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <cerrno>

namespace core::tarnel {
namespace {

namespace asio = boost::asio;

TEST(NetworkErrorTest, EveryAsioCategoryGetsItsOwnNumberAndName) {
    struct Case {
        boost::system::error_code error;
        int number;
        const char* name;
    };
    // Raw values repeat between categories: on POSIX systems asio::error::eof and ENOENT are both
    // 2. The rows therefore need the category to come out apart, while plain system errors keep
    // their errno value.
    const Case cases[] = {
        {{}, 0, "success"},
        {asio::error::eof, kEndOfStream, "end_of_stream"},
        {asio::error::already_open, kAlreadyOpen, "already_open"},
        {asio::error::host_not_found, kHostNotFound, "host_not_found"},
        {asio::error::host_not_found_try_again, kHostNotFoundTryAgain, "host_not_found_try_again"},
        {asio::error::no_data, kHostHasNoData, "host_has_no_data"},
        {asio::error::no_recovery, kResolverNoRecovery, "resolver_no_recovery"},
        {asio::error::service_not_found, kServiceNotFound, "service_not_found"},
        {asio::error::socket_type_not_supported, kSocketTypeNotSupported, "socket_type_not_supported"},
        {asio::ssl::error::stream_truncated, kTlsStreamTruncated, "tls_stream_truncated"},
        {asio::error::connection_refused, ECONNREFUSED, "connection_refused"},
        {asio::error::connection_reset, ECONNRESET, "connection_reset"},
        {asio::error::operation_aborted, ECANCELED, "operation_canceled"},
        {boost::system::error_code(ENOENT, boost::system::generic_category()), ENOENT,
         "no_such_file_or_directory"},
    };
    for (const auto& item : cases) {
        // EXPECT failures let the loop go on, so the message tells which row failed.
        SCOPED_TRACE(item.error.message());
        int number = portableErrorNumber(item.error);
        EXPECT_EQ(number, item.number);
        EXPECT_STREQ(portableErrorName(number), item.name);
    }
}

}  // namespace
}  // namespace core::tarnel
