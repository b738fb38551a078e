/*
 * Builds, copies and words errors whose user information sits behind an owning pointer, so the
 * header gets by with the JSON library's forward declarations. The constructors make sure that
 * information is a JSON object, copying clones it, and the text methods read it through
 * userInfo(), which also covers the empty pointer a move leaves behind.
 */
#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

namespace {
// Null means the code has no wording of its own, which sends localizedDescription() on to its
// generic sentence.
const char* urlErrorText(long code) {
    switch (code) {
        case URLErrorCancelled:
            return "cancelled";
        case URLErrorBadURL:
            return "bad URL";
        case URLErrorTimedOut:
            return "The request timed out.";
        case URLErrorUnsupportedURL:
            return "unsupported URL";
        case URLErrorCannotFindHost:
            return "A server with the specified hostname could not be found.";
        case URLErrorCannotConnectToHost:
            return "Could not connect to the server.";
        case URLErrorNetworkConnectionLost:
            return "The network connection was lost.";
        case URLErrorNotConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case URLErrorBadServerResponse:
            return "bad server response";
        default:
            return nullptr;
    }
}

// Anything but an object, such as null or an array, is replaced by an empty object, so lookups by
// key can rely on the type.
nlohmann::json objectOrEmpty(const nlohmann::json& info) {
    return info.is_object() ? info : nlohmann::json::object();
}
}  // namespace

Error::Error(std::string domain, long code)
    : domain_(std::move(domain)),
      code_(code),
      userInfo_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

Error::Error(std::string domain, long code, const nlohmann::json& userInfo)
    : domain_(std::move(domain)),
      code_(code),
      userInfo_(std::make_unique<nlohmann::json>(objectOrEmpty(userInfo))) {}

Error::Error(const Error& other)
    : domain_(other.domain_),
      code_(other.code_),
      userInfo_(std::make_unique<nlohmann::json>(*other.userInfo_)) {}

Error& Error::operator=(const Error& other) {
    if (this != &other) {
        domain_ = other.domain_;
        code_ = other.code_;
        userInfo_ = std::make_unique<nlohmann::json>(*other.userInfo_);
    }
    return *this;
}

// Defaulted here and not in the header because destroying the unique_ptr's target needs the
// complete JSON type.
Error::Error(Error&& other) noexcept = default;
Error& Error::operator=(Error&& other) noexcept = default;
Error::~Error() = default;

std::shared_ptr<Error> Error::make(std::string domain, long code) {
    return std::make_shared<Error>(std::move(domain), code);
}

std::shared_ptr<Error> Error::make(std::string domain, long code, const nlohmann::json& userInfo) {
    return std::make_shared<Error>(std::move(domain), code, userInfo);
}

std::shared_ptr<Error> Error::withDescription(std::string domain, long code, const std::string& description) {
    return make(std::move(domain), code, nlohmann::json{{LocalizedDescriptionKey, description}});
}

const nlohmann::json& Error::userInfo() const {
    // A moved-from error still answers with an empty object.
    static const nlohmann::json empty = nlohmann::json::object();
    return userInfo_ ? *userInfo_ : empty;
}

std::string Error::localizedDescription() const {
    const auto& info = userInfo();
    auto found = info.find(LocalizedDescriptionKey);
    // A description that is not a string is passed over, since get<std::string>() would throw on
    // it.
    if (found != info.end() && found->is_string()) {
        return found->get<std::string>();
    }
    // In this domain code -1001 gives "The request timed out.", while -1 has no entry and ends as
    // "The operation couldn’t be completed. (NSURLErrorDomain error -1.)".
    if (domain_ == URLErrorDomain) {
        if (const char* text = urlErrorText(code_)) {
            return text;
        }
    }
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string Error::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() +
           "\"";
}
