#pragma once
// A fetch condition on one attribute, in the three forms the application uses: equality ("%K=%@"),
// substring ("%K CONTAINS %@", case-sensitive, the searched text taken literally) and boolean false
// ("%K==NO"). The store turns it into SQL with the value as a bound parameter.

#include <string>

#include "platform/coredata/EntityDescription.h"

class Predicate {
  public:
    enum class Kind { Equals, Contains, IsFalse };

    // Rows whose attribute equals the value; the missing value matches rows where the attribute is unset.
    static Predicate equals(std::string attribute, AttributeValue value);
    // Rows whose text attribute contains the text literally.
    static Predicate contains(std::string attribute, std::string text);
    // Rows whose attribute is false (0).
    static Predicate isFalse(std::string attribute);

    Kind kind() const { return kind_; }
    const std::string& attribute() const { return attribute_; }
    const AttributeValue& value() const { return value_; }

  private:
    Predicate(Kind kind, std::string attribute, AttributeValue value)
        : kind_(kind), attribute_(std::move(attribute)), value_(std::move(value)) {}

    Kind kind_;
    std::string attribute_;
    AttributeValue value_;
};
