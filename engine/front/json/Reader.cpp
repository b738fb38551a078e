/*
 * Parses JSON text into a Value tree in up to two passes over the same bytes. parse() first tries
 * readFast, which gathers finished children on members_ and elements_ and hands them over when
 * their container closes. If that gives up, reading starts again with readValue, which takes
 * tokens from readToken, fills the value on top of nodes_, places comments and records errors_.
 * Both passes move the shared current_ and use the same number and string decoders, so a reader
 * handles one document at a time.
 */
#include "engine/front/json/Reader.h"

#include "engine/front/common/Text.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace json {

namespace {

bool containsNewLine(const char* begin, const char* end) {
    for (; begin < end; ++begin) {
        if (*begin == '\n' || *begin == '\r') {
            return true;
        }
    }
    return false;
}

// Appends a code point as UTF-8; one above 10FFFF adds nothing.
void appendUtf8(std::string& out, unsigned cp) {
    // Above 7F the top bits go into the lead byte and six bits into each byte after it: E9 gives
    // C3 A9, 1F600 gives F0 9F 98 80.
    if (cp <= 0x7f) {
        out += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        const char bytes[] = {static_cast<char>(0xC0 | (0x1f & (cp >> 6))),
                              static_cast<char>(0x80 | (0x3f & cp))};
        out.append(bytes, sizeof(bytes));
    } else if (cp <= 0xFFFF) {
        const char bytes[] = {static_cast<char>(0xE0 | (0xf & (cp >> 12))),
                              static_cast<char>(0x80 | (0x3f & (cp >> 6))),
                              static_cast<char>(0x80 | (0x3f & cp))};
        out.append(bytes, sizeof(bytes));
    } else if (cp <= 0x10FFFF) {
        const char bytes[] = {
            static_cast<char>(0xF0 | (0x7 & (cp >> 18))), static_cast<char>(0x80 | (0x3f & (cp >> 12))),
            static_cast<char>(0x80 | (0x3f & (cp >> 6))), static_cast<char>(0x80 | (0x3f & cp))};
        out.append(bytes, sizeof(bytes));
    }
}

}  // namespace

// The reader works on a pointer range, so a NUL inside the document does not end it.
bool Reader::parse(const std::string& document, Value& root, bool collectComments) {
    const char* begin = document.data();
    return parse(begin, begin + document.size(), root, collectComments);
}

// State from an earlier document is cleared first, so one reader can serve many in turn. What
// follows the root value does not change the result in either pass.
bool Reader::parse(const char* beginDoc, const char* endDoc, Value& root, bool collectComments) {
    // Comments are kept when the reader allows them and the caller asks for them; allowed but not
    // asked for, they are skipped.
    collectComments_ = allowComments_ && collectComments;
    begin_ = beginDoc;
    end_ = endDoc;
    current_ = begin_;
    lastValueEnd_ = nullptr;
    lastValue_ = nullptr;
    commentsBefore_.clear();
    errors_.clear();
    nodes_.clear();
    elements_.clear();
    members_.clear();
    decodedNames_.clear();
    decodedAt_.clear();
    depth_ = 0;
    // Most documents hold neither a comment nor an error and are read in one pass; the others are read
    // again from the start by the reader that places comments and reports errors.
    bool successful = readFast(root, 0);
    // The tree holds the slabs it was cut from; the reader keeps none between documents.
    arena_.reset();
    if (successful) {
        skipSpaces();
        // A comment after the root is the full reader's to place.
        successful = !collectComments_ || current_ == end_ || *current_ != '/';
    }
    if (successful) {
        formattedErrors_.clear();
        return true;
    }
    // The first attempt may have moved current_ and, through the shared decoders, recorded an
    // error; both are put back so that the second pass reports it once.
    current_ = begin_;
    errors_.clear();
    // The full reader writes to the value on top of nodes_, so the root has to be there before
    // readValue is called.
    nodes_.push_back(&root);

    successful = readValue();
    Token token;
    // Runs past the comments after the root. Those not attached to a value on the same line are
    // left in commentsBefore_ and become the root's closing comment.
    skipCommentTokens(token);
    if (collectComments_ && !commentsBefore_.empty()) {
        root.setComment(commentsBefore_, commentAfter);
    }
    // Both hold pointers into the caller's tree, which may be gone by the next call.
    nodes_.clear();
    lastValue_ = nullptr;
    // The document is the caller's and may be gone when the errors are asked for: their positions are
    // turned into text while it is still here.
    formattedErrors_ = formatErrors();
    errors_.clear();
    return successful;
}

