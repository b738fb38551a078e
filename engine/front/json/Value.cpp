/*
 * Implements the JSON value: a type tag and one payload word, with strings, member names and
 * container slots held outside it. Containers keep their slots in a Store, a first block followed
 * by blocks of doubling size, so growing does not move existing elements. An object's slots are
 * found by binary search in name order, through a separate order list once slots and names
 * disagree. A parse hands finished children to adoptElements and adoptMembers, which pack them
 * into slabs from a StoreArena; a slab is freed when its last block is. Comments live in one
 * locked table, and a value holds just their number.
 */
#include "engine/front/json/Value.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/front/json/DefaultValueAllocator.h"
#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/StyledWriter.h"

namespace json {

// Constant-initialised, so initialisers of static objects elsewhere may already use it. Lookups
// that find nothing return a reference to this one object.
constinit const Value Value::null;

// Two words: a container's slots, and a parsed tree with them, stay small.
static_assert(sizeof(Value) == 16);

namespace {

ValueAllocator* allocator() {
    return DefaultValueAllocator::instance();
}

// The second byte is read only after a '0', so empty text is not read past its end. A sign or a
// space before the prefix makes the text decimal.
bool isHexText(const char* text) {
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Hexadecimal digits after the "0x" prefix; white space before the first digit is skipped.
Value::UInt64 readHex(const char* text) {
    const char* p = text + 2;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    // "0x1F" gives 1 * 16 + 15 = 31, and "0x" alone gives 0. Past sixteen significant digits the
    // high bits drop out, as unsigned arithmetic wraps.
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
    // Reading stops at the first byte that is no digit, so "12.7" gives 12 and "1e3" gives 1.
    // Values beyond 64 bits wrap.
    Value::UInt64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    return value;
}

// Truncation toward zero that clamps values outside the target range instead of overflowing.
template <typename T>
T truncateReal(double value) {
    // NaN compares false with everything, so it would pass both range tests below and reach a cast
    // that is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    // The test includes equality because the largest 64-bit integers have no exact double: the
    // Int64 maximum converts to 2^63, which is already one too large to cast. For a 32-bit Int,
    // 3e9 gives 2147483647 and -2.9 gives -2.
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(value);
}

// The argument's type must match the format. The length is used unchecked, so a format must stay
// below 64 characters; "%.10g" and 64-bit integers need far fewer.
std::string formatNumber(const char* format, auto value) {
    char buffer[64];
    int length = std::snprintf(buffer, sizeof(buffer), format, value);
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "a key's inline tag is its pointer's low byte");

// Makes the key own an allocator copy, which ~Key gives back. The old bytes_ are overwritten
// without a look, so the key must not own a name at this point.
void Value::Key::setHeapName(const char* name, size_t length) {
    // The allocator's copies are aligned, so a pointer's two low bits, the keys' tags, are clear.
    char* copy = allocator()->duplicateStringValue(name, static_cast<int>(length));
    std::memcpy(bytes_, &copy, kSize);
}

Value::Key::Key(const Key& other) {
    if (other.isInline()) {
        std::memcpy(bytes_, other.bytes_, kSize);
    } else {
        // A name in an object's block is copied to the allocator too, since that block goes away
        // with the other object while this key may live on.
        const char* name = other.name();
        setHeapName(name, std::strlen(name));
    }
}

Value::Key::~Key() {
    // Just the names from setHeapName are given back. Inline names are part of the key, and names
    // in a block are freed with the store that holds them.
    if (!isInline() && !isInBlock()) {
        allocator()->releaseMemberName(const_cast<char*>(name()));
    }
}

namespace {

// The comments of every value that has some, by number (the number less one is the place here).
class CommentTable {
  public:
    using Texts = std::array<std::optional<std::string>, numberOfCommentPlacement>;

    uint32_t make() { return add(Texts{}); }
    uint32_t copy(uint32_t number) {
        Texts texts;
        {
            // The lock covers the reading alone: add() takes the same mutex, which is not
            // recursive, so holding it across that call would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            texts = *entries_[number - 1];
        }
        return add(std::move(texts));
    }
    void set(uint32_t number, CommentPlacement placement, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        (*entries_[number - 1])[placement] = text;
    }
    std::optional<std::string> get(uint32_t number, CommentPlacement placement) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returned as a copy because another thread may change or release the entry once the lock
        // is gone.
        return (*entries_[number - 1])[placement];
    }
    void release(uint32_t number) {
        // Declared before the lock so that it is destroyed after it: the texts are freed with the
        // mutex already open to others.
        std::unique_ptr<Texts> gone;
        std::lock_guard<std::mutex> lock(mutex_);
        gone = std::move(entries_[number - 1]);
        free_.push_back(number);
    }

  private:
    // Gives the texts a number, reusing a released one first. Numbers start at 1, the first entry
    // being entries_[0], which leaves 0 to mean that a value has no comments.
    uint32_t add(Texts texts) {
        auto entry = std::make_unique<Texts>(std::move(texts));
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            uint32_t number = free_.back();
            free_.pop_back();
            entries_[number - 1] = std::move(entry);
            return number;
        }
        entries_.push_back(std::move(entry));
        return static_cast<uint32_t>(entries_.size());
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Texts>> entries_;
    std::vector<uint32_t> free_;
};

// Never destroyed: values destroyed at exit still give their comments back to it.
CommentTable& commentTable() {
    static CommentTable* table = new CommentTable();
    return *table;
}

template <typename T>
using Store = Value::Store<T>;

// `tailBytes` more after the first slots, for what the slots refer to and goes with them.
template <typename T>
Store<T>* makeStore(uint32_t firstCapacity, Value::StoreArena* arena = nullptr, size_t tailBytes = 0) {
    // Header, first slots and tail are one allocation. The arena may decline a large block with
    // null, and malloc then serves it; inSlab records which of the two must take the memory back.
    // The slots are raw memory: a caller constructs one and only then raises `used`, which is how
    // destroyStore knows what to destroy.
    const size_t size = sizeof(Store<T>) + sizeof(T) * firstCapacity + tailBytes;
    void* memory = arena != nullptr ? arena->allocate(size) : nullptr;
    const bool inSlab = memory != nullptr;
    if (!inSlab) {
        memory = std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
    }
    auto* store = new (memory) Store<T>();
    store->firstCapacity = firstCapacity & 0x7fffffffu;
    store->inSlab = inSlab ? 1u : 0u;
    return store;
}

template <typename T>
void destroyStore(Store<T>* store) noexcept {
    if (store == nullptr) {
        return;
    }
    const uint32_t inFirst = std::min<uint32_t>(store->used, store->firstCapacity);
    T* first = store->first();
    for (uint32_t i = 0; i < inFirst; ++i) {
        first[i].~T();
    }
    if (store->extra != nullptr) {
        // What the first block did not hold is spread over the extra blocks, block b having room
        // for 2^(b + kFirstExtraShift) slots. Capacities are 64-bit so that the shift cannot
        // overflow for the later blocks. Blocks that were not needed are null, which free()
        // accepts.
        uint32_t left = store->used - inFirst;
        for (uint32_t b = 0; b < Store<T>::kMaxExtraBlocks; ++b) {
            const uint64_t capacity = uint64_t{1} << (b + Store<T>::kFirstExtraShift);
            const auto size = static_cast<uint32_t>(std::min<uint64_t>(left, capacity));
            for (uint32_t i = 0; i < size; ++i) {
                store->extra[b][i].~T();
            }
            left -= size;
            std::free(store->extra[b]);
        }
        std::free(store->extra);
    }
    delete store->order;
    // Read out before the destructor runs, as the header may not be used after it.
    const bool inSlab = store->inSlab != 0;
    store->~Store<T>();
    if (inSlab) {
        Value::StoreArena::release(store);
    } else {
        std::free(store);
    }
}

// Room for one more slot at the end; its memory, not yet constructed.
template <typename T>
void* nextSlot(Store<T>*& store) {
    // The caller constructs the slot and raises `used` itself, so a constructor that throws leaves
    // no half-made slot counted. A null store is created here, which is why callers store the
    // pointer back afterwards.
    constexpr uint32_t kFirstBlock = 4;
    if (store == nullptr) {
        store = makeStore<T>(kFirstBlock);
    }
    const uint32_t index = store->used;
    if (index == std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("json container full");
    }
    const uint32_t inFirst = store->firstCapacity;
    if (index < inFirst) {
        return store->first() + index;
    }
    // Adding the size of the first extra block makes the top bit name the block and the lower bits
    // the place in it. With S for kFirstExtraShift, the extra slot numbered 2^S, the first one
    // past block 0, gives shifted = 2^(S+1), so top = S + 1, block 1, place 0.
    const uint64_t shifted = uint64_t{index - inFirst} + (uint64_t{1} << Store<T>::kFirstExtraShift);
    const int top = std::bit_width(shifted) - 1;
    const uint32_t block = static_cast<uint32_t>(top) - Store<T>::kFirstExtraShift;
    if (store->extra == nullptr) {
        store->extra = static_cast<T**>(std::calloc(Store<T>::kMaxExtraBlocks, sizeof(T*)));
        if (store->extra == nullptr) {
            throw std::bad_alloc();
        }
    }
    // Block sizes double, and blocks already filled stay where they are, so references to existing
    // elements survive growth.
    if (store->extra[block] == nullptr) {
        store->extra[block] = static_cast<T*>(std::malloc(sizeof(T) << top));
        if (store->extra[block] == nullptr) {
            throw std::bad_alloc();
        }
    }
    return store->extra[block] + (shifted - (uint64_t{1} << top));
}

// An object's slots listed in key order, for inserts out of order and removals to keep up to date.
std::vector<uint32_t>& orderOf(Store<Value::Member>& store) {
    // Without a list, slot order is name order, so the list starts as 0, 1, 2 and so on for the
    // slots used so far. Whoever asks for it then makes the change that breaks that order.
    if (store.order == nullptr) {
        store.order = new std::vector<uint32_t>(store.used);
        for (uint32_t i = 0; i < store.used; ++i) {
            (*store.order)[i] = i;
        }
    }
    return *store.order;
}

// The first rank whose name is not below `name`, and whether it is `name`.
std::pair<uint32_t, bool> lowerBound(const Store<Value::Member>& store, const char* name) {
    // Among "a", "c" and "e", a search for "d" tests "c" and sets low to 2, then tests "e" and
    // sets high to 2: the result is {2, false}, the rank where "d" would be inserted. strcmp
    // defines the order, so whatever builds an object must sort its names the same way.
    uint32_t low = 0;
    uint32_t high = store.count();
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (std::strcmp(store.slot(store.slotAt(middle)).key.name(), name) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const bool found =
        low < store.count() && std::strcmp(store.slot(store.slotAt(low)).key.name(), name) == 0;
    return {low, found};
}

template <typename T>
Store<T>* copyStore(const Store<T>* source) {
    if (source == nullptr || source->count() == 0) {
        return nullptr;
    }
    // Copying by rank puts the new slots in name order, so the copy needs no order list, and slots
    // emptied by removeMember are left behind.
    const uint32_t count = source->count();
    Store<T>* copy = makeStore<T>(count);
    for (uint32_t rank = 0; rank < count; ++rank) {
        new (copy->first() + rank) T(source->slot(source->slotAt(rank)));
        copy->used = rank + 1;
    }
    return copy;
}

}  // namespace

Value::Value(ValueType type) : type_(static_cast<uint8_t>(type)) {}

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

// A null pointer is taken as the empty string.
Value::Value(const char* value) : type_(stringValue), allocated_(fromAllocator) {
    value_.string_ = allocator()->duplicateStringValue(value == nullptr ? "" : value);
}

Value::Value(const std::string& value) : type_(stringValue), allocated_(fromAllocator) {
    value_.string_ = allocator()->duplicateStringValue(value.data(), static_cast<int>(value.size()));
}

// Makes a string from `length` bytes that need no terminating NUL; one is added. The arena is
// tried first, and the allocator serves when there is none or the block is too large for a slab.
// allocated_ records the origin, as releasePayload must return the text to the same place.
Value Value::fromText(const char* text, size_t length, StoreArena* arena) {
    Value value(stringValue);
    void* pooled = arena != nullptr ? arena->allocate(length + 1) : nullptr;
    if (pooled != nullptr) {
        char* copy = static_cast<char*>(pooled);
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        value.value_.string_ = copy;
        value.allocated_ = fromSlab;
    } else {
        value.value_.string_ = allocator()->duplicateStringValue(text, static_cast<int>(length));
        value.allocated_ = fromAllocator;
    }
    return value;
}

Value::Value(bool value) : type_(booleanValue) {
    value_.bool_ = value;
}

Value::Value(const Value& other) : type_(other.type_) {
    switch (other.type_) {
        case numberValue:
        case stringValue:
            if (other.value_.string_ != nullptr) {
                // The copy's text comes from the allocator even if the source's lies in a slab, so
                // a copied string does not keep a whole slab alive.
                value_.string_ = allocator()->duplicateStringValue(other.value_.string_);
                allocated_ = fromAllocator;
            } else {
                value_.string_ = nullptr;
            }
            break;
        case arrayValue:
            value_.store_ = copyStore(other.arrayStore());
            if (value_.store_ != nullptr) {
                // Copying an element does not carry its absent_ mark, so the marks are set in a
                // second pass. Without it the gaps of a sparse array would turn into set null
                // elements in the copy.
                for (uint32_t i = 0; i < arrayStore()->used; ++i) {
                    arrayStore()->slot(i).absent_ = other.arrayStore()->slot(i).absent_;
                }
            }
            break;
        case objectValue:
            value_.store_ = copyStore(other.objectStore());
            break;
        default:
            value_ = other.value_;
            break;
    }
    if (other.comments_ != 0) {
        // The copy gets a number of its own. Sharing one would make both values release the same
        // entry, and a change to one comment would show in the other.
        comments_ = commentTable().copy(other.comments_);
    }
}

// Frees what the value holds but leaves its fields as they were, so the value must be destroyed or
// overwritten next; a second call would free everything again.
void Value::release() noexcept {
    releasePayload();
    if (comments_ != 0) {
        commentTable().release(comments_);
    }
}

// Destroying a container's store runs the destructors of its slots, so freeing a tree recurses as
// deep as it is nested. Strings go back to where allocated_ says they came from, and text marked
// notOwned is left alone.
void Value::releasePayload() noexcept {
    switch (type_) {
        case numberValue:
        case stringValue:
            if (allocated_ != notOwned && value_.string_ != nullptr) {
                if (allocated_ == fromSlab) {
                    StoreArena::release(value_.string_);
                } else {
                    allocator()->releaseStringValue(value_.string_);
                }
            }
            break;
        case arrayValue:
            destroyStore(arrayStore());
            break;
        case objectValue:
            destroyStore(objectStore());
            break;
        default:
            break;
    }
}

Value& Value::operator=(const Value& other) {
    // The copy is complete before the old payload is touched, so a value may be assigned to itself
    // or be given one of its own elements. The old payload then goes with `copy`.
    Value copy(other);
    swapPayload(copy);
    return *this;
}

// The numeric conversions read text through this, so that a missing string reads as zero and they
// need no null test.
const char* Value::text() const {
    return value_.string_ == nullptr ? "0" : value_.string_;
}

// Integers keep their low 32 bits while reals are clamped: the integer 4294967297 gives 1, the
// real 4294967297.0 gives 2147483647. Hexadecimal text behaves like an integer, so "0xFFFFFFFF"
// gives -1.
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

// The stored type matters for negatives: the integer -1 wraps to 4294967295, the real -1.0 is
// clamped to 0, and the text "-1" reads as 0.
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
            // Narrowing to Int first and then widening extends the sign from bit 31; the uintValue
            // case below widens with zeros. The bits 0xFFFFFFFF thus give -1 here and 4294967295
            // there.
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
            // The sign is extended before the change to unsigned, so -1 becomes
            // 18446744073709551615 and not 4294967295.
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
            // Signed and unsigned types take different routes so that large unsigned values do not
            // turn negative. Integers beyond 2^53 may be rounded to the nearest double.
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
            // Text counts by its leading decimal integer: "7 items" is true, while "true" and
            // "0.5" are false.
            return std::atoi(text()) != 0;
        case booleanValue:
            return value_.bool_;
        case arrayValue:
        case objectValue:
            return size() != 0;
        default:
            return false;
    }
}

// Gives plain text, not JSON: null is empty, and containers yield a fixed label instead of their
// contents. Reals keep ten significant digits, so 1234567890123.0 becomes "1.23456789e+12", while
// a numberValue returns its stored text unchanged.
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

// The pointer refers to the value's own text and lasts no longer than that text does. An empty
// number reads as "0" so that the writers, which append this text as it is, still produce a valid
// number.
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
    if ((type_ == objectValue || type_ == arrayValue) && value_.store_ != nullptr) {
        // An array's size is its last index plus one, so absent places count; an object's leaves
        // out the slots of removed members.
        return type_ == objectValue ? objectStore()->count() : arrayStore()->used;
    }
    return 0;
}

