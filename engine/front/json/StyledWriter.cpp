/*
 * Turns a value tree into indented text by walking it recursively and appending to document_,
 * which for the length of a write is the caller's own string. Objects take one line per member. An
 * array is first measured by isMultilineArray, which writes the elements' texts into childValues_
 * instead of document_ while addChildValues_ is set; writeArrayValue then lays those texts out on
 * one line or one per line, without producing them again. writeIndent decides from the last
 * character written whether a new line is due, so the order of appends matters.
 */
#include "engine/front/json/StyledWriter.h"

#include "engine/front/json/ScalarText.h"
#include "engine/front/json/Value.h"

namespace json {

namespace {

// Appends a comment with its line breaks normalised: "\r\n" and a lone "\r" become "\n". The whole
// text is written, bytes after a NUL included, so a block comment keeps its closing "*/".
void appendComment(std::string& out, const std::string& text) {
    size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        char c = text[i];
        if (c == '\r') {
            // Skipping the "\n" of a pair here keeps "a\r\nb" from becoming two line breaks; the
            // single break is added below for both cases.
            if (i + 1 < size && text[i + 1] == '\n') {
                ++i;
            }
            out += '\n';
        } else {
            out += c;
        }
    }
}

bool isNonEmptyContainer(const Value& value) {
    return (value.type() == arrayValue || value.type() == objectValue) && value.size() > 0;
}

}  // namespace

std::string StyledWriter::write(const Value& root) {
    std::string out;
    write(root, out);
    return out;
}

void StyledWriter::write(const Value& root, std::string& out) {
    // Writing into the caller's string keeps whatever room it already has.
    document_.swap(out);
    document_.clear();
    // State that decides where output goes and how deep it is indented starts afresh, so a write
    // that ended early through an exception does not affect this one.
    addChildValues_ = false;
    indentString_.clear();
    writeCommentBeforeValue(root);
    writeValue(root);
    writeCommentAfterValueOnSameLine(root);
    out.swap(document_);
    document_.clear();
}

void StyledWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case arrayValue:
            writeArrayValue(value);
            break;
        case objectValue: {
            if (value.size() == 0) {
                pushValue("{}");
                break;
            }
            writeWithIndent("{");
            indent();
            auto it = value.begin();
            for (;;) {
                const Value& childValue = *it;
                writeCommentBeforeValue(childValue);
                writeIndent();
                appendQuoted(document_, it.memberName());
                document_.append(" : ", 3);
                writeValue(childValue);
                if (++it == value.end()) {
                    writeCommentAfterValueOnSameLine(childValue);
                    break;
                }
                // The comma goes before the comment: after a "//" comment it would be part of the
                // comment's line and lost to a reader.
                document_ += ',';
                writeCommentAfterValueOnSameLine(childValue);
            }
            unindent();
            writeWithIndent("}");
            break;
        }
        default:
            if (addChildValues_) {
                appendScalar(childValues_, value);
                childEnds_.push_back(childValues_.size());
            } else {
                appendScalar(document_, value);
            }
            break;
    }
}

void StyledWriter::writeArrayValue(const Value& value) {
    Value::ArrayIndex size = value.size();
    // An empty array must return before isMultilineArray, which clears childValues_ and
    // childEnds_: this array may itself be an element whose text an enclosing array is collecting
    // there.
    if (size == 0) {
        pushValue("[]");
        return;
    }
    if (isMultilineArray(value)) {
        writeWithIndent("[");
        indent();
        // Taken before the loop because writing a nested array refills childEnds_. It is true when
        // the elements were measured but came out too long for one line; they are then scalars or
        // empty containers, so nothing in the loop overwrites their texts.
        bool hasChildValue = !childEnds_.empty();
        forEachElement(value, [&](Value::ArrayIndex index, const Value& element) {
            writeCommentBeforeValue(element);
            if (hasChildValue) {
                writeWithIndent(childValue(index));
            } else {
                writeIndent();
                writeValue(element);
            }
            if (index + 1 < size) {
                document_ += ',';
            }
            writeCommentAfterValueOnSameLine(element);
        });
        unindent();
        writeWithIndent("]");
    } else {
        document_.append("[ ", 2);
        for (Value::ArrayIndex index = 0; index < size; ++index) {
            if (index > 0) {
                document_.append(", ", 2);
            }
            document_ += childValue(index);
        }
        document_.append(" ]", 2);
    }
}

// Decides the layout, cheapest test first. Three characters per element against a margin of 74
// sends 25 elements (75) to several lines and lets 24 (72) go on; a non-empty container among the
// elements also does. Otherwise the elements are written to childValues_ and measured: "[ 1, 2, 3
// ]" counts 2 * 3 + 2 for brackets and separators plus 3 for the digits, 11 in all.
bool StyledWriter::isMultilineArray(const Value& value) {
    Value::ArrayIndex size = value.size();
    bool isMultiLine = static_cast<uint64_t>(size) * 3 >= static_cast<uint64_t>(rightMargin_);
    childValues_.clear();
    childEnds_.clear();
    for (auto it = value.begin(); it != value.end() && !isMultiLine; ++it) {
        isMultiLine = isNonEmptyContainer(*it);
    }
    if (!isMultiLine) {
        childEnds_.reserve(size);
        addChildValues_ = true;
        forEachElement(value, [this](Value::ArrayIndex, const Value& element) { writeValue(element); });
        addChildValues_ = false;
        // The texts in childValues_ are the elements' one-line texts laid end to end.
        uint64_t lineLength = 2 * static_cast<uint64_t>(size) + 2 + childValues_.size();
        isMultiLine = lineLength >= static_cast<uint64_t>(rightMargin_);
    }
    return isMultiLine;
}

std::string_view StyledWriter::childValue(size_t index) const {
    // An element's text starts where the one before it ends. The view points into childValues_, so
    // it holds only until that string changes.
    size_t begin = index == 0 ? 0 : childEnds_[index - 1];
    return std::string_view(childValues_).substr(begin, childEnds_[index] - begin);
}

void StyledWriter::pushValue(std::string_view value) {
    if (addChildValues_) {
        childValues_ += value;
        childEnds_.push_back(childValues_.size());
    } else {
        document_ += value;
    }
}

void StyledWriter::writeIndent() {
    if (!document_.empty()) {
        char last = document_.back();
        // A trailing space means a member name and " : " were just written, so the opening bracket
        // stays on that line. A trailing line break is not doubled.
        if (last == ' ') {
            return;
        }
        if (last != '\n') {
            document_ += '\n';
        }
    }
    document_ += indentString_;
}

void StyledWriter::writeWithIndent(std::string_view value) {
    writeIndent();
    document_ += value;
}

void StyledWriter::indent() {
    indentString_.append(static_cast<size_t>(indentSize_), ' ');
}

void StyledWriter::unindent() {
    indentString_.resize(indentString_.size() - static_cast<size_t>(indentSize_));
}

void StyledWriter::writeCommentBeforeValue(const Value& root) {
    if (!root.hasComment(commentBefore)) {
        return;
    }
    appendComment(document_, root.getComment(commentBefore));
    // The break is needed even for a one-line comment, since a "//" comment would otherwise
    // swallow the value.
    document_ += '\n';
}

void StyledWriter::writeCommentAfterValueOnSameLine(const Value& root) {
    if (root.hasComment(commentAfterOnSameLine)) {
        document_ += ' ';
        appendComment(document_, root.getComment(commentAfterOnSameLine));
    }
    if (root.hasComment(commentAfter)) {
        document_ += '\n';
        appendComment(document_, root.getComment(commentAfter));
        document_ += '\n';
    }
}

}  // namespace json
