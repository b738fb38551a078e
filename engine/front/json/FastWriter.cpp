/*
 * Turns a Value tree into text by recursion: writeValue appends to document_, calls itself for
 * elements and members, and leaves scalars to appendScalar. The public write() lends document_ the
 * caller's buffer for the duration of the call.
 */
#include "engine/front/json/FastWriter.h"

#include "engine/front/json/ScalarText.h"
#include "engine/front/json/Value.h"

namespace json {

std::string FastWriter::write(const Value& root) {
    std::string out;
    write(root, out);
    return out;
}

// What out held before is dropped, not appended to. The second swap gives the writer its own
// earlier buffer back.
void FastWriter::write(const Value& root, std::string& out) {
    // Writing into the caller's string keeps whatever room it already has.
    document_.swap(out);
    document_.clear();
    writeValue(root);
    out.swap(document_);
    document_.clear();
}

void FastWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case arrayValue:
            document_ += '[';
            forEachElement(value, [this](Value::ArrayIndex index, const Value& element) {
                if (index > 0) {
                    document_ += ',';
                }
                writeValue(element);
            });
            document_ += ']';
            break;
        case objectValue: {
            document_ += '{';
            // The iterator has no index to test, so this flag keeps the comma away from the first
            // member.
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) {
                    document_ += ',';
                }
                first = false;
                appendQuoted(document_, it.memberName());
                document_ += ':';
                writeValue(*it);
            }
            document_ += '}';
            break;
        }
        default:
            appendScalar(document_, value);
            break;
    }
}

}  // namespace json
