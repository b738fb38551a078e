#pragma once
// Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks) for the engine's play-address
// encodings and the WebSocket handshake.

#include <string>

namespace core::common {

std::string base64Encode(const std::string& bytes);
std::string base64Encode(const void* data, size_t length);

// Characters outside the alphabet silently take the value 255 and a short last group counts as padded;
// the result is empty only when the decoded bytes would not fit the buffer the text's length allows.
std::string base64Decode(const std::string& text);

}  // namespace core::common
