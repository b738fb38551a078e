#pragma once
// The base of one protocol session: one CDN node or one peer, owned by its manager.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "engine/protocols/base/Clock.h"

namespace protocol::base {

class Manager;
class Message;
struct MessageRequest;
struct StreamControlRequest;
struct StreamFrameBatch;

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Manager* manager, const std::string& name);
    virtual ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    virtual void onTimer(int32_t timerId, Timer& timer, int error);
    virtual bool open();
    virtual bool close();
    virtual bool sendMessage(const Message& message);
    // Takes back the requests for segments before `firstSegmentId` or after `lastSegmentId` that have
    // not gone out on the wire yet, and returns them; sessions that send every request at once have
    // none to take back.
    virtual std::vector<MessageRequest> withdrawOutside(int64_t firstSegmentId, int64_t lastSegmentId);
    // Takes back those of `pieces` still queued here, not yet on the wire, and returns them: pieces that
    // arrived from elsewhere in the meantime.
    virtual std::vector<MessageRequest> withdrawPieces(const std::vector<MessageRequest>& pieces);
    // Sessions that carry no real-time stream refuse every request and relay no frame.
    virtual bool sendStreamFrames(const StreamFrameBatch&) { return false; }
    virtual bool sendStreamControl(const StreamControlRequest&) { return false; }
    // Last receive speed in bytes per second; negative when there is no figure.
    virtual int64_t getSpeed() const { return -1; }
    virtual int64_t updateSpeed(int64_t now, bool busy);
    virtual bool isConnected() const { return connected; }
    virtual bool isStable() const;
    // When bytes of a requested piece last arrived (the channel's clock, µs), though no piece may be
    // whole yet, and the segment they belong to; 0 and -1 when the session does not tell. A stable
    // session receiving them is not silent.
    virtual int64_t lastDataTime() const { return 0; }
    virtual int64_t receivingSegment() const { return -1; }

    int32_t getProtocolType() const;
    const char* getProtocolName() const;
    // Classifies a peer's client once; stable sessions keep 0.
    void getTerminalType();
    // Arms the timer for the given milliseconds (1 at least); `onTimer` runs with this session held.
    void armTimer(int32_t timerId, Timer& timer, int32_t milliseconds);

    Manager* manager;
    std::string description;
    std::string name;
    std::string address;
    std::string peerType;
    bool opened = false;
    bool connected = false;
    int32_t terminalType = 0;
};

}  // namespace protocol::base