Value& Value::operator[](ArrayIndex index) {
    if (type_ != arrayValue) {
        *this = Value(arrayValue);
    }
    // Indexing an empty array with 2 makes places 0, 1 and 2, all marked absent, and then clears
    // the mark of place 2 alone. A value of another type has already lost its contents to become
    // an array.
    ArrayStore* store = arrayStore();
    // Places below a new last index are made absent, so that they neither iterate nor read as set.
    while (store == nullptr || store->used <= index) {
        void* memory = nextSlot(store);
        value_.store_ = store;
        Value* made = new (memory) Value();
        ++store->used;
        made->absent_ = true;
    }
    Value& element = store->slot(index);
    element.absent_ = false;
    return element;
}

const Value& Value::operator[](ArrayIndex index) const {
    if (type_ != arrayValue || value_.store_ == nullptr || index >= arrayStore()->used) {
        return null;
    }
    const Value& element = arrayStore()->slot(index);
    return element.absent_ ? null : element;
}

Value& Value::operator[](const char* name) {
    if (type_ != objectValue) {
        *this = Value(objectValue);
    }
    ObjectStore* store = objectStore();
    uint32_t rank = 0;
    if (store != nullptr) {
        // Members added in order, as most callers add them, go at the end after one comparison.
        const uint32_t count = store->count();
        // The sign of `last` picks the path: 0 means the last member is the one asked for, below 0
        // that the name goes after it (an empty object counts as this), above 0 that the name
        // belongs earlier or exists there.
        const int last =
            count == 0 ? -1 : std::strcmp(store->slot(store->slotAt(count - 1)).key.name(), name);
        if (last == 0) {
            return store->slot(store->slotAt(count - 1)).value;
        }
        rank = count;
        if (last > 0) {
            auto [at, found] = lowerBound(*store, name);
            if (found) {
                return store->slot(store->slotAt(at)).value;
            }
            rank = at;
        }
    }
    void* memory = nextSlot(store);
    value_.store_ = store;
    Member* member = new (memory) Member{Key(name, std::strlen(name)), Value()};
    // Counted only once the member is constructed. From here on `slot` is where it lies and `rank`
    // where it belongs by name.
    const uint32_t slot = store->used++;
    if (store->order != nullptr) {
        store->order->insert(store->order->begin() + rank, slot);
    } else if (rank != slot) {
        // The slots were in key order up to this one: list them so, then put it in its place.
        std::vector<uint32_t>& order = orderOf(*store);
        // orderOf has just listed the new slot last, so it is taken off and put at its rank. With
        // "a" and "c" present, adding "b" has slot 2 and rank 1: the list goes from 0, 1, 2 to 0,
        // 1 and then to 0, 2, 1.
        order.pop_back();
        order.insert(order.begin() + rank, slot);
    }
    return member->value;
}

