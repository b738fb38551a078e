/*
 * Provides byte-wise text helpers that ignore the locale where they classify or change characters,
 * plus conversions between texts and numbers. The split functions share one template and differ in
 * the container they fill and how they add to it. Number-to-text conversions and printf-style
 * helpers end in formatArgs, which measures the result before writing it. Nothing here keeps state
 * between calls; functions that take a non-const text change it in place.
 */
#include "engine/front/common/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core::common {

namespace {

// Bytes outside a..z pass through unchanged, so the bytes of UTF-8 sequences survive. For 'q': 113
// - 97 + 65 = 81, which is 'Q'.
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Digits of `base` after a one-letter prefix, up to the first other byte.
uint64_t readPrefixed(const std::string& text, unsigned base) {
    // Reading starts at index 1 to step over the prefix letter. "X1F" gives 1, then 1 * 16 + 15 =
    // 31; a prefix with no digits behind it gives 0, not the caller's default.
    uint64_t value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        int digit = hexDigitValue(text[i]);
        // The base check lets one digit table serve both radixes: in "B102" the '2' is a valid
        // hexadecimal digit but ends the binary number, leaving 2.
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            break;
        }
        value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

// The add callback hides how a container stores a part. The result counts calls to add, so for a
// set it can exceed the set's size: "a,b,a" returns 3 while the set holds two entries.
template <typename Container, typename Add>
size_t splitInto(const std::string& text, Container& parts, const std::string& separator, int maxParts,
                 bool skipEmpty, int64_t limit, Add add) {
    // Clearing comes before the early return, so empty input leaves an empty container. For the
    // same reason text must not be an element of parts.
    parts.clear();
    int64_t length = static_cast<int64_t>(text.size());
    if (separator.empty() || text.empty()) {
        return 0;
    }
    if (limit <= 0 || limit >= length) {
        limit = length;
    }
    size_t added = 0;
    size_t start = 0;
    for (;;) {
        size_t found = text.find(separator, start);
        size_t end;
        // A part ends at the limit when no separator starts before it, or when this is the last
        // part allowed. With "a,b,c" and maxParts 2, "a" ends at index 1; then added + 1 is 2 and
        // the rest, "b,c", becomes the second part.
        if (found == std::string::npos || static_cast<int64_t>(found) >= limit ||
            (maxParts > 0 && added + 1 == static_cast<size_t>(maxParts))) {
            end = static_cast<size_t>(limit);
        } else {
            end = found;
        }
        // Skipped empty parts do not raise added, so they use up none of maxParts.
        if (end > start || !skipEmpty) {
            add(parts, text.substr(start, end - start));
            ++added;
        }
        start = end + separator.size();
        // For "a," the next start is 2, equal to the length, so the loop ends without an empty
        // last part. A leading separator does give an empty first part unless skipEmpty is set.
        if (static_cast<int64_t>(start) >= limit) {
            break;
        }
    }
    return added;
}

}  // namespace

size_t replaceAll(std::string& text, const std::string& find, const std::string& replacement) {
    // An empty search text would match at every position.
    if (find.empty()) {
        return 0;
    }
    size_t count = 0;
    size_t position = 0;
    while ((position = text.find(find, position)) != std::string::npos) {
        text.replace(position, find.size(), replacement);
        // Stepping over the inserted text guarantees an end: replacing "a" by "aa" would otherwise
        // find its own output forever.
        position += replacement.size();
        ++count;
    }
    return count;
}

size_t split(const std::string& text, std::vector<std::string>& parts, const std::string& separator,
             int maxParts, bool skipEmpty, int64_t limit) {
    return splitInto(text, parts, separator, maxParts, skipEmpty, limit,
                     [](auto& out, std::string part) { out.push_back(std::move(part)); });
}

size_t splitChar(const std::string& text, std::vector<std::string>& parts, char separator, int maxParts,
                 bool skipEmpty, int64_t limit) {
    return split(text, parts, std::string(1, separator), maxParts, skipEmpty, limit);
}

size_t splitList(const std::string& text, std::list<std::string>& parts, char separator, int maxParts,
                 bool skipEmpty, int64_t limit) {
    return splitInto(text, parts, std::string(1, separator), maxParts, skipEmpty, limit,
                     [](auto& out, std::string part) { out.push_back(std::move(part)); });
}

