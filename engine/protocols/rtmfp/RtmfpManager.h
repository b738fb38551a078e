#pragma once
// The RTMFP protocol manager of a channel's node pool: connects the channel to an RTMFP server through
// the process-wide stack, learns peer ids from a tracker (over HTTP, or over the server connection),
// opens streams to those peers, accepts the streams other peers of the P2P group open, and turns each
// stream into a session that the channel trades pieces with once the peer has identified itself.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/protocols/base/Manager.h"

namespace protocol::base {
class Pool;
}

namespace protocol::rtmfp {

class ManagerImpl;
class RtmfpStackHolder;
class Session;

using PeerId = std::array<uint8_t, 32>;

// 64 lower-case hexadecimal digits, high nibble first.
std::string peerIdToHex(const uint8_t* id);
// Two characters a byte, high nibble first; characters other than '1'-'9' and 'a'-'f' count as 0
// (upper-case digits included); bytes the text does not reach are 0.
PeerId peerIdFromHex(const std::string& text);

class Manager : public base::Manager {
  public:
    enum State : int32_t { kIdle = 0, kConnecting = 1, kConnected = 2, kFailed = 4 };

    Manager(boost::asio::io_context& ioService, base::Pool& pool, base::EventListener* listener);
    ~Manager() override;

    bool open() override;
    bool close() override;

    // The running implementation, or null before `open` and after `close`.
    ManagerImpl* impl() const { return impl_.get(); }
    base::Pool& ownerPool() const { return *pool; }
    // The tracker exchange `open` chooses: over the server connection from 2 on, else over HTTP.
    int32_t managerVersion() const;

  private:
    std::unique_ptr<ManagerImpl> impl_;
};

}  // namespace protocol::rtmfp
