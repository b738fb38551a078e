#pragma once
// The engine's text toolkit: replacing, splitting, trimming and case-changing byte texts (ASCII
// rules), text-to-number conversions with defaults and the "X" (hexadecimal) and "B" (binary)
// prefixes, number-to-text conversions and printf-style formatting into strings.

#include <cstdarg>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace core::common {

// Replaces every occurrence from left to right; inserted text is not searched again.
size_t replaceAll(std::string& text, const std::string& find, const std::string& replacement);

// Splits `text` (only its first `limit` bytes; -1 for all) at `separator`. With `maxParts` above 0 the
// last part takes the rest. A separator at the very end gives no empty last part. Returns the count.
size_t split(const std::string& text, std::vector<std::string>& parts, const std::string& separator,
             int maxParts = -1, bool skipEmpty = false, int64_t limit = -1);
size_t splitChar(const std::string& text, std::vector<std::string>& parts, char separator, int maxParts = -1,
                 bool skipEmpty = false, int64_t limit = -1);
size_t splitList(const std::string& text, std::list<std::string>& parts, char separator, int maxParts = -1,
                 bool skipEmpty = false, int64_t limit = -1);
size_t splitSet(const std::string& text, std::set<std::string>& parts, char separator, int maxParts = -1,
                bool skipEmpty = false, int64_t limit = -1);

std::string& trim(std::string& text);

// The value of a hexadecimal digit in either case, or -1 for any other character.
int hexDigitValue(char c);
std::string toUpper(const std::string& text);
std::string toLower(const std::string& text);
std::string& makeUpper(std::string& text);
std::string& makeLower(std::string& text);
int compareString(const std::string& a, const std::string& b, bool ignoreCase = false);
bool isSpace(int c);
bool isDigit(int c);

int32_t toInt(const std::string& text, int32_t defaultValue = 0);
uint32_t toUInt(const std::string& text, uint32_t defaultValue = 0);
int64_t toInt64(const std::string& text, int64_t defaultValue = 0);
double toDouble(const std::string& text, double defaultValue = 0);

std::string toString(unsigned long value);
std::string toString(long value);
std::string toString(unsigned int value);
std::string toString(int value);
std::string toString(double value);

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatArgs(const char* format, va_list args);
void appendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "%u.%u.%u.%u" of an IPv4 address in host order, most significant byte first.
std::string ipToString(uint32_t address);

}  // namespace core::common
