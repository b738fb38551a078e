#pragma once
// The listening side of the engine's HTTP server: binds with backup and random-port fall-backs,
// accepts connections, sweeps idle ones and restarts itself after suspension or accept errors.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace core::tarnel {

class HttpConnection;
class HttpConnectionListener;

class HttpServer {
  public:
    HttpServer(const std::string& name, boost::asio::io_context& ioService, HttpConnectionListener* listener);
    virtual ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    virtual bool open(const std::string& address, uint32_t& port, bool allowBackup, bool reuseAddress);
    virtual bool close();
    virtual void onConnectionClosed(const std::shared_ptr<HttpConnection>& connection);
    virtual bool restart();
    // May also be called from the application's thread.
    bool detectAcceptor();

    size_t connectionCount() const { return connections.size(); }

    bool closed = false;
    std::string name;
    boost::asio::io_context* ioService;
    std::list<std::shared_ptr<HttpConnection>> connections;
    HttpConnectionListener* listener;
    bool keepAlive = false;
    bool autoActive = true;
    int32_t maxRequests = 10;
    uint32_t backupPort = 0;
    uint32_t port = 0;
    std::atomic<int64_t> lastTickTime{0};
    std::atomic<int64_t> lastStallTime{0};
    std::string address;
    int64_t expireTime = 300000000;
    // Microseconds a connection has to deliver a whole request, head and body, once its first byte has
    // come; a client trickling a request byte by byte cannot hold a connection for longer.
    int64_t requestTimeout = 10000000;
    // Microseconds an answer may wait on a client that takes none of its bytes before the connection
    // is closed; a client that reads, however slowly, is not affected.
    int64_t writeTimeout = 60000000;
    // Microseconds a connection has, from its opening, to deliver the whole head of its first request:
    // a client that connects and sends nothing, or trickles a head, holds a connection no longer.
    int64_t headTimeout = 5000000;
    // Largest request body taken, in bytes; a request announcing more is answered 413 and its connection
    // closed before any of the body is read.
    int64_t maxBodySize = 16777216;
    // At most this many connections are open, so a flood cannot exhaust descriptors or memory. At the
    // limit, while clients wait in the listen backlog, every connection past its give-way time is
    // closed at once to make room for them; when none can give way, the backlog holds the clients
    // until one can or one ends. An answer in flight is never cut to make room.
    size_t maxConnections = 256;
    // Microseconds from its opening after which a connection that has not yet brought the whole head of
    // its first request gives way to clients waiting at the limit. A client sends its request as it
    // connects, so this only has to cover its way here; it is kept short so that a flood of silent or
    // trickling connections is cleared ahead of the clients waiting behind it. A connection that
    // waited in the backlog that long without sending a whole head is closed as it is accepted.
    int64_t headGiveWay = 200000;
    // Microseconds a connection between requests, or waiting for the rest of a later request or of a
    // body, must have been so before it gives way to a client waiting at the limit. Such a connection
    // belongs to a client that has already been answered or is sending, so it gives way only while no
    // connection still owes its first head, and only as many as clients wait. One that controls a
    // playing stream (HttpConnection::controlsStream) is never idle.
    int64_t idleGiveWay = 1000000;
    // Microseconds after which an answer whose client has taken none of it may give way to a client
    // waiting at the limit; its client is not reading, whatever its window says. Kept short: a full
    // server of clients that never read would otherwise hold the player out for as long.
    int64_t stalledGiveWay = 300000;
    // Microseconds a request taken whole may wait for its answer, nothing of it written yet, before it
    // gives way to a client waiting at the limit, those waiting longest first: requests the engine
    // cannot answer soon (slices of a segment no source delivers) must not hold every connection. It is
    // answered as things stand before its connection closes, so that its client knows what became of
    // it. One that controls a playing stream does not give way for it.
    int64_t waitingGiveWay = 300000;
    // Wait before accepting again after the process ran out of descriptors.
    int32_t acceptRetryMilliseconds = 1000;
    // Turns of accepting in a row that found fewer than three clients before clients are again taken as
    // they connect (see adaptDeferral).
    int32_t eagerAfterSingleAccepts = 16;

