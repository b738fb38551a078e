#pragma once
// The engine's one dynamic JSON value: configuration trees, API replies, state files and log records
// are all built and read through it. Its conversions never fail: any value reads as any scalar.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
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

    // An object member's name in one word: names of up to six bytes are held inside it (the low byte,
    // odd, marks them); a longer one is on the heap, or, in an object the reader made, beside the
    // object's slots in the block they share (the low byte's second bit marks it), so that most members
    // cost no allocation of their own.
    class Key {
      public:
        Key(const char* name, size_t length) {
            if (length < kSize - 1) {
                // Most names: their bytes after the tag, zeros after them.
                std::memset(bytes_, 0, kSize);
                bytes_[0] = kInlineTag;
                std::memcpy(bytes_ + 1, name, length);
            } else {
                setHeapName(name, length);
            }
        }
        // A name of more than six bytes held in the block of the object that holds this key.
        struct InBlock {};
        Key(InBlock, const char* name) {
            const auto address = reinterpret_cast<uintptr_t>(name) | kInBlockTag;
            std::memcpy(bytes_, &address, kSize);
        }
        Key(const Key& other);
        // A key stays where it was made: one whose name is in its object's block must not leave it.
        Key(Key&&) = delete;
        ~Key();
        Key& operator=(const Key&) = delete;

        const char* name() const {
            if (isInline()) {
                return bytes_ + 1;
            }
            uintptr_t address;
            std::memcpy(&address, bytes_, kSize);
            return reinterpret_cast<const char*>(address & ~uintptr_t{kInBlockTag});
        }
        // The longest name held inside the key, and how names held in a block are aligned there.
        static constexpr size_t kLongestInline = 6;
        static constexpr size_t kInBlockAlignment = 4;

      private:
        static constexpr size_t kSize = 8;
        static constexpr char kInlineTag = 1;
        static constexpr uintptr_t kInBlockTag = 2;

        bool isInline() const { return (bytes_[0] & kInlineTag) != 0; }
        bool isInBlock() const { return (bytes_[0] & kInBlockTag) != 0; }
        void setHeapName(const char* name, size_t length);

        alignas(8) char bytes_[kSize];
    };
    // How containers hold their content (below the class).
    struct Member;
    struct ParsedMember;
    template <typename T>
    struct Store;
    class StoreArena;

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
    Value(Value&& other) noexcept
        : value_(other.value_), comments_(other.comments_), type_(other.type_), allocated_(other.allocated_) {
        other.value_.uint_ = 0;
        other.comments_ = 0;
        other.type_ = nullValue;
        other.allocated_ = notOwned;
    }
    ~Value() {
        if (ownsMemory()) {
            release();
        }
    }

    // Takes the source's type and content; the target keeps its own comments.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            Value taken(std::move(other));
            swapPayload(taken);
        }
        return *this;
    }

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
    friend class Reader;

    union Payload {
        Int64 int_;
        UInt64 uint_;
        double real_;
        bool bool_;
        char* string_;
        // Arrays: Store<Value>, objects: Store<Member>; null while the container is empty.
        void* store_;
    };
    using ArrayStore = Store<Value>;
    using ObjectStore = Store<Member>;

    void swapPayload(Value& other) noexcept {
        std::swap(value_, other.value_);
        std::swap(type_, other.type_);
        std::swap(allocated_, other.allocated_);
    }
    bool ownsMemory() const {
        constexpr unsigned kOwningTypes =
            1u << stringValue | 1u << numberValue | 1u << arrayValue | 1u << objectValue;
        return ((kOwningTypes >> type_) & 1u) != 0 || comments_ != 0;
    }
    void release() noexcept;
    void releasePayload() noexcept;
    const char* text() const;
    const Value* find(const char* name) const;
    ArrayStore* arrayStore() const { return static_cast<ArrayStore*>(value_.store_); }
    ObjectStore* objectStore() const { return static_cast<ObjectStore*>(value_.store_); }
    // Takes `count` parsed values (elements, or members in document order) as this container's content,
    // in one block of their exact size (with the members' longer names), cut from `arena`.
    void adoptElements(Value* elements, size_t count, StoreArena& arena);
    void adoptMembers(ParsedMember* members, size_t count, StoreArena& arena);
    // A string value of `length` bytes of `text`, its copy cut from `arena` when one is given.
    static Value fromText(const char* text, size_t length, StoreArena* arena = nullptr);

    Payload value_{};
    // Comments are rare (configuration files read with them): a value keeps only the number of its own in
    // a table, 0 for none, and stays two words.
    uint32_t comments_ = 0;
    uint8_t type_ = nullValue;
    // Whether the value owns its text, and where the text came from.
    enum Ownership : uint8_t {
        notOwned = 0,
        fromAllocator = 1,
        // Cut from a reader's slab.
        fromSlab = 2,
    };
    uint8_t allocated_ = notOwned;
    // An array's place below its last index that nothing was put in: it iterates as missing, reads as null.
    bool absent_ = false;
};

struct Value::Member {
    Key key;
    Value value;
};

// A member as the reader gathers it, before its object is made: the name where the reader found it,
// cut at its first NUL, and the name's first eight bytes (zeros after a shorter name) read as one
// number, most significant byte first, which orders as the names do up to those bytes.
struct Value::ParsedMember {
    uint64_t order;
    const char* name;
    uint32_t length;
    Value value;
};

