#pragma once
// The application's own errors: a general one carrying a message (an unusable stream, live stream or
// upgrade reply) and the one saying that no user is logged in.

#include <memory>
#include <string>

#include "platform/foundation/Error.h"

inline constexpr const char* QVGeneralErrorDomain = "com.tovik.error";
inline constexpr const char* QVErrorDomain = "QVErrorDomain";
inline constexpr long QVNotLoginErrorCode = -10001;
// User-information key of the general error's message.
inline constexpr const char* QVErrorInfoKey = "info";

// Domain "com.tovik.error", code 0, user information {"info": message}.
std::shared_ptr<Error> initWithMsg(const std::string& message);
// Domain "QVErrorDomain", code -10001, no user information.
std::shared_ptr<Error> QVNotLoginError();
