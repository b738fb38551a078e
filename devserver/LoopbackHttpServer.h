#pragma once
// An HTTP/1.1 server on 127.0.0.1 that runs cpp-httplib's request handling on connections it accepts
// itself, so it behaves like a normal server where the library alone does not: a new or kept-alive
// connection may wait seconds for its request, a raw "?" inside the query reaches the handlers, and
// stopping ends idle connections at once instead of waiting for them to time out.

#include <httplib.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class LoopbackHttpServer {
  public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Where handlers are registered, as on a plain httplib::Server.
    httplib::Server& routes();

    // Listens on 127.0.0.1 (port 0 picks a free one) and serves on threads of its own. The bound port,
    // or -1 when the port cannot be bound.
    int start(int port);
    // Ends every connection, including ones in the middle of a reply, and waits for their threads.
    void stop();

    // Inside a handler: whether the client of the request being handled has closed its connection, as a
    // client does that gives up on a request before its reply came.
    static bool clientHasLeft();

  private:
    class Engine;
    struct Connection;

    void acceptLoop();
    void serve(Connection& connection);
    void reapFinished();

    std::unique_ptr<Engine> engine_;
    int listenFd_ = -1;
    // Readable once stopping; every wait of every connection watches it.
    int stopFd_ = -1;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};
