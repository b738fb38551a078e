#include "engine/front/json/FastWriter.h"

#include "engine/front/json/ScalarText.h"
#include "engine/front/json/Value.h"

namespace json {

std::string FastWriter::write(const Value& root) {
    std::string out;
    write(root, out);
    return out;
}

void FastWriter::write(const Value& root, std::string& out) {
    document_.clear();
    writeValue(root);
    out.swap(document_);
    document_.clear();
}

void FastWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case arrayValue: {
            document_ += '[';
            Value::ArrayIndex size = value.size();
            for (Value::ArrayIndex index = 0; index < size; ++index) {
                if (index > 0) {
                    document_ += ',';
                }
                writeValue(value[index]);
            }
            document_ += ']';
            break;
        }
        case objectValue: {
            document_ += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) {
                    document_ += ',';
                }
                first = false;
                document_ += quotedString(it.memberName());
                document_ += ':';
                writeValue(*it);
            }
            document_ += '}';
            break;
        }
        default:
            document_ += scalarText(value);
            break;
    }
}

}  // namespace json
