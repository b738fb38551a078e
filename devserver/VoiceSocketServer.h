#pragma once
// The devserver's stand-in for the audio socket service: on its own 127.0.0.1 port it takes one upload per
// connection (a 4-byte big-endian length, then a RequestMessage holding an AMR file), keeps the audio under
// a new id and answers with a bare ResponseMessgae (result 0 and the id; result 1 and no id for an upload
// that is not AMR). The kept audio is what "/audio/get/<id>" serves. Every connection has a deadline and
// an upload a size bound.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The audio the voice service keeps, by id; shared with the HTTP audio route.
class VoiceStore {
  public:
    std::string add(std::string audio);
    std::optional<std::string> find(const std::string& id) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> audio_;
    int next_ = 1;
};

class VoiceSocketServer {
  public:
    static constexpr std::size_t kMaxUpload = 4 * 1024 * 1024;
    static constexpr int kDeadlineMs = 10000;

    explicit VoiceSocketServer(std::shared_ptr<VoiceStore> store);
    ~VoiceSocketServer();
    VoiceSocketServer(const VoiceSocketServer&) = delete;
    VoiceSocketServer& operator=(const VoiceSocketServer&) = delete;

    // The bound port, 0 when no socket could be had.
    int start();
    void stop();

    // The reply to one upload's message bytes (without the length).
    std::string answer(const std::string& message);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