// Reads one value of any kind into currentValue(). A scalar that fails records its error and
// returns false without skipping anything; the enclosing readObject or readArray does the
// skipping.
bool Reader::readValue() {
    Token token;
    skipCommentTokens(token);
    // Comments gathered since the last value belong to this one. They are cleared at once, or the
    // first child of a container would get the same text again.
    if (collectComments_ && !commentsBefore_.empty()) {
        currentValue().setComment(commentsBefore_, commentBefore);
        commentsBefore_.clear();
    }

    bool successful = true;
    switch (token.type) {
        case tokenObjectBegin:
        case tokenArrayBegin:
            // depth_ counts the containers open around this one, so it is tested before it is
            // raised. The limit bounds the recursion between readValue, readObject and readArray.
            if (depth_ >= kMaxNestingDepth) {
                return addError("Nesting too deep: arrays and objects may be nested at most " +
                                    std::to_string(kMaxNestingDepth) + " levels.",
                                token);
            }
            ++depth_;
            successful = token.type == tokenObjectBegin ? readObject() : readArray();
            --depth_;
            break;
        case tokenNumber:
            successful = decodeNumber(token, currentValue());
            break;
        case tokenString:
            successful = decodeString(token);
            break;
        case tokenTrue:
            currentValue() = Value(true);
            break;
        case tokenFalse:
            currentValue() = Value(false);
            break;
        case tokenNull:
            currentValue() = Value();
            break;
        default:
            return addError("Syntax error: value, object or array expected.", token);
    }

    // Remembered so that a comment further along the same line can be attached to this value. In
    // [1, 2] the array takes the place of 2 here once its closing bracket is read.
    if (collectComments_) {
        lastValueEnd_ = current_;
        lastValue_ = &currentValue();
    }
    return successful;
}

// Leaves the first token that is not a comment. Where comments are not allowed the comment token
// itself comes back, and the value and separator checks turn it away as an unexpected type. A
// broken comment comes back as tokenError, which also ends the loop.
bool Reader::skipCommentTokens(Token& token) {
    bool ok;
    do {
        ok = readToken(token);
    } while (allowComments_ && token.type == tokenComment);
    return ok;
}

// Takes one token; bytes that form none give tokenError and false. Except at the end of the
// document at least one byte is used up, which lets recoverFromError move on through text that is
// not JSON. The end itself counts as a token read with success.
bool Reader::readToken(Token& token) {
    skipSpaces();
    token.start = current_;
    if (current_ == end_) {
        token.type = tokenEndOfStream;
        token.end = current_;
        return true;
    }
    char c = *current_++;
    bool ok = true;
    switch (c) {
        case '{':
            token.type = tokenObjectBegin;
            break;
        case '}':
            token.type = tokenObjectEnd;
            break;
        case '[':
            token.type = tokenArrayBegin;
            break;
        case ']':
            token.type = tokenArrayEnd;
            break;
        case '"':
            token.type = tokenString;
            ok = readString();
            break;
        case '/':
            token.type = tokenComment;
            ok = readComment();
            break;
        case '0':
            // current_ stands on the x, and at least one byte must follow it. For 0x1F the step of
            // 2 passes x and 1, and readNumber takes the F. Whether the byte after the x is a
            // digit is left to decodeNumber.
            if (current_ != end_ && (*current_ == 'x' || *current_ == 'X') && end_ - current_ >= 2) {
                token.type = tokenNumber;
                current_ += 2;
                readNumber(true);
                break;
            }
            [[fallthrough]];
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case '-':
            token.type = tokenNumber;
            readNumber(false);
            break;
        case 't':
            token.type = tokenTrue;
            ok = match("rue", 3);
            break;
        case 'f':
            token.type = tokenFalse;
            ok = match("alse", 4);
            break;
        case 'n':
            token.type = tokenNull;
            ok = match("ull", 3);
            break;
        case ',':
            token.type = tokenArraySeparator;
            break;
        case ':':
            token.type = tokenMemberSeparator;
            break;
        default:
            ok = false;
            break;
    }
    if (!ok) {
        token.type = tokenError;
    }
    token.end = current_;
    return ok;
}

void Reader::skipSpaces() {
    // One test for the common byte above the space, one bit for the four spaces below it.
    constexpr uint64_t kSpaces =
        uint64_t{1} << ' ' | uint64_t{1} << '\t' | uint64_t{1} << '\r' | uint64_t{1} << '\n';
    const char* p = current_;
    while (p != end_) {
        // Unsigned, so that bytes from 80 up compare above the space instead of reaching the shift
        // as negative numbers. Past the first test c is at most 32, which keeps the shift within
        // 64 bits.
        const auto c = static_cast<unsigned char>(*p);
        if (c > ' ' || ((kSpaces >> c) & 1) == 0) {
            break;
        }
        ++p;
    }
    current_ = p;
}

