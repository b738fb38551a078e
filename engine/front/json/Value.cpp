#include "engine/front/json/Value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/front/json/DefaultValueAllocator.h"
#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/StyledWriter.h"

namespace json {

constinit const Value Value::null;

namespace {

ValueAllocator* allocator() {
    return DefaultValueAllocator::instance();
}

bool isHexText(const char* text) {
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Hexadecimal digits after the "0x" prefix; white space before the first digit is skipped.
Value::UInt64 readHex(const char* text) {
    const char* p = text + 2;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    Value::UInt64 value = 0;
    for (;; ++p) {
        char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}

// Unsigned decimal digits; a sign is not a digit, so "-5" reads as 0.
Value::UInt64 readUnsignedDecimal(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    Value::UInt64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    return value;
}

// Truncation toward zero that clamps values outside the target range instead of overflowing.
template <typename T>
T truncateReal(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(value);
}

std::string formatNumber(const char* format, auto value) {
    char buffer[64];
    int length = std::snprintf(buffer, sizeof(buffer), format, value);
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

Value::Key::Key(const char* name) {
    setName(name, std::strlen(name));
}

void Value::Key::setName(const char* name, size_t length) {
    if (length < kInlineSize) {
        std::memcpy(inline_, name, length);
        inline_[length] = '\0';
        name_ = inline_;
        return;
    }
    name_ = allocator()->duplicateStringValue(name, static_cast<int>(length));
    inline_[kOwnedFlag] = 1;
}

Value::Key::Key(const Key& other) {
    if (other.name_ == nullptr) {
        index_ = other.index_;
    } else {
        setName(other.name_, std::strlen(other.name_));
    }
}

Value::Key::Key(Key&& other) noexcept : bytes_(other.bytes_) {
    if (other.isInline()) {
        name_ = inline_;
    } else {
        name_ = other.name_;
        other.inline_[kOwnedFlag] = 0;
    }
}

Value::Key::~Key() {
    if (owned()) {
        allocator()->releaseMemberName(const_cast<char*>(name_));
    }
}

Value::Key Value::Key::borrowed(const char* name) {
    Key key(ArrayIndex{0});
    key.name_ = name;
    key.inline_[kOwnedFlag] = 0;
    return key;
}

bool Value::Key::operator<(const Key& other) const {
    if (name_ != nullptr && other.name_ != nullptr) {
        return std::strcmp(name_, other.name_) < 0;
    }
    if (name_ == nullptr && other.name_ == nullptr) {
        return index_ < other.index_;
    }
    // One container never mixes the two kinds; order them apart all the same.
    return name_ == nullptr;
}

Value::Value(ValueType type) : type_(static_cast<uint8_t>(type)) {
    if (type == arrayValue || type == objectValue) {
        value_.map_ = new ObjectValues();
    }
}

Value::Value(int value) : type_(intValue) {
    value_.int_ = value;
}

Value::Value(UInt value) : type_(uintValue) {
    value_.uint_ = value;
}

Value::Value(Int64 value) : type_(int64Value) {
    value_.int_ = value;
}

Value::Value(UInt64 value) : type_(uint64Value) {
    value_.uint_ = value;
}

Value::Value(double value) : type_(realValue) {
    value_.real_ = value;
}

Value::Value(const char* value) : type_(stringValue), allocated_(true) {
    value_.string_ = allocator()->duplicateStringValue(value == nullptr ? "" : value);
}

Value::Value(const std::string& value) : type_(stringValue), allocated_(true) {
    value_.string_ = allocator()->duplicateStringValue(value.data(), static_cast<int>(value.size()));
}

Value::Value(bool value) : type_(booleanValue) {
    value_.bool_ = value;
}

Value::Value(const Value& other) : type_(other.type_) {
    switch (other.type_) {
        case numberValue:
        case stringValue:
            if (other.value_.string_ != nullptr) {
                value_.string_ = allocator()->duplicateStringValue(other.value_.string_);
                allocated_ = true;
            } else {
                value_.string_ = nullptr;
            }
            break;
        case arrayValue:
        case objectValue:
            value_.map_ = new ObjectValues(*other.value_.map_);
            break;
        default:
            value_ = other.value_;
            break;
    }
    if (other.comments_ != nullptr) {
        comments_ = new Comments(*other.comments_);
    }
}

Value::Value(Value&& other) noexcept
    : value_(other.value_), type_(other.type_), allocated_(other.allocated_), comments_(other.comments_) {
    other.type_ = nullValue;
    other.allocated_ = false;
    other.value_.uint_ = 0;
    other.comments_ = nullptr;
}

Value::~Value() {
    releasePayload();
    delete comments_;
}

void Value::releasePayload() noexcept {
    switch (type_) {
        case numberValue:
        case stringValue:
            if (allocated_ && value_.string_ != nullptr) {
                allocator()->releaseStringValue(value_.string_);
            }
            break;
        case arrayValue:
        case objectValue:
            delete value_.map_;
            break;
        default:
            break;
    }
}

void Value::swapPayload(Value& other) noexcept {
    std::swap(value_, other.value_);
    std::swap(type_, other.type_);
    std::swap(allocated_, other.allocated_);
}

Value& Value::operator=(const Value& other) {
    Value copy(other);
    swapPayload(copy);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        Value taken(std::move(other));
        swapPayload(taken);
    }
    return *this;
}

const char* Value::text() const {
    return value_.string_ == nullptr ? "0" : value_.string_;
}

Value::Int Value::asInt() const {
    switch (type_) {
        case intValue:
        case uintValue:
        case int64Value:
        case uint64Value:
            return static_cast<Int>(static_cast<UInt>(value_.uint_));
        case realValue:
            return truncateReal<Int>(value_.real_);
        case numberValue:
        case stringValue:
            return isHexText(text()) ? static_cast<Int>(static_cast<UInt>(readHex(text())))
                                     : std::atoi(text());
        case booleanValue:
            return value_.bool_ ? 1 : 0;
        default:
            return 0;
    }
}

Value::UInt Value::asUInt() const {
    switch (type_) {
        case intValue:
        case uintValue:
        case int64Value:
        case uint64Value:
            return static_cast<UInt>(value_.uint_);
        case realValue:
            return truncateReal<UInt>(value_.real_);
        case numberValue:
        case stringValue:
            return static_cast<UInt>(isHexText(text()) ? readHex(text()) : readUnsignedDecimal(text()));
        case booleanValue:
            return value_.bool_ ? 1 : 0;
        default:
            return 0;
    }
}

Value::Int64 Value::asInt64() const {
    switch (type_) {
        case intValue:
            return static_cast<Int>(static_cast<UInt>(value_.uint_));
        case uintValue:
            return static_cast<UInt>(value_.uint_);
        case int64Value:
        case uint64Value:
            return static_cast<Int64>(value_.uint_);
        case realValue:
            return truncateReal<Int64>(value_.real_);
        case numberValue:
        case stringValue:
            return isHexText(text()) ? static_cast<Int64>(readHex(text())) : std::atoll(text());
        case booleanValue:
            return value_.bool_ ? 1 : 0;
        default:
            return 0;
    }
}

Value::UInt64 Value::asUInt64() const {
    switch (type_) {
        case intValue:
            return static_cast<UInt64>(static_cast<Int64>(static_cast<Int>(static_cast<UInt>(value_.uint_))));
        case uintValue:
            return static_cast<UInt>(value_.uint_);
        case int64Value:
        case uint64Value:
            return value_.uint_;
        case realValue:
            return truncateReal<UInt64>(value_.real_);
        case numberValue:
        case stringValue:
            return isHexText(text()) ? readHex(text()) : readUnsignedDecimal(text());
        case booleanValue:
            return value_.bool_ ? 1 : 0;
        default:
            return 0;
    }
}

double Value::asDouble() const {
    switch (type_) {
        case intValue:
        case int64Value:
            return static_cast<double>(asInt64());
        case uintValue:
        case uint64Value:
            return static_cast<double>(asUInt64());
        case realValue:
            return value_.real_;
        case numberValue:
        case stringValue:
            return isHexText(text()) ? static_cast<double>(readHex(text())) : std::atof(text());
        case booleanValue:
            return value_.bool_ ? 1.0 : 0.0;
        default:
            return 0;
    }
}

bool Value::asBool() const {
    switch (type_) {
        case intValue:
        case uintValue:
        case int64Value:
        case uint64Value:
            return asInt64() != 0;
        case realValue:
            return value_.real_ != 0.0;
        case numberValue:
        case stringValue:
            return std::atoi(text()) != 0;
        case booleanValue:
            return value_.bool_;
        case arrayValue:
        case objectValue:
            return !value_.map_->empty();
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
        case nullValue:
            return "";
        case intValue:
            return formatNumber("%d", asInt());
        case uintValue:
            return formatNumber("%u", asUInt());
        case int64Value:
            return formatNumber("%ld", static_cast<long>(value_.int_));
        case uint64Value:
            return formatNumber("%lu", static_cast<unsigned long>(value_.uint_));
        case realValue:
            return formatNumber("%.10g", value_.real_);
        case numberValue:
            return asCString();
        case stringValue:
            return value_.string_ == nullptr ? "" : value_.string_;
        case booleanValue:
            return value_.bool_ ? "true" : "false";
        case arrayValue:
            return "[object Array]";
        case objectValue:
            return "[object]";
        default:
            return "undefined";
    }
}

const char* Value::asCString() const {
    if (type_ == stringValue) {
        return value_.string_ == nullptr ? "" : value_.string_;
    }
    if (type_ == numberValue) {
        return value_.string_ == nullptr || value_.string_[0] == '\0' ? "0" : value_.string_;
    }
    return "";
}

Value::ArrayIndex Value::size() const {
    if (type_ == objectValue) {
        return static_cast<ArrayIndex>(value_.map_->size());
    }
    if (type_ == arrayValue) {
        return value_.map_->empty() ? 0 : value_.map_->rbegin()->first.index() + 1;
    }
    return 0;
}

Value& Value::operator[](ArrayIndex index) {
    if (type_ != arrayValue) {
        *this = Value(arrayValue);
    }
    // Appending is the common case: past the last index, the entry goes at the end without a search.
    if (value_.map_->empty() || value_.map_->rbegin()->first.index() < index) {
        return value_.map_->emplace_hint(value_.map_->end(), Key(index), Value())->second;
    }
    auto it = value_.map_->lower_bound(Key(index));
    if (it == value_.map_->end() || it->first.index() != index) {
        it = value_.map_->emplace_hint(it, Key(index), Value());
    }
    return it->second;
}

const Value& Value::operator[](ArrayIndex index) const {
    if (type_ != arrayValue) {
        return null;
    }
    auto it = value_.map_->find(Key(index));
    return it == value_.map_->end() ? null : it->second;
}

Value& Value::operator[](const char* name) {
    if (type_ != objectValue) {
        *this = Value(objectValue);
    }
    auto it = value_.map_->lower_bound(Key::borrowed(name));
    if (it == value_.map_->end() || std::strcmp(it->first.name(), name) != 0) {
        it = value_.map_->emplace_hint(it, Key(name), Value());
    }
    return it->second;
}

const Value* Value::find(const char* name) const {
    if (type_ != objectValue) {
        return nullptr;
    }
    auto it = value_.map_->find(Key::borrowed(name));
    return it == value_.map_->end() ? nullptr : &it->second;
}

const Value& Value::operator[](const char* name) const {
    const Value* found = find(name);
    return found == nullptr ? null : *found;
}

Value& Value::append(const Value& value) {
    Value copy(value);
    return (*this)[size()] = std::move(copy);
}

Value Value::get(const char* name, const Value& defaultValue) const {
    const Value* found = find(name);
    return found == nullptr ? defaultValue : *found;
}

bool Value::isMember(const char* name) const {
    return &(*this)[name] != &null;
}

Value Value::removeMember(const char* name) {
    if (type_ != objectValue) {
        return Value();
    }
    auto it = value_.map_->find(Key::borrowed(name));
    if (it == value_.map_->end()) {
        return Value();
    }
    Value removed(std::move(it->second));
    value_.map_->erase(it);
    return removed;
}

Value::Members Value::getMemberNames() const {
    Members names;
    if (type_ != objectValue) {
        return names;
    }
    names.reserve(value_.map_->size());
    for (const auto& entry : *value_.map_) {
        names.emplace_back(entry.first.name());
    }
    return names;
}

void Value::clear() {
    if (type_ == arrayValue || type_ == objectValue) {
        value_.map_->clear();
    }
}

Value::const_iterator Value::begin() const {
    if (type_ == arrayValue || type_ == objectValue) {
        return const_iterator(ObjectValues::const_iterator(value_.map_->begin()));
    }
    return const_iterator();
}

Value::const_iterator Value::end() const {
    if (type_ == arrayValue || type_ == objectValue) {
        return const_iterator(ObjectValues::const_iterator(value_.map_->end()));
    }
    return const_iterator();
}

Value::iterator Value::begin() {
    if (type_ == arrayValue || type_ == objectValue) {
        return iterator(value_.map_->begin());
    }
    return iterator();
}

Value::iterator Value::end() {
    if (type_ == arrayValue || type_ == objectValue) {
        return iterator(value_.map_->end());
    }
    return iterator();
}

void Value::setComment(const char* comment, CommentPlacement placement) {
    setComment(std::string(comment), placement);
}

// The whole text is kept, bytes after a NUL included: a comment read from a document may hold one, and
// cutting it there would drop the closing "*/" of a block comment.
void Value::setComment(const std::string& comment, CommentPlacement placement) {
    if (!comment.empty() && comment[0] != '/') {
        throw std::runtime_error("Comments must start with /");
    }
    if (comments_ == nullptr) {
        comments_ = new Comments();
    }
    comments_->text[placement] = comment;
}

bool Value::hasComment(CommentPlacement placement) const {
    return comments_ != nullptr && comments_->text[placement].has_value();
}

std::string Value::getComment(CommentPlacement placement) const {
    return hasComment(placement) ? *comments_->text[placement] : std::string();
}

bool Value::parse(const std::string& document, bool collectComments) {
    Reader reader;
    return reader.parse(document, *this, collectComments);
}

std::string Value::toFastString() const {
    FastWriter writer;
    return writer.write(*this);
}

std::string Value::toStyledString() const {
    StyledWriter writer;
    return writer.write(*this);
}

}  // namespace json
