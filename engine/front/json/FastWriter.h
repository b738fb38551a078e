#pragma once
// Writes a json::Value as compact one-line JSON (members in key order, no trailing line break):
// the form most local API replies carry.

#include <string>

#include "engine/front/json/Writer.h"

namespace json {

class FastWriter : public Writer {
  public:
    std::string write(const Value& root) override;
    void write(const Value& root, std::string& out) override;

  private:
    void writeValue(const Value& value);

    std::string document_;
};

}  // namespace json