// Does not create anything, unlike the non-const operator[]. Null covers both a missing name and a
// value that is not an object, whereas a member holding JSON null gives a valid pointer.
const Value* Value::find(const char* name) const {
    if (type_ != objectValue || value_.store_ == nullptr) {
        return nullptr;
    }
    auto [at, found] = lowerBound(*objectStore(), name);
    return found ? &objectStore()->slot(objectStore()->slotAt(at)).value : nullptr;
}

const Value& Value::operator[](const char* name) const {
    const Value* found = find(name);
    return found == nullptr ? null : *found;
}

Value& Value::append(const Value& value) {
    // Copied first because `value` may be this array or something inside it, which the indexing
    // below could change. On a null or scalar value size() is 0, so it becomes an array with this
    // as its first element.
    Value copy(value);
    return (*this)[size()] = std::move(copy);
}

Value Value::get(const char* name, const Value& defaultValue) const {
    const Value* found = find(name);
    return found == nullptr ? defaultValue : *found;
}

bool Value::isMember(const char* name) const {
    return find(name) != nullptr;
}

// The member's slot stays, emptied, until the object goes: the others keep their places.
Value Value::removeMember(const char* name) {
    if (type_ != objectValue || value_.store_ == nullptr) {
        return Value();
    }
    ObjectStore& store = *objectStore();
    auto [at, found] = lowerBound(store, name);
    if (!found) {
        return Value();
    }
    // The list must exist before the erase: it is what keeps the emptied slot from being found,
    // counted or named from now on.
    std::vector<uint32_t>& order = orderOf(store);
    Member& member = store.slot(order[at]);
    order.erase(order.begin() + at);
    Value removed(std::move(member.value));
    // The name is given back now and an empty key is built in its place, because destroying the
    // store later runs the destructor of this slot as well.
    member.key.~Key();
    new (&member.key) Key("", 0);
    return removed;
}