// Compares the rest of a literal whose first letter the caller has taken. The length is tested
// before memcmp so that nothing past end_ is read, and current_ stays put on a mismatch.
bool Reader::match(const char* pattern, int patternLength) {
    if (end_ - current_ < patternLength) {
        return false;
    }
    if (std::memcmp(current_, pattern, static_cast<size_t>(patternLength)) != 0) {
        return false;
    }
    current_ += patternLength;
    return true;
}

bool Reader::readComment() {
    // The slash is already taken, so the comment starts one byte back.
    const char* commentBegin = current_ - 1;
    char c = getNextChar();
    bool successful = false;
    if (c == '*') {
        successful = readCStyleComment();
    } else if (c == '/') {
        successful = readCppStyleComment();
    }
    if (!successful) {
        return false;
    }
    if (collectComments_) {
        CommentPlacement placement = commentBefore;
        // With no line break since the last value the comment belongs to that value, even past a
        // comma. A block comment that itself spans lines goes to the next value instead. The line
        // form is let through before that test, because its text includes the line break that ends
        // it.
        if (lastValueEnd_ != nullptr && !containsNewLine(lastValueEnd_, commentBegin)) {
            if (c != '*' || !containsNewLine(commentBegin, current_)) {
                placement = commentAfterOnSameLine;
            }
        }
        addComment(commentBegin, current_, placement);
    }
    return true;
}

void Reader::addComment(Location begin, Location end, CommentPlacement placement) {
    std::string text(begin, end);
    if (placement == commentAfterOnSameLine && lastValue_ != nullptr) {
        lastValue_->setComment(text, commentAfterOnSameLine);
        return;
    }
    // Comments for the next value pile up here, joined by line breaks, until readValue or parse()
    // takes them.
    if (!commentsBefore_.empty()) {
        commentsBefore_ += "\n";
    }
    commentsBefore_ += text;
}

// Starts after the opening pair, so the opening star cannot also serve as the closing one. One
// byte is taken per round, so a run of stars before the slash still ends the comment at its last
// star.
bool Reader::readCStyleComment() {
    while (current_ != end_) {
        char c = getNextChar();
        if (c == '*' && current_ != end_ && *current_ == '/') {
            ++current_;
            return true;
        }
    }
    return false;
}

bool Reader::readCppStyleComment() {
    // The line break, or just the carriage return of a pair, is taken along with the comment. The
    // end of the document closes it too.
    while (current_ != end_) {
        char c = getNextChar();
        if (c == '\r' || c == '\n') {
            break;
        }
    }
    return true;
}

// Takes the longest run of characters a number may hold without checking their order, so 1.2.3 or
// 1-2 is one token here; decodeNumber and decodeDouble judge it.
void Reader::readNumber(bool hexadecimal) {
    while (current_ != end_) {
        char c = *current_;
        bool take = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' ||
                    (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!take) {
            break;
        }
        ++current_;
    }
}

// A backslash takes the byte after it, so the string ends at the first quote after an even run of
// backslashes; the quotes are found a word at a time rather than byte by byte.
bool Reader::readString() {
    const char* const start = current_;
    while (current_ != end_) {
        const void* found = std::memchr(current_, '"', static_cast<size_t>(end_ - current_));
        // With no quote left the rest of the document is used up, so a recovery that follows meets
        // the end at once.
        if (found == nullptr) {
            current_ = end_;
            return false;
        }
        const char* quote = static_cast<const char*>(found);
        // Counts the backslashes right before the quote, going no further back than the start of
        // the string. After one backslash the quote is escaped and the search goes on; after two,
        // they pair up and the quote ends the string.
        const char* before = quote;
        while (before != start && before[-1] == '\\') {
            --before;
        }
        current_ = quote + 1;
        if ((quote - before) % 2 == 0) {
            return true;
        }
    }
    return false;
}

