/*
 * Both functions are single Error::make calls, so callers tell the errors apart by domain and
 * code.
 */
#include "App/Error+QV.h"

#include <nlohmann/json.hpp>

std::shared_ptr<Error> initWithMsg(const std::string& message) {
    return Error::make(QVGeneralErrorDomain, 0, nlohmann::json{{QVErrorInfoKey, message}});
}

std::shared_ptr<Error> QVNotLoginError() {
    return Error::make(QVErrorDomain, QVNotLoginErrorCode);
}
