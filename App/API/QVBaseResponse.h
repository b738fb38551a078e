#pragma once
// The base of the reply models that carry a "status" text; subclasses start their key table with
// inherit(QVBaseResponse::keyTable()) and bind their own keys after it.

#include <string>

#include "App/API/QVKeyTable.h"

class QVBaseResponse {
  public:
    virtual ~QVBaseResponse() = default;

    std::string status;

    static const QVKeyTable<QVBaseResponse>& keyTable();
};