// Reads members up to the closing brace; readValue has taken the opening one. On failure it skips
// ahead to a closing brace before returning false.
bool Reader::readObject() {
    Token tokenName;
    std::string name;
    currentValue() = Value(objectValue);
    while (readToken(tokenName)) {
        bool initialTokenOk = true;
        while (tokenName.type == tokenComment && initialTokenOk) {
            initialTokenOk = readToken(tokenName);
        }
        if (!initialTokenOk) {
            break;
        }
        // An empty name before the comma lets a trailing "}" through, as before.
        if (tokenName.type == tokenObjectEnd && name.empty()) {
            return true;
        }
        if (tokenName.type != tokenString) {
            break;
        }

        name.clear();
        if (!decodeString(tokenName, name)) {
            return recoverFromError(tokenObjectEnd);
        }

        Token colon;
        if (!readToken(colon) || colon.type != tokenMemberSeparator) {
            return addErrorAndRecover("Missing ':' after object member name", colon, tokenObjectEnd);
        }
        // Members keep their places as others are added, so the value is read where it stays.
        nodes_.push_back(&currentValue()[name]);
        bool ok = readValue();
        nodes_.pop_back();
        // The value has recorded its own error, so none is added here: this level skips to its end
        // and passes the failure up.
        if (!ok) {
            return recoverFromError(tokenObjectEnd);
        }

        Token comma;
        if (!skipCommentTokens(comma) ||
            (comma.type != tokenObjectEnd && comma.type != tokenArraySeparator)) {
            return addErrorAndRecover("Missing ',' or '}' in object declaration", comma, tokenObjectEnd);
        }
        if (comma.type == tokenObjectEnd) {
            return true;
        }
    }
    return addErrorAndRecover("Missing '}' or object member name", tokenName, tokenObjectEnd);
}

bool Reader::readArray() {
    currentValue() = Value(arrayValue);
    skipSpaces();
    // An empty array is settled here, since the loop below starts by reading a value. After a
    // comma the loop wants a value again, so [1,] ends in an error from readValue.
    if (current_ != end_ && *current_ == ']') {
        Token endArray;
        readToken(endArray);
        return true;
    }
    Value::ArrayIndex index = 0;
    for (;;) {
        nodes_.push_back(&currentValue()[index++]);
        bool ok = readValue();
        nodes_.pop_back();
        if (!ok) {
            return recoverFromError(tokenArrayEnd);
        }

        Token token;
        ok = skipCommentTokens(token);
        bool badTokenType = token.type != tokenArraySeparator && token.type != tokenArrayEnd;
        if (!ok || badTokenType) {
            return addErrorAndRecover("Missing ',' or ']' in array declaration", token, tokenArrayEnd);
        }
        if (token.type == tokenArrayEnd) {
            break;
        }
    }
    return true;
}

// The first attempt at a document: it reads what the full reader would read into the same tree, the
// values of each array and object gathered on the reader's own stack and handed over in one block of
// their exact size. It gives up (false) on whatever needs the full reader: an error, a comment (whose
// place depends on where it stands), nesting at the limit, or a "," before an object's "}".
bool Reader::readFast(Value& target, int depth) {
    skipSpaces();
    if (current_ == end_) {
        return false;
    }
    Token token;
    token.start = current_;
    bool plain;
    switch (*current_) {
        case '{':
            return readFastObject(target, depth);
        case '[':
            return readFastArray(target, depth);
        case '"':
            ++current_;
            if (!readFastString(plain)) {
                return false;
            }
            token.end = current_;
            // Without an escape the text is the string: it is copied once, straight from the document.
            if (plain) {
                // The length leaves out both quotes: "abc" spans 5 bytes and holds 3.
                put(target, Value::fromText(token.start + 1, static_cast<size_t>(token.end - token.start - 2),
                                            &arena_));
                return true;
            }
            // decoded_ serves one string at a time. Names of objects still being read must last
            // longer and go to decodedNames_ instead.
            decoded_.clear();
            if (!decodeString(token, decoded_)) {
                return false;
            }
            put(target, Value::fromText(decoded_.data(), decoded_.size(), &arena_));
            return true;
        case 't':
            ++current_;
            if (!match("rue", 3)) {
                return false;
            }
            put(target, Value(true));
            return true;
        case 'f':
            ++current_;
            if (!match("alse", 4)) {
                return false;
            }
            put(target, Value(false));
            return true;
        case 'n':
            ++current_;
            if (!match("ull", 3)) {
                return false;
            }
            put(target, Value());
            return true;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            // readFastInteger leaves current_ alone when it declines, so readToken starts again at
            // the first byte of the number.
            if (readFastInteger(target)) {
                return true;
            }
            Token number;
            if (!readToken(number)) {
                return false;
            }
            return decodeNumber(number, target);
        }
        default:
            return false;
    }
}

