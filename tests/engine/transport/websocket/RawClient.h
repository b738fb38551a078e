#pragma once
// A raw TCP client for tests on the test's I/O service: sends bytes in order and collects everything
// the server answers until it closes the connection.

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <deque>
#include <memory>
#include <string>

namespace transport_testing {

class RawClient {
  public:
    RawClient(boost::asio::io_context& io, uint16_t port);
    ~RawClient();
    void send(const std::string& bytes);
    const std::string& received() const { return state_->received; }
    bool ended() const { return state_->ended; }

  private:
    struct State {
        explicit State(boost::asio::io_context& io) : socket(io) {}
        boost::asio::ip::tcp::socket socket;
        std::array<char, 8192> buffer{};
        std::string received;
        std::deque<std::string> queue;
        bool ended = false;
    };
    static void read(const std::shared_ptr<State>& state);
    static void write(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

// A client frame as a browser writes it: masked with a fixed key.
std::string maskedFrame(uint8_t firstByte, const std::string& payload);

}  // namespace transport_testing