  private:
    struct Network;

    // Waits for clients in the listen queue (the socket must have been drained first).
    void startAccept();
    // Accepts the clients waiting in the listen queue, up to the limit (see maxConnections).
    void acceptWaiting();
    void onAcceptFailed(int error, const std::string& message);
    // After a turn that accepted `accepted` clients: while clients pile up in the listen queue (three
    // or more in a turn) the thread is what they wait for, and the system hands a client over only once
    // its request has come (TCP_DEFER_ACCEPT), to be answered in the accept's turn without a wait of
    // its own. While they come one at a time the thread would idle until the request arrives: accepting
    // at the connection's start overlaps the accept with the client's sending, and the answer leaves
    // sooner.
    void adaptDeferral(int accepted);
    // Lists and starts an accepted connection.
    void admit(const std::shared_ptr<HttpConnection>& connection);
    // After a connection ended: accepts again when the limit had stopped accepting.
    void resumeAccept();
    // At the limit: whether connections gave way to clients waiting in the listen queue. When none
    // did, accepting waits for a client to come, for the next connection able to give way, or for
    // one to end.
    bool roomAtLimit();
    // Clients waiting in the listen queue, handed over and not yet accepted.
    size_t clientsWaiting() const;
    // Waits until `at` (uptime microseconds), when a connection can give way at the limit.
    void scheduleRoomCheck(int64_t at);
    // While clients pile up at the limit, a client accepted without the whole head of its request,
    // whether it sent nothing or trickles one, is dated from when it connected (uptime microseconds, 0
    // when the system does not say), and closed at once when that is past its give-way time: a head
    // that keeps trickling holds its place no longer than one that never comes.
    int64_t connectedAt(int descriptor) const;
    // Whether the bytes waiting on an accepted socket hold a whole request head (or fill a read).
    bool holdsWholeHead(int descriptor) const;
    // Whether the listening socket still answers for its options.
    bool probeAcceptor();
    void startTimer();
    void onTimer();
    void keepServiceAlive();
    void closeExpiredConnections();
    void scheduleAcceptRetry();
    // Closes, for `wanted` waiting clients, every connection past headGiveWay that still owes its first
    // head; when none is left owing one, also up to `wanted` in all of those between or inside later
    // requests past idleGiveWay (the longest idle first), else answers stalled past stalledGiveWay and
    // requests waiting for their answer past waitingGiveWay (the longest first), the latter answered
    // at once rather than closed unanswered (HttpConnection::answerNow).
    // Returns how many gave way; when none, `next` is when one could give way (0: none will).
    size_t makeRoom(size_t wanted, int64_t& next);

    std::unique_ptr<Network> network_;
    std::atomic<int> acceptorHandle_{-1};
    // At the limit: nothing is accepted until a connection ends or gives way.
    bool acceptPaused_ = false;
    // At the limit with a client in the backlog and no connection able to give way.
    bool backlogWaiting_ = false;
    // Clients piled up at the limit and the listen queue has not been drained since: those accepted
    // may have waited in it.
    bool crowded_ = false;
    // Clients accepted while crowded and closed at once for want of a whole head, not yet logged.
    int32_t lateClosed_ = 0;
    // A wait for the listening socket, or the next turn of accepting, is outstanding.
    bool acceptArmed_ = false;
    // Accepting is under way (a connection answered at once may end within it).
    bool accepting_ = false;
    // The listening socket holds clients back until their request has come.
    bool deferring_ = false;
    // Turns in a row that accepted fewer than three clients while deferring.
    int32_t singleAccepts_ = 0;
    // Counts the listening sockets opened: completions meant for a closed one are ignored.
    uint64_t acceptGeneration_ = 0;
    // Completions that outlive the server find this token gone and return.
    std::shared_ptr<int> guard_ = std::make_shared<int>(0);
};

}  // namespace core::tarnel
