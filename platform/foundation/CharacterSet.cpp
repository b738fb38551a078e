/*
 * Builds sets by value: the named sets start from letters and digits and chain adding and
 * removing, each of which returns a changed copy and leaves its source alone.
 */
#include "platform/foundation/CharacterSet.h"

namespace {
constexpr std::string_view kSubDelimiters = "!$&'()*+,;=";
}

CharacterSet CharacterSet::characterSetWithCharactersInString(std::string_view characters) {
    return CharacterSet().adding(characters);
}

CharacterSet CharacterSet::alphanumericCharacterSet() {
    CharacterSet set;
    for (int c = 0; c < 128; ++c) {
        // Plain ranges keep the result independent of the C locale, unlike isalnum.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            set.bits_.set(c);
        }
    }
    return set;
}

CharacterSet CharacterSet::URLUnreservedCharacterSet() {
    return alphanumericCharacterSet().adding("-_.~");
}

CharacterSet CharacterSet::URLQueryAllowedCharacterSet() {
    return URLUnreservedCharacterSet().adding(kSubDelimiters).adding(":@/?");
}

CharacterSet CharacterSet::URLPathAllowedCharacterSet() {
    // The semicolon comes in with the sub-delimiters, so it has to be removed after they are
    // added.
    return URLUnreservedCharacterSet().adding(kSubDelimiters).removing(";").adding(":@/");
}

CharacterSet CharacterSet::adding(std::string_view characters) const {
    CharacterSet set = *this;
    // The unsigned type matters: where char is signed, a UTF-8 byte would be negative, pass the
    // test below 128 and give a wrong index.
    for (unsigned char c : characters) {
        if (c < 128) {
            set.bits_.set(c);
        }
    }
    return set;
}

CharacterSet CharacterSet::removing(std::string_view characters) const {
    CharacterSet set = *this;
    for (unsigned char c : characters) {
        if (c < 128) {
            set.bits_.reset(c);
        }
    }
    return set;
}
