#pragma once
// Uploads one voice recording to the audio socket service and hands back the audio id it is kept under:
// the client writes a 4-byte big-endian length and a RequestMessage, and the service answers with a bare
// ResponseMessgae, read until it is complete (its fields say where it ends). Connecting, writing and
// reading each have a deadline, and the reply a size bound, so a silent, dripping or babbling server ends
// the upload with a failure instead of a hang. The exchange runs on a thread of its own; the completion
// runs once on the main run loop, unless the upload was disconnected first.
//
// Make objects with std::make_shared: the completion is delivered through a weak reference.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QVVoiceSocket : public std::enable_shared_from_this<QVVoiceSocket> {
  public:
    struct Timeouts {
        double connect = 3.0;
        double write = 20.0;
        // The whole reply, however slowly it drips in.
        double read = 20.0;
    };
    // The largest reply taken: an upload reply is a result code and a short id.
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    struct Outcome {
        // The audio id when the service stored the recording (result 0, a non-empty id).
        std::optional<std::string> audioId;
        // What to tell the user when there is no id.
        std::string message;
        // Why, for the log.
        std::string reason;
    };
    using Completion = std::function<void(const Outcome&)>;

    QVVoiceSocket(std::string host, std::uint16_t port, Timeouts timeouts);
    QVVoiceSocket(std::string host, std::uint16_t port);
    ~QVVoiceSocket();
    QVVoiceSocket(const QVVoiceSocket&) = delete;
    QVVoiceSocket& operator=(const QVVoiceSocket&) = delete;

    // Disconnects any upload still running and starts this one. False, and nothing runs, when the
    // connection cannot be started at all (no host, no port, or a recording too large to frame).
    bool upload(std::string audioFile, Completion completion);
    // Ends the running upload; its completion is not called.
    void disconnect();
    bool isUploading() const;

    // The bytes written for one recording: its RequestMessage's length, big-endian, then the message.
    static std::string frame(const std::string& audioFile);

  private:
    struct Exchange;
    void finish(std::uint64_t generation, Outcome outcome);

    std::string host_;
    std::uint16_t port_;
    Timeouts timeouts_;
    std::shared_ptr<Exchange> exchange_;
    std::uint64_t generation_ = 0;
    Completion completion_;
};

// A ResponseMessgae read from the bytes received so far.
struct QVVoiceReply {
    enum class State { Incomplete, Complete };
    State state = State::Incomplete;
    std::int32_t resultCode = 0;
    std::string auidoId;
    std::optional<std::string> audioFile;

    // Complete when the bytes parse as a message with both required fields; Incomplete otherwise (more
    // bytes may complete it, or it is not a reply at all).
    static QVVoiceReply read(std::string_view bytes);
};