size_t splitSet(const std::string& text, std::set<std::string>& parts, char separator, int maxParts,
                bool skipEmpty, int64_t limit) {
    return splitInto(text, parts, std::string(1, separator), maxParts, skipEmpty, limit,
                     [](auto& out, std::string part) { out.insert(std::move(part)); });
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Works in place and returns the same object, so calls can be chained.
std::string& trim(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && isSpace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    size_t end = text.size();
    // The bound is begin, not 0: for a text of spaces only, begin already equals the size, and the
    // result is empty.
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    text = text.substr(begin, end - begin);
    return text;
}

std::string toUpper(const std::string& text) {
    std::string copy = text;
    // makeUpper returns a reference to the local copy; returning by value creates the caller's
    // string before that local is destroyed.
    return makeUpper(copy);
}

std::string toLower(const std::string& text) {
    std::string copy = text;
    return makeLower(copy);
}

std::string& makeUpper(std::string& text) {
    for (char& c : text) {
        c = asciiUpper(c);
    }
    return text;
}

std::string& makeLower(std::string& text) {
    for (char& c : text) {
        c = asciiLower(c);
    }
    return text;
}

int compareString(const std::string& a, const std::string& b, bool ignoreCase) {
    size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i) {
        // Comparing as unsigned char places bytes above 127 after ASCII whether or not plain char
        // is signed. Folding goes to lower case, which matters for characters between the two
        // ranges: '_' (95) sorts after 'Z' (90), but before a folded 'z' (122).
        unsigned char x = static_cast<unsigned char>(ignoreCase ? asciiLower(a[i]) : a[i]);
        unsigned char y = static_cast<unsigned char>(ignoreCase ? asciiLower(b[i]) : b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // One text is a prefix of the other here, and the shorter sorts first: "ab" before "abc".
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

// Callers cast to unsigned char first, so bytes above 127 arrive as positive numbers and match
// nothing.
bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// The first character alone picks the reading. Once a decimal reading is chosen, trailing text is
// ignored ("12abc" gives 12) and a missing number gives 0 rather than the default, as for "-". The
// prefixes are upper case only, so "x1F" gives the default.
int32_t toInt(const std::string& text, int32_t defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    char first = text[0];
    if (first == '+' || first == '-' || isDigit(static_cast<unsigned char>(first)) ||
        isSpace(static_cast<unsigned char>(first))) {
        return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    }
    if (first == 'X') {
        return static_cast<int32_t>(readPrefixed(text, 16));
    }
    if (first == 'B') {
        return static_cast<int32_t>(readPrefixed(text, 2));
    }
    return defaultValue;
}

// Stricter than toInt about the start: a sign or leading space gives the default, so "-5" does not
// turn into a large unsigned number.
uint32_t toUInt(const std::string& text, uint32_t defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    char first = text[0];
    if (isDigit(static_cast<unsigned char>(first))) {
        uint64_t value = 0;
        for (size_t i = 0; i < text.size() && isDigit(static_cast<unsigned char>(text[i])); ++i) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return static_cast<uint32_t>(value);
    }
    if (first == 'X') {
        return static_cast<uint32_t>(readPrefixed(text, 16));
    }
    if (first == 'B') {
        return static_cast<uint32_t>(readPrefixed(text, 2));
    }
    return defaultValue;
}

int64_t toInt64(const std::string& text, int64_t defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    char first = text[0];
    if (first == '+' || first == '-' || isDigit(static_cast<unsigned char>(first)) ||
        isSpace(static_cast<unsigned char>(first))) {
        // strtoll clamps a decimal beyond the 64-bit range to the nearest limit.
        return std::strtoll(text.c_str(), nullptr, 10);
    }
    if (first == 'X') {
        return static_cast<int64_t>(readPrefixed(text, 16));
    }
    if (first == 'B') {
        return static_cast<int64_t>(readPrefixed(text, 2));
    }
    return defaultValue;
}

// The default applies to empty text only; other text without a number gives 0. The "X" and "B"
// prefixes have no meaning here.
double toDouble(const std::string& text, double defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    return std::strtod(text.c_str(), nullptr);
}

std::string toString(unsigned long value) {
    return format("%lu", value);
}

std::string toString(long value) {
    return format("%ld", value);
}

std::string toString(unsigned int value) {
    return format("%u", value);
}

std::string toString(int value) {
    return format("%d", value);
}

std::string toString(double value) {
    // Ten significant digits keep 0.1 as "0.1" but shorten large values: 1234567890123 becomes
    // "1.23456789e+12".
    return format("%.10g", value);
}

std::string formatArgs(const char* format, va_list args) {
    va_list measure;
    // A va_list is used up by the call that reads it, so measuring and writing each get their own
    // copy.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length reports a formatting error; it is treated like an empty result.
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    va_list fill;
    va_copy(fill, args);
    // The size passed includes the terminator: a text of 5 characters passes 6, and the final zero
    // lands on the one std::string already keeps there.
    std::vsnprintf(text.data(), text.size() + 1, format, fill);
    va_end(fill);
    return text;
}

std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatArgs(format, args);
    va_end(args);
    return text;
}

void appendFormat(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatting finishes in a temporary before anything is appended, so the arguments may point
    // into text itself.
    text += formatArgs(format, args);
    va_end(args);
}

std::string ipToString(uint32_t address) {
    return format("%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
}

}  // namespace core::common