// Ends the string the reader is in, as readString() does; `plain` tells that it holds neither a
// backslash nor a NUL, so that its bytes are its text and a name needs no cutting. Its first bytes are
// looked at eight at a time, a long string's rest by memchr.
bool Reader::readFastString(bool& plain) {
    static_assert(std::endian::native == std::endian::little, "the first byte found is the lowest");
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    constexpr int kWords = 4;
    const char* p = current_;
    int words = 0;
    // Looks at 32 bytes at most; the test against end_ keeps each eight-byte load inside the
    // document.
    for (; words < kWords && end_ - p >= 8; ++words, p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t quote = word ^ (kOnes * '"');
        const uint64_t backslash = word ^ (kOnes * '\\');
        // A byte's high bit is set where it is one of the three, and maybe above such a byte: the
        // lowest one is exact.
        const uint64_t found =
            (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((word - kOnes) & ~word)) &
            kHigh;
        if (found != 0) {
            // The flag is the top bit of its byte: a quote in byte 3 sets bit 31, and 31 / 8 is 3.
            p += std::countr_zero(found) / 8;
            if (*p == '"') {
                current_ = p + 1;
                plain = true;
                return true;
            }
            // current_ still stands at the start of the string, so readString sees the backslashes
            // from there on and pairs them correctly.
            plain = false;
            return readString();
        }
    }
    if (words < kWords) {
        // Less than a word left before the end of the document.
        for (; p != end_; ++p) {
            if (*p == '"') {
                current_ = p + 1;
                plain = true;
                return true;
            }
            if (*p == '\\' || *p == '\0') {
                break;
            }
        }
        // Reached on a backslash, on a NUL or with no quote left; in the last case readString
        // finds none either and returns false.
        plain = false;
        return readString();
    }
    const char* const start = current_;
    if (!readString()) {
        return false;
    }
    // The length takes in the closing quote, which does no harm as it is neither of the two bytes
    // looked for.
    const auto length = static_cast<size_t>(current_ - start);
    plain = std::memchr(start, '\\', length) == nullptr && std::memchr(start, '\0', length) == nullptr;
    return true;
}

// A number of up to 18 digits, with or without a minus sign, and nothing after it that would make it a
// real: the common case, read in one pass. Anything else is left to the number token's full reading.
bool Reader::readFastInteger(Value& target) {
    // Eighteen nines stay below 2^63, about 9.22e18, so neither the sum nor the cast can overflow
    // for either sign.
    constexpr int kMaxDigits = 18;
    const char* p = current_;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    const char* digits = p;
    Value::UInt64 value = 0;
    while (p != end_ && *p >= '0' && *p <= '9' && p - digits < kMaxDigits) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    // A lone minus, a nineteenth digit or a character the number token could go on with makes the
    // method decline. The x is there for 0x1F, which would otherwise be read as 0.
    if (p == digits || (p != end_ && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' ||
                                      *p == '+' || *p == '-' || *p == 'x' || *p == 'X'))) {
        return false;
    }
    current_ = p;
    // The subtraction wraps in unsigned arithmetic: 5 becomes 2^64 - 5, which the cast turns into
    // -5.
    put(target, Value(static_cast<Value::Int64>(negative ? 0 - value : value)));
    return true;
}

namespace {

// The first eight bytes of a name, zeros after a shorter one, most significant byte first; read without
// touching a byte outside the name.
uint64_t nameOrder(const char* name, size_t length) {
    // Compared as numbers, these words order names by their first eight bytes as memcmp would.
    // Equal words say nothing about bytes after the eighth. An empty name gives 0.
    uint64_t word = 0;
    if (length >= 8) {
        std::memcpy(&word, name, 8);
    } else if (length >= 4) {
        // Two loads that overlap in the middle: the bytes they share are the same.
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, name, 4);
        std::memcpy(&high, name + length - 4, 4);
        // For the five bytes abcde, low holds abcd and high holds bcde moved up by one byte, so b,
        // c and d land on themselves.
        word = low | uint64_t{high} << (8 * (length - 4));
    } else if (length > 0) {
        // The three indices cover lengths 1 to 3: 0, 1, 2 for three bytes, 0, 1, 1 for two, and 0
        // three times for one.
        word = static_cast<unsigned char>(name[0]) |
               uint64_t{static_cast<unsigned char>(name[length / 2])} << (8 * (length / 2)) |
               uint64_t{static_cast<unsigned char>(name[length - 1])} << (8 * (length - 1));
    }
    // The loads put the first byte lowest; the swap makes it the most significant. So ab gives
    // 6162000000000000 and sorts before b, which gives 6200000000000000.
    return __builtin_bswap64(word);
}

}  // namespace