// A container's slots: once made, a slot never moves until its container goes, so references to members
// and elements stay valid across later inserts. The first block holds what the container was made with;
// later slots go in blocks of 8, 16, 32... made as they fill. An object's slots are in key order unless
// `order` lists them (after an insert out of order or a removal).
template <typename T>
struct Value::Store {
    static constexpr uint32_t kFirstExtraShift = 3;
    static constexpr uint32_t kMaxExtraBlocks = 30;

    uint32_t used = 0;
    uint32_t firstCapacity : 31 = 0;
    // Cut from a reader's slab (whose address is in the word before the store) rather than malloc'd.
    uint32_t inSlab : 1 = 0;
    T** extra = nullptr;
    std::vector<uint32_t>* order = nullptr;

    T* first() { return reinterpret_cast<T*>(this + 1); }
    const T* first() const { return reinterpret_cast<const T*>(this + 1); }
    T& slot(uint32_t index) const {
        const uint32_t inFirst = firstCapacity;
        if (index < inFirst) {
            return const_cast<T*>(first())[index];
        }
        const uint64_t shifted = uint64_t{index - inFirst} + (uint64_t{1} << kFirstExtraShift);
        const int top = std::bit_width(shifted) - 1;
        return extra[top - kFirstExtraShift][shifted - (uint64_t{1} << top)];
    }
    uint32_t count() const { return order != nullptr ? static_cast<uint32_t>(order->size()) : used; }
    uint32_t slotAt(uint32_t rank) const { return order != nullptr ? (*order)[rank] : rank; }
};

// Blocks for the stores and string texts of a document being read, cut in turn from slabs: neither costs
// a malloc of its own, and freeing one only counts down its slab, which goes with the last of its
// blocks, so a tree that outlives its reader, or a subtree or string moved out of it, holds its slabs. Slabs
// grow from 1 KiB to 64 KiB as a document goes on, so a small document takes little.
class Value::StoreArena {
  public:
    StoreArena() = default;
    StoreArena(const StoreArena&) = delete;
    StoreArena& operator=(const StoreArena&) = delete;
    ~StoreArena() { reset(); }

    // `size` bytes, 8-aligned, with the slab's address in the word before them; nullptr for a block too
    // large for a slab, which the caller takes from malloc.
    void* allocate(size_t size);
    // Leaves the current slab to its stores and starts again from a small one.
    void reset() noexcept;
    // Counts down the slab of a store cut from one (`block` as allocate() gave it).
    static void release(void* block) noexcept;

  private:
    struct Slab;

    void leaveSlab() noexcept;
    static void drop(Slab* slab, int64_t count) noexcept;

    Slab* slab_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    // Blocks handed out from the current slab.
    int64_t handed_ = 0;
    size_t nextSize_ = 0;
};

// Walks a container in order (arrays by index, objects by member name); both ends of a scalar's range
// are equal "null" iterators.
template <bool IsConst>
class Value::IteratorBase {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<IsConst, const Value*, Value*>;
    using reference = std::conditional_t<IsConst, const Value&, Value&>;

    IteratorBase() = default;
    IteratorBase(void* store, bool object, uint32_t rank)
        : store_(store), rank_(rank), object_(object), isNull_(false) {
        skipAbsent(1);
    }
    template <bool OtherConst, typename = std::enable_if_t<IsConst && !OtherConst>>
    IteratorBase(const IteratorBase<OtherConst>& other)
        : store_(other.store_), rank_(other.rank_), object_(other.object_), isNull_(other.isNull_) {}

    reference operator*() const { return object_ ? member().value : element(); }
    pointer operator->() const { return &**this; }
    IteratorBase& operator++() {
        ++rank_;
        skipAbsent(1);
        return *this;
    }
    IteratorBase operator++(int) {
        IteratorBase before = *this;
        ++*this;
        return before;
    }
    IteratorBase& operator--() {
        --rank_;
        skipAbsent(-1);
        return *this;
    }
    IteratorBase operator--(int) {
        IteratorBase before = *this;
        --*this;
        return before;
    }
    bool operator==(const IteratorBase& other) const {
        return isNull_ == other.isNull_ && (isNull_ || (store_ == other.store_ && rank_ == other.rank_));
    }
    bool operator!=(const IteratorBase& other) const { return !(*this == other); }

    // The index of an array element (0 for members of an object).
    ArrayIndex index() const { return object_ ? 0 : rank_; }
    // The member name; empty for array elements.
    std::string name() const { return memberName(); }
    const char* memberName() const { return object_ ? member().key.name() : ""; }
    // The member name as a string value, or the index as an unsigned value.
    Value key() const { return object_ ? Value(member().key.name()) : Value(rank_); }

  private:
    template <bool>
    friend class IteratorBase;

    Member& member() const {
        const auto* store = static_cast<const ObjectStore*>(store_);
        return store->slot(store->slotAt(rank_));
    }
    Value& element() const { return static_cast<const ArrayStore*>(store_)->slot(rank_); }
    // Steps over an array's absent places, forward or back, staying within its range.
    void skipAbsent(int step) {
        if (object_ || store_ == nullptr) {
            return;
        }
        const auto* store = static_cast<const ArrayStore*>(store_);
        while (rank_ < store->used && store->slot(rank_).absent_) {
            if (step < 0 && rank_ == 0) {
                break;
            }
            rank_ += static_cast<uint32_t>(step);
        }
    }

    void* store_ = nullptr;
    uint32_t rank_ = 0;
    bool object_ = false;
    bool isNull_ = true;
};

}  // namespace json