Value::Members Value::getMemberNames() const {
    Members names;
    if (type_ != objectValue || value_.store_ == nullptr) {
        return names;
    }
    const ObjectStore& store = *objectStore();
    names.reserve(store.count());
    // Names come out in name order, not in the order they were added.
    for (uint32_t rank = 0; rank < store.count(); ++rank) {
        names.emplace_back(store.slot(store.slotAt(rank)).key.name());
    }
    return names;
}

// The value stays an array or object, only empty; other types are not changed. The pointer must be
// nulled, or the next release would destroy the store again.
void Value::clear() {
    if (type_ == arrayValue) {
        destroyStore(arrayStore());
        value_.store_ = nullptr;
    } else if (type_ == objectValue) {
        destroyStore(objectStore());
        value_.store_ = nullptr;
    }
}

Value::const_iterator Value::begin() const {
    if (type_ == arrayValue || type_ == objectValue) {
        // Positions run from 0 up to size(). For a value that is no container, begin and end are
        // both default iterators, so a loop over it has nothing to visit.
        return const_iterator(value_.store_, type_ == objectValue, 0);
    }
    return const_iterator();
}

Value::const_iterator Value::end() const {
    if (type_ == arrayValue || type_ == objectValue) {
        return const_iterator(value_.store_, type_ == objectValue, size());
    }
    return const_iterator();
}

