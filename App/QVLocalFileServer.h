#pragma once
// The local file server that plays downloaded videos: serves one folder over HTTP with byte ranges, on
// 127.0.0.1 only and without announcing itself on the network; playlists go out as
// "application/x-mpegURL" and segments as "video/MP2T".

#include <cstdint>
#include <memory>
#include <string>

class QVLocalFileServer {
  public:
    QVLocalFileServer(std::string documentRoot, std::uint16_t port);
    ~QVLocalFileServer();
    QVLocalFileServer(const QVLocalFileServer&) = delete;
    QVLocalFileServer& operator=(const QVLocalFileServer&) = delete;

    // False when the folder cannot be served or the port cannot be bound. Port 0 takes a free one. A server
    // whose loop has ended is started again on its port.
    bool start();
    void stop();
    // Whether the server accepts connections: false once its loop has ended, stopped or not.
    bool isRunning() const;
    // The bound port once running, else the configured one.
    std::uint16_t port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
