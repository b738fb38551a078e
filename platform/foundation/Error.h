#pragma once
// The error object of the application side: a domain, a code and user information, as URL loading, the
// socket layer and the app's own requests report failures. Shared by pointer (std::shared_ptr<Error>).

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Domain of URL-loading failures and the codes the app tells apart.
inline constexpr const char* URLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : long {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorBadServerResponse = -1011,
    URLErrorNotConnectedToInternet = -1009,
    URLErrorDataNotAllowed = -1020,
    URLErrorDataLengthExceedsMaximum = -1103,
    URLErrorCannotCreateFile = -3000,
    URLErrorCannotWriteToFile = -3003,
};

// Domain of the socket layer under the embedded servers; code 1 is its configuration error (for example a
// listening socket that is already accepting).
inline constexpr const char* SocketErrorDomain = "SocketErrorDomain";
inline constexpr long SocketErrorBadConfig = 1;

// Domain of file, JSON and property-list failures.
inline constexpr const char* CocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr long CocoaErrorFileNoSuchFile = 4;
inline constexpr long CocoaErrorFileReadUnknown = 256;
inline constexpr long CocoaErrorFileWriteUnknown = 512;
inline constexpr long CocoaErrorPropertyListRead = 3840;
inline constexpr long CocoaErrorPropertyListWrite = 3851;

// Domain of operating-system error numbers (errno).
inline constexpr const char* POSIXErrorDomain = "NSPOSIXErrorDomain";

// User-information keys with a meaning to Error itself.
inline constexpr const char* LocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* URLErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

class Error {
  public:
    Error(std::string domain, long code);
    Error(std::string domain, long code, const nlohmann::json& userInfo);
    Error(const Error& other);
    Error& operator=(const Error& other);
    Error(Error&& other) noexcept;
    Error& operator=(Error&& other) noexcept;
    ~Error();

    static std::shared_ptr<Error> make(std::string domain, long code);
    static std::shared_ptr<Error> make(std::string domain, long code, const nlohmann::json& userInfo);
    // An error of `domain`/`code` whose user information holds `description` as its localized description.
    static std::shared_ptr<Error> withDescription(std::string domain, long code,
                                                  const std::string& description);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // Always an object (empty when none was given).
    const nlohmann::json& userInfo() const;

    // The user information's localized description when it has one, else a text made from the domain and
    // code (with the platform's wording for the URL-loading codes).
    std::string localizedDescription() const;
    // "Error Domain=<domain> Code=<code> \"<localized description>\"", as logs print an error.
    std::string description() const;

    bool is(const char* domain, long code) const { return code_ == code && domain_ == domain; }

  private:
    std::string domain_;
    long code_;
    std::unique_ptr<nlohmann::json> userInfo_;
};