bool Reader::readFastObject(Value& target, int depth) {
    if (depth >= kMaxNestingDepth) {
        return false;
    }
    ++current_;
    // Nested objects share these three stacks: each works above the sizes it notes here and cuts
    // back to them before it returns. That keeps the members of one object in an unbroken run from
    // base.
    const size_t base = members_.size();
    const size_t decodedBase = decodedNames_.size();
    const size_t decodedAtBase = decodedAt_.size();
    bool ok = false;
    skipSpaces();
    if (current_ != end_ && *current_ == '}') {
        ++current_;
        ok = true;
    }
    // ok is both the result and the end of the loop: the closing brace sets it, while a break
    // leaves it false and gives the object up. After a comma the next round wants a quote, so a
    // brace there is given up as well.
    while (!ok) {
        skipSpaces();
        if (current_ == end_ || *current_ != '"') {
            break;
        }
        Token name;
        name.start = current_++;
        bool plain;
        if (!readFastString(plain)) {
            break;
        }
        name.end = current_;
        const char* text = name.start + 1;
        size_t length = static_cast<size_t>(name.end - name.start - 2);
        size_t decodedAt = 0;
        // A name that is not plain may hold a NUL but no backslash; it then stays in the document
        // and is merely cut below.
        const bool escaped = !plain && std::memchr(text, '\\', length) != nullptr;
        if (escaped) {
            // The name is appended behind those of this object and of the objects around it, so
            // its place is kept as an offset.
            decodedAt = decodedNames_.size();
            if (!decodeString(name, decodedNames_)) {
                break;
            }
            text = decodedNames_.data() + decodedAt;
            length = decodedNames_.size() - decodedAt;
        }
        skipSpaces();
        if (current_ == end_ || *current_ != ':') {
            break;
        }
        ++current_;
        // A name is read up to its first NUL, as the object's operator[] takes it.
        const void* nul = plain ? nullptr : std::memchr(text, '\0', length);
        if (nul != nullptr) {
            length = static_cast<size_t>(static_cast<const char*>(nul) - text);
        }
        // Worked out before the value is read, since a nested object may decode names of its own
        // and move the buffer that text points into.
        const uint64_t order = nameOrder(text, length);
        Value value;
        if (!readFast(value, depth + 1)) {
            break;
        }
        // members_.size() is the index this member gets in the push below; objects nested in its
        // value have already taken theirs off.
        if (escaped) {
            // Found again by its offset once the object is read: the buffer may move meanwhile.
            decodedAt_.push_back({members_.size(), decodedAt});
            text = nullptr;
        }
        members_.push_back(Value::ParsedMember{order, text, static_cast<uint32_t>(length), std::move(value)});
        skipSpaces();
        if (current_ == end_) {
            break;
        }
        const char separator = *current_++;
        if (separator == '}') {
            ok = true;
        } else if (separator != ',') {
            break;
        }
    }
    if (ok) {
        // No further name is decoded for this object, so the buffer stays where it is and offsets
        // can become pointers.
        for (size_t i = decodedAtBase; i < decodedAt_.size(); ++i) {
            members_[decodedAt_[i].member].name = decodedNames_.data() + decodedAt_[i].offset;
        }
        target.adoptMembers(members_.data() + base, members_.size() - base, arena_);
    }
    // Runs on success and on failure. It has to come after adoptMembers, whose names may lie in
    // the part of decodedNames_ that is cut off here.
    while (members_.size() > base) {
        members_.pop_back();
    }
    decodedNames_.resize(decodedBase);
    decodedAt_.resize(decodedAtBase);
    return ok;
}

bool Reader::readFastArray(Value& target, int depth) {
    if (depth >= kMaxNestingDepth) {
        return false;
    }
    ++current_;
    const size_t base = elements_.size();
    bool ok = false;
    skipSpaces();
    if (current_ != end_ && *current_ == ']') {
        ++current_;
        ok = true;
    }
    while (!ok) {
        // Read into a local first: a nested array pushes onto elements_ as well, and a reference
        // into the vector would not survive its growth.
        Value value;
        if (!readFast(value, depth + 1)) {
            break;
        }
        elements_.push_back(std::move(value));
        skipSpaces();
        if (current_ == end_) {
            break;
        }
        const char separator = *current_++;
        if (separator == ']') {
            ok = true;
        } else if (separator != ',') {
            break;
        }
    }
    if (ok) {
        target.adoptElements(elements_.data() + base, elements_.size() - base, arena_);
    }
    // Cuts the stack back to where the enclosing array left it, whether or not this one was read
    // to its end.
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(base), elements_.end());
    return ok;
}

