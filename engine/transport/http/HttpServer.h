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
    // At most this many connections are open, so a flood cannot exhaust descriptors or memory. At the
    // limit nothing more is accepted: when a client waits in the listen backlog, an idle connection
    // gives way to it; when every connection is answering, the backlog holds the client until one ends.
    // An answer in flight is never cut to make room.
    size_t maxConnections = 256;
    // Microseconds a connection must have been idle, or waiting for the rest of its request, before it
    // gives way to a client waiting at the limit: a client just accepted has had no time to send its
    // request yet, and closing it would cut off a request on its way.
    int64_t idleGiveWay = 1000000;
    // Microseconds after which an answer whose client has taken none of it may give way to a client
    // waiting at the limit; its client is not reading, whatever its window says.
    int64_t stalledGiveWay = 10000000;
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
    // At the limit: whether a client waits in the listen queue and a connection gave way to it.
    bool roomForWaitingClient();
    // Whether the listening socket still answers for its options.
    bool probeAcceptor();
    void startTimer();
    void onTimer();
    void keepServiceAlive();
    void closeExpiredConnections();
    void scheduleAcceptRetry();
    // Closes the longest idle connection (else one still receiving its request; either only past
    // idleGiveWay), else an answer stalled past stalledGiveWay; false when no connection can give way.
    bool makeRoom();

    std::unique_ptr<Network> network_;
    std::atomic<int> acceptorHandle_{-1};
    // At the limit: nothing is accepted until a connection ends or gives way.
    bool acceptPaused_ = false;
    // At the limit with a client in the backlog and no connection able to give way.
    bool backlogWaiting_ = false;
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
