#pragma once
// The client-side secrets of the play-address requests: the signing salt and the reply keys. They are
// settings (QVSettings: environment or in-process), never compiled in and never written to a log.

#include <optional>
#include <string>

namespace qv_stream_secrets {

// 9 ASCII characters mixed into the request signature.
inline constexpr const char* kSignSalt = "PALVUE_STREAM_SIGN_SALT";
// 16 ASCII decimal digits: the AES-128 key of the play-address reply.
inline constexpr const char* kReplyKey = "PALVUE_STREAM_REPLY_KEY";
// 16 ASCII characters: the key of the older play-address request's reply.
inline constexpr const char* kLegacyReplyKey = "PALVUE_LEGACY_STREAM_KEY";

// The salt; empty when unset.
std::string signSalt();
// The key bytes, read afresh on every call; none when unset or not 16 bytes (the reply then cannot be
// deciphered and the request fails as such).
std::optional<std::string> replyKey();
std::optional<std::string> legacyReplyKey();

}  // namespace qv_stream_secrets