Value::iterator Value::begin() {
    if (type_ == arrayValue || type_ == objectValue) {
        return iterator(value_.store_, type_ == objectValue, 0);
    }
    return iterator();
}

Value::iterator Value::end() {
    if (type_ == arrayValue || type_ == objectValue) {
        return iterator(value_.store_, type_ == objectValue, size());
    }
    return iterator();
}

// Moves the elements into one store of exactly their number. The caller still has to destroy the
// moved-from originals. The array is built aside and swapped in at the end, and the payload this
// value had goes with the local.
void Value::adoptElements(Value* elements, size_t count, StoreArena& arena) {
    Value array(arrayValue);
    if (count > 0) {
        ArrayStore* store = makeStore<Value>(static_cast<uint32_t>(count), &arena);
        array.value_.store_ = store;
        for (size_t i = 0; i < count; ++i) {
            new (store->first() + i) Value(std::move(elements[i]));
            ++store->used;
        }
    }
    swapPayload(array);
}

namespace {

// Whether member `a` goes before member `b`: by the first eight bytes, then, when both names are longer
// and share those, by the bytes after them.
bool memberBefore(const Value::ParsedMember& a, const Value::ParsedMember& b) {
    if (a.order != b.order) {
        return a.order < b.order;
    }
    if ((a.order & 0xff) == 0) {
        // Both names end within the eight bytes: they are the same.
        return false;
    }
    // Both names have at least eight bytes here, as the eighth is equal and not zero, so the
    // subtraction cannot wrap. When the shared bytes agree the shorter name goes first, which
    // matches the strcmp order lowerBound searches by.
    const size_t shared = std::min(a.length, b.length) - 8;
    const int compared = std::memcmp(a.name + 8, b.name + 8, shared);
    return compared < 0 || (compared == 0 && a.length < b.length);
}

// Lengths are compared before the bytes, so memcmp stays within both names. The subtraction of 8
// is reached only when the eighth byte is present.
bool sameName(const Value::ParsedMember& a, const Value::ParsedMember& b) {
    return a.order == b.order &&
           ((a.order & 0xff) == 0 ||
            (a.length == b.length && std::memcmp(a.name + 8, b.name + 8, a.length - 8) == 0));
}

size_t inBlockNameSize(size_t length) {
    constexpr size_t kAlign = Value::Key::kInBlockAlignment;
    // An inline name takes nothing from the block. A longer one takes its bytes and a NUL, rounded
    // up so that the next name starts aligned and its pointer's tag bits are clear. With an
    // alignment of 4, say, a name of 9 bytes would take 12.
    return length <= Value::Key::kLongestInline ? 0 : (length + 1 + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

void Value::adoptMembers(ParsedMember* members, size_t count, StoreArena& arena) {
    Value object(objectValue);
    if (count > 0) {
        // Members in document order, put in name order: a small object by insertion into a list on the
        // stack, a large one by a stable sort.
        constexpr size_t kSmall = 32;
        uint32_t small[kSmall];
        std::vector<uint32_t> large;
        uint32_t* ranks = small;
        if (count > kSmall) {
            large.resize(count);
            ranks = large.data();
        }
        size_t nameBytes = 0;
        for (uint32_t i = 0; i < count; ++i) {
            ranks[i] = i;
            // Repeated names are counted too, so the tail may end up larger than needed but never
            // too small.
            nameBytes += inBlockNameSize(members[i].length);
        }
        auto before = [members](uint32_t a, uint32_t b) { return memberBefore(members[a], members[b]); };
        if (count <= kSmall) {
            for (size_t i = 1; i < count; ++i) {
                const uint32_t rank = ranks[i];
                size_t j = i;
                // The comparison is strict, so equal names stay in document order. The loop below
                // depends on that to let the last value win, which is also why the large case uses
                // a stable sort.
                for (; j > 0 && before(rank, ranks[j - 1]); --j) {
                    ranks[j] = ranks[j - 1];
                }
                ranks[j] = rank;
            }
        } else if (!std::is_sorted(ranks, ranks + count, before)) {
            std::stable_sort(ranks, ranks + count, before);
        }
        ObjectStore* store = makeStore<Member>(static_cast<uint32_t>(count), &arena, nameBytes);
        object.value_.store_ = store;
        // The longer names go after the slots, in the same block: they live and go with the object.
        char* names = reinterpret_cast<char*>(store->first() + count);
        // For {"b":1,"a":2,"b":3} the ranks are 1, 0, 2: "a" takes slot 0, "b" takes slot 1 with
        // 1, and the second "b" replaces that value with 3. `used` ends at 2, behind i, and the
        // spare slot stays raw memory that a later insert can take. The slots are in name order,
        // so no order list is made.
        const ParsedMember* last = nullptr;
        for (size_t i = 0; i < count; ++i) {
            ParsedMember& member = members[ranks[i]];
            // A name the document repeats keeps its last value, as assigning the members in turn would.
            if (last != nullptr && sameName(*last, member)) {
                store->first()[store->used - 1].value = std::move(member.value);
                continue;
            }
            Member* slot = store->first() + store->used;
            if (member.length <= Key::kLongestInline) {
                new (slot) Member{Key(member.name, member.length), std::move(member.value)};
            } else {
                std::memcpy(names, member.name, member.length);
                names[member.length] = '\0';
                new (slot) Member{Key(Key::InBlock{}, names), std::move(member.value)};
                names += inBlockNameSize(member.length);
            }
            ++store->used;
            last = &member;
        }
    }
    swapPayload(object);
}

// The header at the start of each slab. The blocks cut from the slab follow it and may outlive the
// arena.
struct Value::StoreArena::Slab {
    // Blocks not yet freed, plus kHeld while the arena still cuts from the slab: no count of frees can
    // bring it to 0 before the arena has said how many blocks it handed out.
    std::atomic<int64_t> live{kHeld};
    // Far above the number of blocks a slab can hold, so the count cannot reach 0 by frees alone.
    static constexpr int64_t kHeld = int64_t{1} << 62;
};

namespace {

constexpr size_t kFirstSlab = 1024;
constexpr size_t kLargestSlab = 64 * 1024;
// Larger blocks waste too much of a slab's end, and are few: they come from malloc.
constexpr size_t kLargestSlabBlock = kLargestSlab / 8;
// Each block is preceded by a pointer to its slab, which is how release() finds the count to lower
// without knowing the arena.
constexpr size_t kBlockPrefix = sizeof(void*);

}  // namespace

void Value::StoreArena::drop(Slab* slab, int64_t count) noexcept {
    // fetch_sub returns the count before the subtraction, so equality means it has just reached 0,
    // and exactly one caller sees that. The acquire-release order makes other threads' last uses
    // of their blocks happen before the memory is freed.
    if (slab->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        slab->~Slab();
        std::free(slab);
    }
}

void* Value::StoreArena::allocate(size_t size) {
    // Prefix and size are rounded up to a multiple of 8, which keeps blocks aligned: 20 bytes need
    // 8 + 20 = 28 and take 32. Null is not a failure but tells the caller to get the memory
    // elsewhere; running out of memory throws.
    const size_t needed = (kBlockPrefix + size + 7) & ~size_t{7};
    if (needed > kLargestSlabBlock) {
        return nullptr;
    }
    if (static_cast<size_t>(end_ - next_) < needed) {
        leaveSlab();
        // The sizes double from the first slab of a reading on, so a small document stays small.
        nextSize_ = nextSize_ == 0 ? kFirstSlab : std::min(nextSize_ * 2, kLargestSlab);
        // A block may not fit the size that is due. If 3000 bytes are needed from a first slab of
        // 1024, the size goes to 2048 and then 4096.
        while (nextSize_ < needed + sizeof(Slab)) {
            nextSize_ *= 2;
        }
        void* memory = std::malloc(nextSize_);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        slab_ = new (memory) Slab();
        next_ = static_cast<char*>(memory) + ((sizeof(Slab) + 7) & ~size_t{7});
        end_ = static_cast<char*>(memory) + nextSize_;
    }
    std::memcpy(next_, &slab_, kBlockPrefix);
    void* block = next_ + kBlockPrefix;
    next_ += needed;
    // Counted in the arena, not in the slab's atomic, so handing out a block costs no atomic
    // operation; leaveSlab settles the sum at once.
    ++handed_;
    return block;
}

void Value::StoreArena::leaveSlab() noexcept {
    if (slab_ != nullptr) {
        // Replaces the hold by the blocks really handed out. With 3 handed out and 1 already
        // freed, live is 2^62 - 1, and taking off 2^62 - 3 leaves 2, the blocks still in use. If
        // all were freed before, the slab goes here.
        drop(slab_, Slab::kHeld - handed_);
    }
    slab_ = nullptr;
    next_ = nullptr;
    end_ = nullptr;
    handed_ = 0;
}

// Lets the next reading start with a small slab again. Blocks still in use are not affected, as
// their slabs live until the last of them is released.
void Value::StoreArena::reset() noexcept {
    leaveSlab();
    nextSize_ = 0;
}

// `block` must come from allocate() and be given back once: the bytes before it are taken to be
// the slab pointer. Objects in the block must have been destroyed already.
void Value::StoreArena::release(void* block) noexcept {
    Slab* slab;
    std::memcpy(&slab, static_cast<char*>(block) - kBlockPrefix, kBlockPrefix);
    drop(slab, 1);
}

void Value::setComment(const char* comment, CommentPlacement placement) {
    setComment(std::string(comment), placement);
}

// The whole text is kept, bytes after a NUL included: a comment read from a document may hold one, and
// cutting it there would drop the closing "*/" of a block comment.
void Value::setComment(const std::string& comment, CommentPlacement placement) {
    // Checked before a number is made, so a refused text leaves the value as it was. Empty text is
    // accepted and counts as a comment that is set.
    if (!comment.empty() && comment[0] != '/') {
        throw std::runtime_error("Comments must start with /");
    }
    if (comments_ == 0) {
        comments_ = commentTable().make();
    }
    commentTable().set(comments_, placement, comment);
}

bool Value::hasComment(CommentPlacement placement) const {
    return comments_ != 0 && commentTable().get(comments_, placement).has_value();
}

std::string Value::getComment(CommentPlacement placement) const {
    // An unset comment and an empty one both give an empty string; hasComment tells them apart.
    return comments_ == 0 ? std::string() : commentTable().get(comments_, placement).value_or(std::string());
}

bool Value::parse(const std::string& document, bool collectComments) {
    // The reader goes with this call and its error messages with it. A caller that wants to report
    // them has to use a Reader directly.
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
