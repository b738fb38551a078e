#pragma once
// The link-protection module that stamps protected play URLs with the server time. Its grant flag is
// off unless a deployment switches it on (the engine's start values "link_protect" and "link_secret");
// then protected URLs carry the query keys "qlbv", "qldg", "qlst", "qlsv" and "qltm", replacing any
// earlier stamp. The same grant and secret answer a CDN's HTTP 401 challenge.

#include <cstdint>
#include <optional>
#include <string>

namespace logic::base {

class LinkProtection {
  public:
    // Placeholder secret and version of the stamp; settings a deployment replaces.
    static inline std::string secret = "palvue-link-secret";
    static inline std::string version = "1";
    // Whether URLs are stamped at all.
    static inline bool grantAll = false;

    // The URL stamped for the server time (seconds) into `out`; 0 when no stamp could be made.
    static int32_t protect(const std::string& url, int64_t serverTime, std::string& out);
    // The URL without any of the stamp's query keys; other parameters keep their order and spelling.
    static std::string stripKeys(const std::string& url);
    // The answer to the challenge (realm text as received) of a CDN: the lower-case hexadecimal MD5 of the
    // challenge, `number` and the secret, joined by "|", with `number` set to a fresh positive nonce the
    // answer carries along. Nothing when not granted or the challenge is empty.
    static std::optional<std::string> answerChallenge(const std::string& challenge, int32_t& number);
};

}  // namespace logic::base
