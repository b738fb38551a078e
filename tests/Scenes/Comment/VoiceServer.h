#pragma once
// A voice-comment service on 127.0.0.1 for the tests: it takes one length-prefixed upload per connection,
// keeps the bytes it received, and answers as told: a reply holding an audio id, or one of the ways a
// broken or hostile service behaves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace comment_test {

class VoiceServer {
  public:
    enum class Behaviour {
        // The reply holds resultCode and auidoId, written in two parts.
        Answer,
        // A reply with an id and an audio field announced at 100 MB, then endless zeros.
        HugeReply,
        // A complete reply, one byte every 200 ms.
        Drip,
        // Bytes that are no reply, then silence with the connection open.
        Garbage,
        // Reads the upload and closes without a word.
        CloseSilently,
    };

    explicit VoiceServer(Behaviour behaviour, std::string audioId = "voice-id-1",
                         std::int32_t resultCode = 0);
    ~VoiceServer();
    VoiceServer(const VoiceServer&) = delete;
    VoiceServer& operator=(const VoiceServer&) = delete;

    std::uint16_t port() const;
    // Each upload as received: the 4 length bytes and the message after them.
    std::vector<std::string> uploads() const;

    // The reply a service gives: a ResponseMessgae written field by field, without any library.
    static std::string replyBytes(std::int32_t resultCode, const std::string& audioId);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace comment_test
