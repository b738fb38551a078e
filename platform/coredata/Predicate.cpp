/*
 * Each factory fixes the kind and hands its arguments to the private constructor; `isFalse` stores
 * `false` as its value.
 */
#include "platform/coredata/Predicate.h"

Predicate Predicate::equals(std::string attribute, AttributeValue value) {
    return Predicate(Kind::Equals, std::move(attribute), std::move(value));
}

Predicate Predicate::contains(std::string attribute, std::string text) {
    return Predicate(Kind::Contains, std::move(attribute), std::move(text));
}

Predicate Predicate::isFalse(std::string attribute) {
    return Predicate(Kind::IsFalse, std::move(attribute), false);
}
