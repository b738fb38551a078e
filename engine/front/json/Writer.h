#pragma once
// The common face of the JSON text writers, so callers can pick the compact or indented form.

#include <string>

namespace json {

class Value;

class Writer {
  public:
    virtual ~Writer() = default;

    virtual std::string write(const Value& root) = 0;
    virtual void write(const Value& root, std::string& out) = 0;
};

}  // namespace json
