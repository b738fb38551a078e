#include "engine/front/json/ScalarText.h"

#include <cstdio>
#include <cstring>

#include "engine/front/json/Value.h"

namespace json {

namespace {

bool needsEscaping(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string scalarText(const Value& value) {
    switch (value.type()) {
        case nullValue:
            return "null";
        case booleanValue:
            return value.asBool() ? "true" : "false";
        case stringValue:
            return quotedString(value.asCString());
        case arrayValue:
        case objectValue:
            return "";
        default:
            // Numbers, including number texts, read the same through asString.
            return value.asString();
    }
}

std::string quotedString(const char* text) {
    if (!needsEscaping(text)) {
        return "\"" + std::string(text) + "\"";
    }
    std::string result;
    result.reserve(std::strlen(text) * 2 + 3);
    result += '"';
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\b':
                result += "\\b";
                break;
            case '\f':
                result += "\\f";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(c));
                    result += escaped;
                } else {
                    result += static_cast<char>(c);
                }
                break;
        }
    }
    result += '"';
    return result;
}

}  // namespace json
