#pragma once
// The part of the RTMFP manager that both tracker exchanges share: the server connection, the peer
// listener, and the peers on their way from an offered id through a connecting stream and a new
// session to a fixed session; and the two exchanges themselves.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/rtmfp/RtmfpManager.h"
#include "engine/transport/http/HttpDownloaderListener.h"
#include "source/client/source/server_connection.h"
#include "source/rtmfpcomm/source/amf_values.h"

namespace core::tarnel {
class HttpDownloader;
}

namespace protocol::rtmfp {

class ManagerImpl : public rtmfplib_client::net_status_event {
  public:
    // Outgoing streams being connected at once.
    static constexpr size_t kMaxConnecting = 15;
    // Offered ids waiting for a connect attempt.
    static constexpr size_t kMaxPending = 10000;

    explicit ManagerImpl(Manager& owner);
    ~ManagerImpl() override;
    ManagerImpl(const ManagerImpl&) = delete;
    ManagerImpl& operator=(const ManagerImpl&) = delete;

    virtual bool init();
    virtual void onOpen() {}

    // Connects to the RTMFP server at "host[:port]"; the outcome arrives as `on_server_connection`.
    bool runServer(const std::string& address);
    // A peer id in hex, learnt from a tracker or from another peer.
    void addPeer(const std::string& hex);
    // Announces a new session whose peer identified itself; false when the fixed sessions are full.
    bool pinPeer(const Session& session);
    // Forgets `session`, and no other session of the same peer.
    void closePeer(const Session& session);
    void updateNodeCount();

    void on_server_connection(int code) override;
    void on_peer_stream(rtmfplib_client::peer_stream* stream, int code) override;
    void on_disconnected(rtmfplib_client::client_object_base* object, int reason) override;

    Manager& owner() const { return owner_; }
    rtmfplib_client::server_connection* connection() const { return connection_; }
    size_t fixedCount() const { return fixed_.size(); }
    size_t newCount() const { return new_.size(); }
    size_t pendingCount() const { return pending_.size(); }
    size_t connectingCount() const { return connecting_.size(); }
    const std::map<PeerId, std::shared_ptr<Session>>& fixedSessions() const { return fixed_; }
    const std::string& channelName() const;
    const std::string& groupId() const;
    // Releases a stack object once the stack's call that reached us has returned; `companion` lives
    // until then too.
    void releaseLater(rtmfplib_client::client_object_base* object, std::shared_ptr<void> companion = nullptr);

  protected:
    // Called whenever the peers on their way or held change; an exchange may ask for more sooner.
    virtual void onPeersChanged() {}
    // Nobody left to try and under half the peers this engine may hold: a round of connections has
    // been refused or has come to too little.
    bool shortOfPeers() const;
    // Holds half the peers it may.
    bool halfFull() const;

    Manager& owner_;
    std::shared_ptr<RtmfpStackHolder> holder_;
    // What the server connection calls into and must outlive this object: released with it.
    std::shared_ptr<void> connectionCompanion_;

  private:
    void connectPending();

    rtmfplib_client::server_connection* connection_ = nullptr;
    rtmfplib_client::peer_listener* listener_ = nullptr;
    std::deque<PeerId> pending_;
    std::vector<rtmfplib_client::peer_stream*> connecting_;
    std::map<PeerId, std::shared_ptr<Session>> new_;
    std::map<PeerId, std::shared_ptr<Session>> fixed_;
};

// The tracker exchange over HTTP: a selector names the RTMFP server and the gather server (unless the
// node pool's selector answer already did), then a heartbeat to the gather server at a fixed interval
// reports the client and brings more peer ids. Failures are retried on a back-off schedule.
class ManagerImplv1 : public core::tarnel::HttpDownloaderListener, public ManagerImpl {
  public:
    // A reply reader's result that no schedule handles: the exchange halts.
    struct StopTask {};

    explicit ManagerImplv1(Manager& owner);
    ~ManagerImplv1() override;

    bool init() override;
    void onOpen() override;
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;
    void dispatchTask();

    // Visible to tests: the wait the last scheduling armed (milliseconds) and the exchange's values.
    int32_t lastScheduledWait() const { return lastWait_; }
    // The clock time (microseconds) the next task is due at.
    int64_t nextTaskAt() const { return nextBeat_; }
    int32_t failCount() const { return failCount_; }
    uint32_t heartbeatInterval() const { return heartbeatInterval_; }
    const std::string& selectorAddress() const { return selectorAddress_; }
    const std::string& gatherAddress() const { return gatherAddress_; }
    const std::string& serverAddress() const { return serverAddress_; }
    // The URL of the heartbeat the current state would send.
    std::string heartbeatUrl() const;
    std::string selectorUrl() const;

  private:
    void scheduleTask(int32_t milliseconds);
    void handleResult(int32_t code);
    void onPeersChanged() override;
    // Holding half the peers it may: the short wait starts again from its first step. True then.
    bool resetShortWaitOnceHalfFull();
    int32_t readSelector(const std::string& body);
    int32_t readGather(const std::string& body);

    int64_t startTime_ = 0;
    std::shared_ptr<core::tarnel::HttpDownloader> downloader_;
    std::unique_ptr<base::Timer> taskTimer_;
    int32_t failCount_ = 0;
    std::string serverAddress_;
    std::string selectorAddress_;
    std::string gatherAddress_;
    uint32_t heartbeatInterval_ = 30000;
    int32_t lastWait_ = -1;
    // Clock times (microseconds) of the last heartbeat sent and of the next one due.
    int64_t lastBeat_ = 0;
    int64_t nextBeat_ = 0;
    bool beating_ = false;
    // Whether the last heartbeat was answered: a failing gather server keeps its own back-off.
    bool answered_ = false;
    bool stopped_ = false;
    // The wait after a heartbeat that left this engine short of peers; doubles each time it is
    // used, up to the heartbeat interval.
    int32_t shortWait_;
};

// The peer-list exchange over the RTMFP server connection itself: the client registers with
// "setMorePeerInfo", asks with "getPeerList", and the server answers by calling "setPeerList".
class ManagerImplv2 : public rtmfplib_client::farpeer_invoke_handler, public ManagerImpl {
  public:
    explicit ManagerImplv2(Manager& owner);
    ~ManagerImplv2() override;

    bool init() override;
    void onOpen() override;
    void exchangeTask();

    int param_count() override { return 1; }
    rtmfplib::amf::amf_type_base* assign_param(int index, rtmfplib::amf::amf_serialize_runtime* rt) override;
    void call(int count, rtmfplib::amf::amf_type_base** values) override;

    bool registered() const { return registered_; }
    int32_t lastInterval() const { return lastInterval_; }
    int64_t requestStartTime() const { return requestStart_; }

  private:
    // Stands between the server connection and this object, which may go before the connection.
    struct PeerListCall;

    // The client information every call carries, built into `object`.
    void fillClientInfo(rtmfplib::amf::amf_object& object);

    std::shared_ptr<PeerListCall> peerListCall_;

    int64_t requestStart_ = 0;
    std::unique_ptr<base::Timer> exchangeTimer_;
    bool registered_ = false;
    std::unique_ptr<rtmfplib::amf::amf_object> reply_;
    rtmfplib::amf::amf_serialize_runtime messageRuntime_;
    int32_t lastInterval_ = -1;
};

}  // namespace protocol::rtmfp
