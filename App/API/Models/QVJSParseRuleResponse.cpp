#include "App/API/Models/QVJSParseRuleResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVJSParseRuleResponse>& QVJSParseRuleResponse::keyTable() {
    static const auto table = QVKeyTable<QVJSParseRuleResponse>()
                                  .bind("code", &QVJSParseRuleResponse::code)
                                  .bind("version", &QVJSParseRuleResponse::version);
    return table;
}

bool QVJSParseRuleResponse::operator==(const QVJSParseRuleResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(version, other.version);
}
