/*
 * Turns seconds since 1970 into text and back, both driven by the token list that tokenize makes
 * from the pattern on each call. Formatting splits the time into calendar fields and appends one
 * piece per token. Parsing walks the same tokens with a Reader that moves along the text, gathers
 * the fields, and converts them only when every token matched and no text is left over. An offset
 * read from the text wins over the formatter's own; with neither, the device's local zone decides.
 */
#include "platform/foundation/DateFormatter.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
struct Token {
    char letter;  // 0 for literal text
    int count;
    std::string literal;
};

// Splits a pattern into runs of one letter and literal text: "yyyy-MM'T'" becomes y with count 4,
// "-", M with count 2, and "T".
std::vector<Token> tokenize(const std::string& format) {
    std::vector<Token> tokens;
    // Joins neighbouring literals, so a multi-byte UTF-8 character, which arrives one byte at a
    // time, ends up whole in one token.
    auto addLiteral = [&](const std::string& text) {
        if (!tokens.empty() && tokens.back().letter == 0) {
            tokens.back().literal += text;
        } else {
            tokens.push_back({0, 0, text});
        }
    };
    for (std::size_t i = 0; i < format.size();) {
        char c = format[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            std::size_t j = i;
            while (j < format.size() && format[j] == c) {
                ++j;
            }
            tokens.push_back({c, static_cast<int>(j - i), {}});
            i = j;
        } else if (c == '\'') {
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                addLiteral("'");
                i += 2;
                continue;
            }
            std::string text;
            std::size_t j = i + 1;
            for (; j < format.size(); ++j) {
                if (format[j] == '\'') {
                    if (j + 1 < format.size() && format[j + 1] == '\'') {
                        text.push_back('\'');
                        ++j;
                        continue;
                    }
                    break;
                }
                text.push_back(format[j]);
            }
            addLiteral(text);
            // Steps past the closing quote. When there is none, the rest of the pattern was taken
            // as literal and this ends the loop.
            i = j + 1;
        } else {
            addLiteral(std::string(1, c));
            ++i;
        }
    }
    return tokens;
}

// The width is a minimum: 7 at width 2 gives "07", while 2024 at width 1 stays "2024".
std::string padded(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    return buffer;
}

// The count picks the form. For an offset of -12600 the magnitude gives 3 hours and 1800 / 60 = 30
// minutes, so 4 letters write "GMT-03:30", 5 write "-03:30" and any other count "-0330".
std::string zoneText(long offset, int count) {
    if (count == 5 && offset == 0) {
        return "Z";
    }
    char sign = offset < 0 ? '-' : '+';
    long magnitude = offset < 0 ? -offset : offset;
    std::string hours = padded(magnitude / 3600, 2);
    std::string minutes = padded(magnitude % 3600 / 60, 2);
    if (count == 4) {
        return std::string("GMT") + sign + hours + ":" + minutes;
    }
    if (count == 5) {
        return std::string(1, sign) + hours + ":" + minutes;
    }
    return std::string(1, sign) + hours + minutes;
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// A cursor over the text being parsed. It keeps a reference, so the text must outlive it. A failed
// number or zone may already have moved the cursor, which does no harm because the parse stops
// there.
class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}
    // Takes digits greedily up to maxDigits. That cap is what separates fields with nothing
    // between them: for yyyyMMdd, "20240305" is read as 2024, 03 and 05. Signs are not accepted,
    // so the result has no minus.
    bool number(int minDigits, int maxDigits, long& out) {
        long value = 0;
        int digits = 0;
        while (digits < maxDigits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++digits;
        }
        out = value;
        return digits >= minDigits;
    }
    bool literal(const std::string& expected) {
        // pos_ never passes the end of the text, which compare requires; it would throw otherwise.
        if (text_.compare(pos_, expected.size(), expected) != 0) {
            return false;
        }
        pos_ += expected.size();
        return true;
    }
    bool literalIgnoringCase(const std::string& expected) {
        if (pos_ + expected.size() > text_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(text_[pos_ + i])) !=
                std::tolower(static_cast<unsigned char>(expected[i]))) {
                return false;
            }
        }
        pos_ += expected.size();
        return true;
    }
    bool zone(long& offset) {
        if (literal("Z")) {
            offset = 0;
            return true;
        }
        // The results for "GMT" and for the colon below are ignored because both are optional:
        // "+0800", "+08:00" and "GMT+08:00" all give 28800, whatever the letter count in the
        // pattern.
        literal("GMT");
        if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) {
            return false;
        }
        int sign = text_[pos_++] == '-' ? -1 : 1;
        long hours = 0;
        long minutes = 0;
        if (!number(2, 2, hours)) {
            return false;
        }
        literal(":");
        if (!number(2, 2, minutes)) {
            return false;
        }
        offset = sign * (hours * 3600 + minutes * 60);
        return true;
    }
    bool atEnd() const { return pos_ == text_.size(); }

  private:
    const std::string& text_;
    std::size_t pos_ = 0;
};
}  // namespace

