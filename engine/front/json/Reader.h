#pragma once
// Reads a JSON document into a json::Value tree, keeping every error with its position so the
// caller can report "Line L, Column C" texts. Accepts comments and hexadecimal numbers.

#include <string>
#include <vector>

#include "engine/front/json/Value.h"

namespace json {

class Reader {
  public:
    // Containers nested deeper than this are refused with an error instead of exhausting the stack.
    static constexpr int kMaxNestingDepth = 1000;

    Reader() = default;

    bool parse(const std::string& document, Value& root, bool collectComments = true);
    bool parse(const char* beginDoc, const char* endDoc, Value& root, bool collectComments = true);

    std::string getFormattedErrorMessages() const;

  private:
    enum TokenType {
        tokenEndOfStream = 0,
        tokenObjectBegin,
        tokenObjectEnd,
        tokenArrayBegin,
        tokenArrayEnd,
        tokenString,
        tokenNumber,
        tokenTrue,
        tokenFalse,
        tokenNull,
        tokenArraySeparator,
        tokenMemberSeparator,
        tokenComment,
        tokenError,
    };
    using Location = const char*;
    struct Token {
        TokenType type = tokenError;
        Location start = nullptr;
        Location end = nullptr;
    };
    struct ErrorInfo {
        Token token;
        std::string message;
        Location extra = nullptr;
    };

    bool readToken(Token& token);
    bool skipCommentTokens(Token& token);
    void skipSpaces();
    bool match(const char* pattern, int patternLength);
    bool readComment();
    bool readCStyleComment();
    bool readCppStyleComment();
    bool readString();
    void readNumber(bool hexadecimal);
    bool readValue();
    bool readObject();
    bool readArray();
    bool readFast(Value& target, int depth);
    bool readFastObject(Value& target, int depth);
    bool readFastArray(Value& target, int depth);
    bool readFastInteger(Value& target);
    bool readFastString(bool& plain);
    // Gives `target` the value made, as assigning it would.
    static void put(Value& target, Value&& made) { target.swapPayload(made); }
    bool decodeNumber(Token& token, Value& target);
    bool decodeDouble(Token& token, Value& target);
    bool decodeString(Token& token);
    bool decodeString(Token& token, std::string& decoded);
    bool decodeUnicodeCodePoint(Token& token, Location& current, Location end, unsigned& unicode);
    bool decodeUnicodeEscapeSequence(Token& token, Location& current, Location end, unsigned& unicode);
    bool addError(const std::string& message, Token& token, Location extra = nullptr);
    bool addNumberError(Token& token);
    bool recoverFromError(TokenType skipUntilToken);
    bool addErrorAndRecover(const std::string& message, Token& token, TokenType skipUntilToken);
    Value& currentValue() { return *nodes_.back(); }
    char getNextChar();
    void getLocationLineAndColumn(Location location, int& line, int& column) const;
    std::string getLocationLineAndColumn(Location location) const;
    void addComment(Location begin, Location end, CommentPlacement placement);
    std::string formatErrors() const;

    std::vector<Value*> nodes_;
    // What the arrays and objects being read hold so far, on the reader's first attempt.
    std::vector<Value> elements_;
    std::vector<Value::ParsedMember> members_;
    Value::StoreArena arena_;
    // The names with escapes of the objects being read, decoded, and which member's name starts where
    // in them: the member points at it once its object is read, as the text may move until then.
    struct DecodedName {
        size_t member;
        size_t offset;
    };
    std::string decodedNames_;
    std::vector<DecodedName> decodedAt_;
    std::vector<ErrorInfo> errors_;
    std::string formattedErrors_;
    Location begin_ = nullptr;
    Location end_ = nullptr;
    Location current_ = nullptr;
    Location lastValueEnd_ = nullptr;
    Value* lastValue_ = nullptr;
    std::string commentsBefore_;
    std::string decoded_;
    int depth_ = 0;
    bool allowComments_ = true;
    bool collectComments_ = false;
};

}  // namespace json
