#pragma once
// A set of ASCII bytes that percent-encoding leaves as they are. Bytes 0x80 and above are never in a set,
// so UTF-8 sequences are always encoded.

#include <bitset>
#include <string_view>

class CharacterSet {
  public:
    CharacterSet() = default;
    static CharacterSet characterSetWithCharactersInString(std::string_view characters);
    // Letters and digits of ASCII.
    static CharacterSet alphanumericCharacterSet();
    // What may stand unencoded in a URL query: unreserved, sub-delimiters, ":", "@", "/" and "?".
    static CharacterSet URLQueryAllowedCharacterSet();
    // What may stand unencoded in a URL path: unreserved, sub-delimiters except ";", ":", "@" and "/".
    static CharacterSet URLPathAllowedCharacterSet();
    // Letters, digits and "-", "_", ".", "~": everything else is encoded.
    static CharacterSet URLUnreservedCharacterSet();

    CharacterSet adding(std::string_view characters) const;
    CharacterSet removing(std::string_view characters) const;
    bool contains(unsigned char byte) const { return byte < 128 && bits_.test(byte); }

  private:
    std::bitset<128> bits_;
};
