#pragma once
// Writes a json::Value as indented, human-readable JSON with its comments; short arrays of scalars
// stay on one line.

#include <string>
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
    void pushValue(const std::string& value);
    void writeIndent();
    void writeWithIndent(const std::string& value);
    void indent();
    void unindent();
    void writeCommentBeforeValue(const Value& root);
    void writeCommentAfterValueOnSameLine(const Value& root);

    std::string document_;
    std::vector<std::string> childValues_;
    std::string indentString_;
    int rightMargin_ = 74;
    int indentSize_ = 3;
    bool addChildValues_ = false;
};

}  // namespace json
