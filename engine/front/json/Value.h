#pragma once
// The engine's one dynamic JSON value: configuration trees, API replies, state files and log records
// are all built and read through it. Its conversions never fail: any value reads as any scalar.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace json {

enum ValueType {
    nullValue = 0,
    intValue = 1,
    uintValue = 2,
    int64Value = 3,
    uint64Value = 4,
    realValue = 5,
    numberValue = 6,  // a number kept as the text it was written in
    stringValue = 7,
    booleanValue = 8,
    arrayValue = 9,
    objectValue = 10,
};

enum CommentPlacement {
    commentBefore = 0,
    commentAfterOnSameLine = 1,
    commentAfter = 2,
    numberOfCommentPlacement = 3,
};

class Value {
  public:
    using Int = int32_t;
    using UInt = uint32_t;
    using Int64 = int64_t;
    using UInt64 = uint64_t;
    using ArrayIndex = uint32_t;
    using Members = std::vector<std::string>;

    // The key of a container entry: an index in an array, an owned member name in an object. Names of
    // up to seven bytes are held inside the key, so most members cost no allocation of their own.
    class Key {
      public:
        explicit Key(ArrayIndex index) { index_ = index; }
        explicit Key(const char* name);
        Key(const Key& other);
        Key(Key&& other) noexcept;
        ~Key();
        Key& operator=(const Key&) = delete;

        // A key that only points at `name`, for lookups that must not copy it.
        static Key borrowed(const char* name);

        bool operator<(const Key& other) const;
        ArrayIndex index() const { return index_; }
        const char* name() const { return name_; }

      private:
        static constexpr size_t kInlineSize = 8;
        // In the inline bytes' last place when the name is elsewhere: whether the key frees it.
        static constexpr size_t kOwnedFlag = kInlineSize - 1;

        bool isInline() const { return name_ == inline_; }
        bool owned() const { return name_ != nullptr && !isInline() && inline_[kOwnedFlag] != 0; }
        void setName(const char* name, size_t length);

        const char* name_ = nullptr;
        union {
            uint64_t bytes_ = 0;
            ArrayIndex index_;
            char inline_[kInlineSize];
        };
    };

    using ObjectValues = std::map<Key, Value>;

    template <bool IsConst>
    class IteratorBase;
    using iterator = IteratorBase<false>;
    using const_iterator = IteratorBase<true>;

    // The shared null value that const lookups return when they find nothing.
    static const Value null;

    constexpr Value() noexcept {}
    Value(ValueType type);
    Value(int value);
    Value(UInt value);
    Value(Int64 value);
    Value(UInt64 value);
    Value(double value);
    Value(const char* value);
    Value(const std::string& value);
    Value(bool value);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    // Takes the source's type and content; the target keeps its own comments.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    ValueType type() const { return static_cast<ValueType>(type_); }
    bool isNull() const { return type_ == nullValue; }
    bool isArray() const { return type_ == arrayValue || type_ == nullValue; }
    bool isObject() const { return type_ == objectValue || type_ == nullValue; }

    Int asInt() const;
    UInt asUInt() const;
    Int64 asInt64() const;
    UInt64 asUInt64() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;
    const char* asCString() const;

    // Objects: member count; arrays: largest index + 1.
    ArrayIndex size() const;
    bool isValidIndex(ArrayIndex index) const { return index < size(); }

    Value& operator[](ArrayIndex index);
    const Value& operator[](ArrayIndex index) const;
    // A literal 0 would otherwise be ambiguous between an index and a member name.
    Value& operator[](int index) { return (*this)[static_cast<ArrayIndex>(index)]; }
    const Value& operator[](int index) const { return (*this)[static_cast<ArrayIndex>(index)]; }
    Value& operator[](const char* name);
    const Value& operator[](const char* name) const;
    Value& operator[](const std::string& name) { return (*this)[name.c_str()]; }
    const Value& operator[](const std::string& name) const { return (*this)[name.c_str()]; }

    Value& append(const Value& value);
    Value get(const char* name, const Value& defaultValue) const;
    Value get(const std::string& name, const Value& defaultValue) const {
        return get(name.c_str(), defaultValue);
    }
    bool isMember(const char* name) const;
    bool isMember(const std::string& name) const { return isMember(name.c_str()); }
    Value removeMember(const char* name);
    Value removeMember(const std::string& name) { return removeMember(name.c_str()); }
    Members getMemberNames() const;
    void clear();

    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();

    // Throws std::runtime_error for a non-empty text that does not start with "/".
    void setComment(const char* comment, CommentPlacement placement);
    void setComment(const std::string& comment, CommentPlacement placement);
    bool hasComment(CommentPlacement placement) const;
    std::string getComment(CommentPlacement placement) const;

    bool parse(const std::string& document, bool collectComments = true);
    std::string toFastString() const;
    std::string toStyledString() const;

  private:
    union Payload {
        Int64 int_;
        UInt64 uint_;
        double real_;
        bool bool_;
        char* string_;
        ObjectValues* map_;
    };
    struct Comments {
        std::optional<std::string> text[numberOfCommentPlacement];
    };

    void swapPayload(Value& other) noexcept;
    void releasePayload() noexcept;
    const char* text() const;
    const Value* find(const char* name) const;

    Payload value_{};
    uint8_t type_ = nullValue;
    bool allocated_ = false;
    Comments* comments_ = nullptr;
};

// Walks a container in key order; both ends of a scalar's range are equal "null" iterators.
template <bool IsConst>
class Value::IteratorBase {
    using MapIterator = std::conditional_t<IsConst, ObjectValues::const_iterator, ObjectValues::iterator>;

  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<IsConst, const Value*, Value*>;
    using reference = std::conditional_t<IsConst, const Value&, Value&>;

    IteratorBase() = default;
    explicit IteratorBase(MapIterator current) : current_(current), isNull_(false) {}
    template <bool OtherConst, typename = std::enable_if_t<IsConst && !OtherConst>>
    IteratorBase(const IteratorBase<OtherConst>& other) : current_(other.current_), isNull_(other.isNull_) {}

    reference operator*() const { return current_->second; }
    pointer operator->() const { return &current_->second; }
    IteratorBase& operator++() {
        ++current_;
        return *this;
    }
    IteratorBase operator++(int) {
        IteratorBase before = *this;
        ++current_;
        return before;
    }
    IteratorBase& operator--() {
        --current_;
        return *this;
    }
    IteratorBase operator--(int) {
        IteratorBase before = *this;
        --current_;
        return before;
    }
    bool operator==(const IteratorBase& other) const {
        return isNull_ == other.isNull_ && (isNull_ || current_ == other.current_);
    }
    bool operator!=(const IteratorBase& other) const { return !(*this == other); }

    // The index of an array element (0 for members of an object).
    ArrayIndex index() const { return current_->first.name() == nullptr ? current_->first.index() : 0; }
    // The member name; empty for array elements.
    std::string name() const { return current_->first.name() == nullptr ? "" : current_->first.name(); }
    const char* memberName() const { return current_->first.name() == nullptr ? "" : current_->first.name(); }
    // The member name as a string value, or the index as an unsigned value.
    Value key() const {
        return current_->first.name() == nullptr ? Value(current_->first.index())
                                                 : Value(current_->first.name());
    }

  private:
    template <bool>
    friend class IteratorBase;

    MapIterator current_{};
    bool isNull_ = true;
};

}  // namespace json
