#pragma once
// Writes a json::Value as indented, human-readable JSON with its comments; short arrays of scalars
// stay on one line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/json/Writer.h"

namespace json {

class StyledWriter : public Writer {
  public:
    std::string write(const Value& root) override;
    void write(const Value& root, std::string& out) override;

  private:
    void writeValue(const Value& value);
    void writeArrayValue(const Value& value);
    bool isMultilineArray(const Value& value);
    void pushValue(std::string_view value);
    void writeIndent();
    void writeWithIndent(std::string_view value);
    void indent();
    void unindent();
    void writeCommentBeforeValue(const Value& root);
    void writeCommentAfterValueOnSameLine(const Value& root);
    std::string_view childValue(size_t index) const;

    std::string document_;
    // The child texts of the one-line array test, one after the other; childEnds_ holds where each ends.
    std::string childValues_;
    std::vector<size_t> childEnds_;
    std::string indentString_;
    int rightMargin_ = 74;
    int indentSize_ = 3;
    bool addChildValues_ = false;
};

}  // namespace json
