#pragma once
// A loopback stand-in for the tracker's collection server: reads the 7-byte header and the payload of each
// frame, keeps them, and answers as its mode says. Bound to an ephemeral port on 127.0.0.1 from the start;
// it refuses connections until start() and again after stop(), so "collector down" keeps its port.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tracker_test {

struct Frame {
    uint8_t type = 0;
    uint8_t marker = 0;
    uint8_t ext = 0;
    uint32_t length = 0;
    std::string payload;
};

class Collector {
  public:
    enum class Mode {
        Ack,         // reads the frame, answers 0 and more bytes
        Nack,        // reads the frame, answers 1
        Garbage,     // reads the frame, answers bytes that are no acknowledgement
        CloseEarly,  // reads the header only and closes without a word
        Drip,        // reads one byte a second and never answers
        Silent,      // accepts and never reads
    };

    explicit Collector(Mode mode = Mode::Ack);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    int port() const { return port_; }
    void start();
    void stop();
    void setMode(Mode mode) { mode_ = mode; }

    std::vector<Frame> frames() const;
    size_t frameCount() const;
    int connections() const { return connections_.load(); }

  private:
    void acceptLoop();
    void serve(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<Mode> mode_;
    std::atomic<bool> running_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    mutable std::mutex lock_;
    std::vector<Frame> frames_;
    std::vector<std::thread> clients_;
    std::vector<int> openSockets_;
};

}  // namespace tracker_test