// Picks the type from the text. Hexadecimal gives an unsigned value; a point, an exponent or a
// sign after the first character gives a real; plain digits give a signed integer, an unsigned one
// or, when too large, a real.
bool Reader::decodeNumber(Token& token, Value& target) {
    const char* current = token.start;
    if (token.end - token.start > 2 && current[0] == '0' && (current[1] == 'x' || current[1] == 'X')) {
        Value::UInt64 value = 0;
        for (current += 2; current < token.end; ++current) {
            int digit = core::common::hexDigitValue(*current);
            if (digit < 0) {
                return addNumberError(token);
            }
            // For 0x1F: 1 first, then 1 * 16 + 15 = 31.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        target = Value(value);
        return true;
    }

    // Starts at the second character, so that a leading minus is not taken for the sign of an
    // exponent.
    for (const char* inspect = token.start + 1; inspect < token.end; ++inspect) {
        char c = *inspect;
        if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
            return decodeDouble(token, target);
        }
    }

    bool isNegative = *current == '-';
    if (isNegative) {
        ++current;
    }
    if (current == token.end) {
        return addNumberError(token);
    }
    // Past these a further digit may not fit: the token is read as a real instead.
    Value::UInt64 threshold =
        isNegative ? (Value::UInt64(1) << 63) / 10 : std::numeric_limits<Value::UInt64>::max() / 10;
    Value::UInt64 value = 0;
    while (current < token.end) {
        char c = *current++;
        if (c < '0' || c > '9') {
            return addNumberError(token);
        }
        // Tested before a digit is added, so value may reach the threshold with its last digit.
        // Without a minus the threshold is 1844674407370955161: 18446744073709551609 is still an
        // integer, 18446744073709551610 is read as a real.
        if (value >= threshold) {
            return decodeDouble(token, target);
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (isNegative) {
        target = Value(static_cast<Value::Int64>(0 - value));
    } else if (value <= static_cast<Value::UInt64>(std::numeric_limits<Value::Int64>::max())) {
        // Signed wherever it fits: 9223372036854775807 becomes an Int64, one more a UInt64.
        target = Value(static_cast<Value::Int64>(value));
    } else {
        target = Value(value);
    }
    return true;
}

bool Reader::decodeDouble(Token& token, Value& target) {
    // The longest prefix of the token that reads as a real, as sscanf's "%lf" takes it.
    double value = 0;
    // Where the parse stopped is not looked at, so 1.2.3 gives 1.2. An error is left for a token
    // with no readable start, such as -e5.
    auto result = std::from_chars(token.start, token.end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double's range: the infinity or zero of that sign that strtod (and sscanf) give.
        std::string copy(token.start, token.end);
        value = std::strtod(copy.c_str(), nullptr);
    } else if (result.ec != std::errc()) {
        return addNumberError(token);
    }
    target = Value(value);
    return true;
}

bool Reader::decodeString(Token& token) {
    // One buffer serves every string of the document, so decoding allocates only for the value's copy.
    decoded_.clear();
    if (!decodeString(token, decoded_)) {
        return false;
    }
    currentValue() = Value(decoded_);
    return true;
}

// Appends to decoded rather than replacing it, which lets readFastObject stack its names in one
// buffer; callers that want a single string clear it first.
bool Reader::decodeString(Token& token, std::string& decoded) {
    // No escape grows when decoded: \n goes from two bytes to one, a surrogate pair from twelve to
    // four. The text between the quotes is therefore the upper bound.
    decoded.reserve(static_cast<size_t>(token.end - token.start - 2));
    Location current = token.start + 1;
    Location end = token.end - 1;
    while (current != end) {
        // Bytes up to the next backslash are taken as one run: the reader ended the token at its first
        // quote that no backslash takes, so every quote inside is part of an escape.
        Location run = current;
        const void* backslash = std::memchr(current, '\\', static_cast<size_t>(end - current));
        current = backslash == nullptr ? end : static_cast<Location>(backslash);
        decoded.append(run, static_cast<size_t>(current - run));
        if (current == end) {
            break;
        }
        ++current;
        if (current == end) {
            return addError("Empty escape sequence in string", token, current);
        }
        char escape = *current++;
        switch (escape) {
            case '"':
                decoded += '"';
                break;
            case '/':
                decoded += '/';
                break;
            case '\\':
                decoded += '\\';
                break;
            case 'b':
                decoded += '\b';
                break;
            case 'f':
                decoded += '\f';
                break;
            case 'n':
                decoded += '\n';
                break;
            case 'r':
                decoded += '\r';
                break;
            case 't':
                decoded += '\t';
                break;
            case 'u': {
                unsigned unicode;
                // current stands on the first hexadecimal digit and is passed by reference, so the
                // loop goes on after the escape, or after both halves of a pair.
                if (!decodeUnicodeCodePoint(token, current, end, unicode)) {
                    return false;
                }
                appendUtf8(decoded, unicode);
                break;
            }
            default:
                return addError("Bad escape sequence in string", token, current);
        }
    }
    return true;
}

bool Reader::decodeUnicodeCodePoint(Token& token, Location& current, Location end, unsigned& unicode) {
    if (!decodeUnicodeEscapeSequence(token, current, end, unicode)) {
        return false;
    }
    // A code point above FFFF is written as two escapes, the first between D800 and DBFF. The six
    // bytes asked for are one whole further escape.
    if (unicode >= 0xD800 && unicode <= 0xDBFF) {
        if (end - current < 6) {
            return addError("additional six characters expected to parse unicode surrogate pair.", token,
                            current);
        }
        if (*(current++) == '\\' && *(current++) == 'u') {
            unsigned surrogatePair;
            if (!decodeUnicodeEscapeSequence(token, current, end, surrogatePair)) {
                return false;
            }
            // Each half gives ten bits: for D83D and DE00 that is 10000 + F400 + 200 = 1F600, in
            // hexadecimal.
            unicode = 0x10000 + ((unicode & 0x3FF) << 10) + (surrogatePair & 0x3FF);
        } else {
            return addError(
                "expecting another \\u token to begin the second half of a unicode surrogate pair", token,
                current);
        }
    }
    return true;
}

bool Reader::decodeUnicodeEscapeSequence(Token& token, Location& current, Location end, unsigned& unicode) {
    // The four bytes are checked for at once, so the loop below cannot run past the closing quote.
    if (end - current < 4) {
        return addError("Bad unicode escape sequence in string: four digits expected.", token, current);
    }
    unicode = 0;
    for (int index = 0; index < 4; ++index) {
        int digit = core::common::hexDigitValue(*current++);
        if (digit < 0) {
            return addError("Bad unicode escape sequence in string: hexadecimal digit expected.", token,
                            current);
        }
        // For 00E9 the value goes 0, 0, 14 and then 14 * 16 + 9 = 233.
        unicode = unicode * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// Returns false in every case, so a caller can record an error and fail in one statement. extra,
// when not null, adds a second position to the report.
bool Reader::addError(const std::string& message, Token& token, Location extra) {
    ErrorInfo info;
    info.token = token;
    info.message = message;
    info.extra = extra;
    errors_.push_back(info);
    return false;
}

// Reads on to the first token of the wanted type or to the end of the document. Strings are read
// as whole tokens, so a brace inside one does not stop it. The errors recorded before the call are
// kept, and false is returned for the caller to pass up.
bool Reader::recoverFromError(TokenType skipUntilToken) {
    size_t errorCount = errors_.size();
    Token skip;
    for (;;) {
        if (!readToken(skip)) {
            errors_.resize(errorCount);
        }
        if (skip.type == skipUntilToken || skip.type == tokenEndOfStream) {
            break;
        }
    }
    errors_.resize(errorCount);
    return false;
}

bool Reader::addNumberError(Token& token) {
    std::string message = "'";
    message.append(token.start, token.end);
    message += "' is not a number.";
    return addError(message, token);
}

bool Reader::addErrorAndRecover(const std::string& message, Token& token, TokenType skipUntilToken) {
    addError(message, token);
    return recoverFromError(skipUntilToken);
}

// The 0 given at the end looks the same as a NUL in the document, so the comment loops test
// current_ against end_ themselves.
char Reader::getNextChar() {
    if (current_ == end_) {
        return 0;
    }
    return *current_++;
}

void Reader::getLocationLineAndColumn(Location location, int& line, int& column) const {
    Location current = begin_;
    Location lastLineStart = current;
    line = 0;
    while (current < location && current != end_) {
        char c = *current++;
        if (c == '\r') {
            // A carriage return with a line feed after it is one line break, not two.
            if (current != end_ && *current == '\n') {
                ++current;
            }
            lastLineStart = current;
            ++line;
        } else if (c == '\n') {
            lastLineStart = current;
            ++line;
        }
    }
    column = static_cast<int>(location - lastLineStart) + 1;
    ++line;
}

std::string Reader::getLocationLineAndColumn(Location location) const {
    int line;
    int column;
    getLocationLineAndColumn(location, line, column);
    // Two ints of at most 11 characters, 14 characters of fixed text and the NUL need 37 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "Line %d, Column %d", line, column);
    return buffer;
}

// Gives the text that the last parse() stored, which is empty after a success.
std::string Reader::getFormattedErrorMessages() const {
    return formattedErrors_;
}

// An error takes two lines, its position and its message, and a third when it carries a second
// position.
std::string Reader::formatErrors() const {
    std::string formatted;
    for (const ErrorInfo& error : errors_) {
        formatted += "* " + getLocationLineAndColumn(error.token.start) + "\n";
        formatted += "  " + error.message + "\n";
        if (error.extra != nullptr) {
            formatted += "See " + getLocationLineAndColumn(error.extra) + " for detail.\n";
        }
    }
    return formatted;
}

}  // namespace json