double DateFormatter::now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
    // Rounding down rather than toward zero keeps the fraction positive before 1970: -0.25 becomes
    // second -1 plus 0.75.
    double whole = std::floor(secondsSince1970);
    double fraction = secondsSince1970 - whole;
    auto seconds = static_cast<std::time_t>(whole);
    std::tm tm{};
    long offset;
    if (offset_) {
        // Shifting the time and then reading it as UTC gives the wall clock at the offset: 0 with
        // an offset of 28800 shows 08:00.
        std::time_t shifted = seconds + *offset_;
        gmtime_r(&shifted, &tm);
        offset = *offset_;
    } else {
        localtime_r(&seconds, &tm);
        // Taken from the converted time, so it includes daylight saving when that applies on the
        // date.
        offset = tm.tm_gmtoff;
    }
    std::string out;
    for (const auto& token : tokenize(format_)) {
        switch (token.letter) {
            case 0:
                out += token.literal;
                break;
            case 'y':
                out += token.count == 2 ? padded((tm.tm_year + 1900) % 100, 2)
                                        : padded(tm.tm_year + 1900, token.count);
                break;
            case 'M':
                if (token.count >= 4) {
                    out += kMonthNames[tm.tm_mon];
                } else if (token.count == 3) {
                    out += std::string(kMonthNames[tm.tm_mon]).substr(0, 3);
                } else {
                    out += padded(tm.tm_mon + 1, token.count);
                }
                break;
            case 'd':
                out += padded(tm.tm_mday, token.count);
                break;
            case 'H':
                out += padded(tm.tm_hour, token.count);
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                out += padded(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, token.count);
                break;
            case 'a':
                out += tm.tm_hour < 12 ? "AM" : "PM";
                break;
            case 'm':
                out += padded(tm.tm_min, token.count);
                break;
            case 's':
                out += padded(tm.tm_sec, token.count);
                break;
            case 'S': {
                // Digits are cut, not rounded. The small addition makes up for binary error: 0.29
                // * 100 comes out just under 29 and would otherwise print 28.
                double scaled = std::floor(fraction * std::pow(10.0, token.count) + 1e-6);
                out += padded(static_cast<long>(scaled), token.count);
                break;
            }
            case 'Z':
            case 'x':
            case 'X':
                out += zoneText(offset, token.count);
                break;
            default:
                // Other letters stand for themselves, and parsing expects the same run back.
                out += std::string(static_cast<std::size_t>(token.count), token.letter);
                break;
        }
    }
    return out;
}

std::optional<double> DateFormatter::dateFromString(const std::string& text) const {
    // Fields the pattern leaves out default to 2000-01-01 00:00:00, as on the phone.
    long year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    std::optional<long> zone;
    std::optional<bool> pm;
    Reader reader(text);
    for (const auto& token : tokenize(format_)) {
        bool ok = true;
        switch (token.letter) {
            case 0:
                ok = reader.literal(token.literal);
                break;
            case 'y':
                ok = reader.number(token.count == 2 ? 2 : 1, token.count == 2 ? 2 : 4, year);
                if (ok && token.count == 2) {
                    // Two-digit years all fall in this century: 24 is read as 2024.
                    year += 2000;
                }
                break;
            case 'M':
                ok = reader.number(1, 2, month);
                break;
            case 'd':
                ok = reader.number(1, 2, day);
                break;
            case 'H':
            case 'h':
                ok = reader.number(1, 2, hour);
                break;
            case 'a':
                if (reader.literalIgnoringCase("AM")) {
                    pm = false;
                } else if (reader.literalIgnoringCase("PM")) {
                    pm = true;
                } else {
                    ok = false;
                }
                break;
            case 'm':
                ok = reader.number(1, 2, minute);
                break;
            case 's':
                ok = reader.number(1, 2, second);
                break;
            case 'S': {
                long digits = 0;
                // Exactly as many digits as letters are needed: with SSS, "250" gives 250 / 1000 =
                // 0.25 and "25" fails.
                ok = reader.number(token.count, token.count, digits);
                fraction = digits / std::pow(10.0, token.count);
                break;
            }
            case 'Z':
            case 'x':
            case 'X': {
                long offset = 0;
                ok = reader.zone(offset);
                zone = offset;
                break;
            }
            default:
                ok = reader.literal(std::string(static_cast<std::size_t>(token.count), token.letter));
                break;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    if (pm) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Without an AM/PM field the hour is
        // used as read.
        hour = hour % 12 + (*pm ? 12 : 0);
    }
    // The lower bounds of hour, minute and second need no test, as the reader can't produce
    // negative numbers.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    std::time_t seconds;
    if (zone || offset_) {
        // timegm takes the fields as UTC, so the offset has to come off: 08:00 at +0800 is 28800 -
        // 28800 = 0 on the first day of 1970.
        seconds = timegm(&tm) - (zone ? *zone : *offset_);
    } else {
        // A negative value lets mktime work out whether daylight saving applies; the 0 from
        // initialization would claim standard time.
        tm.tm_isdst = -1;
        seconds = std::mktime(&tm);
    }
    // A day past the month's end (31 April) is rolled over by the conversion: refuse it.
    if (tm.tm_mday != day || tm.tm_mon != month - 1) {
        return std::nullopt;
    }
    return static_cast<double>(seconds) + fraction;
}
