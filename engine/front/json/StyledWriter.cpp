#include "engine/front/json/StyledWriter.h"

#include "engine/front/json/ScalarText.h"
#include "engine/front/json/Value.h"

namespace json {

namespace {

std::string normalizeEol(const std::string& text) {
    std::string normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            normalized += '\n';
        } else {
            normalized += c;
        }
    }
    return normalized;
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
    document_.clear();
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
                writeWithIndent(quotedString(it.memberName()));
                document_ += " : ";
                writeValue(childValue);
                if (++it == value.end()) {
                    writeCommentAfterValueOnSameLine(childValue);
                    break;
                }
                document_ += ',';
                writeCommentAfterValueOnSameLine(childValue);
            }
            unindent();
            writeWithIndent("}");
            break;
        }
        default:
            pushValue(scalarText(value));
            break;
    }
}

void StyledWriter::writeArrayValue(const Value& value) {
    Value::ArrayIndex size = value.size();
    if (size == 0) {
        pushValue("[]");
        return;
    }
    if (isMultilineArray(value)) {
        writeWithIndent("[");
        indent();
        bool hasChildValue = !childValues_.empty();
        Value::ArrayIndex index = 0;
        for (;;) {
            const Value& childValue = value[index];
            writeCommentBeforeValue(childValue);
            if (hasChildValue) {
                writeWithIndent(childValues_[index]);
            } else {
                writeIndent();
                writeValue(childValue);
            }
            if (++index == size) {
                writeCommentAfterValueOnSameLine(childValue);
                break;
            }
            document_ += ',';
            writeCommentAfterValueOnSameLine(childValue);
        }
        unindent();
        writeWithIndent("]");
    } else {
        document_ += "[ ";
        for (Value::ArrayIndex index = 0; index < size; ++index) {
            if (index > 0) {
                document_ += ", ";
            }
            document_ += childValues_[index];
        }
        document_ += " ]";
    }
}

bool StyledWriter::isMultilineArray(const Value& value) {
    Value::ArrayIndex size = value.size();
    bool isMultiLine = static_cast<uint64_t>(size) * 3 >= static_cast<uint64_t>(rightMargin_);
    childValues_.clear();
    for (Value::ArrayIndex index = 0; index < size && !isMultiLine; ++index) {
        isMultiLine = isNonEmptyContainer(value[index]);
    }
    if (!isMultiLine) {
        childValues_.reserve(size);
        addChildValues_ = true;
        uint64_t lineLength = 2 * static_cast<uint64_t>(size) + 2;
        for (Value::ArrayIndex index = 0; index < size; ++index) {
            writeValue(value[index]);
            lineLength += childValues_[index].length();
        }
        addChildValues_ = false;
        isMultiLine = lineLength >= static_cast<uint64_t>(rightMargin_);
    }
    return isMultiLine;
}

void StyledWriter::pushValue(const std::string& value) {
    if (addChildValues_) {
        childValues_.push_back(value);
    } else {
        document_ += value;
    }
}

void StyledWriter::writeIndent() {
    if (!document_.empty()) {
        char last = document_.back();
        if (last == ' ') {
            return;
        }
        if (last != '\n') {
            document_ += '\n';
        }
    }
    document_ += indentString_;
}

void StyledWriter::writeWithIndent(const std::string& value) {
    writeIndent();
    document_ += value;
}

void StyledWriter::indent() {
    indentString_ += std::string(static_cast<size_t>(indentSize_), ' ');
}

void StyledWriter::unindent() {
    indentString_.resize(indentString_.size() - static_cast<size_t>(indentSize_));
}

void StyledWriter::writeCommentBeforeValue(const Value& root) {
    if (!root.hasComment(commentBefore)) {
        return;
    }
    document_ += normalizeEol(root.getComment(commentBefore));
    document_ += "\n";
}

void StyledWriter::writeCommentAfterValueOnSameLine(const Value& root) {
    if (root.hasComment(commentAfterOnSameLine)) {
        document_ += " " + normalizeEol(root.getComment(commentAfterOnSameLine));
    }
    if (root.hasComment(commentAfter)) {
        document_ += "\n";
        document_ += normalizeEol(root.getComment(commentAfter));
        document_ += "\n";
    }
}

}  // namespace json
