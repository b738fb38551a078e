#include "tests/engine/transport/websocket/RawClient.h"

#include <boost/asio/write.hpp>

#include "engine/transport/websocket/WebSocketFrame.h"

namespace transport_testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

RawClient::RawClient(asio::io_context& io, uint16_t port) : state_(std::make_shared<State>(io)) {
    state_->socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    read(state_);
}

RawClient::~RawClient() {
    boost::system::error_code ignored;
    state_->socket.close(ignored);
}

void RawClient::send(const std::string& bytes) {
    state_->queue.push_back(bytes);
    if (state_->queue.size() == 1)
        write(state_);
}

void RawClient::read(const std::shared_ptr<State>& state) {
    state->socket.async_read_some(asio::buffer(state->buffer),
                                  [state](const boost::system::error_code& error, size_t count) {
                                      if (error) {
                                          state->ended = true;
                                          return;
                                      }
                                      state->received.append(state->buffer.data(), count);
                                      read(state);
                                  });
}

void RawClient::write(const std::shared_ptr<State>& state) {
    asio::async_write(state->socket, asio::buffer(state->queue.front()),
                      [state](const boost::system::error_code& error, size_t) {
                          if (error)
                              return;
                          state->queue.pop_front();
                          if (!state->queue.empty())
                              write(state);
                      });
}

std::string maskedFrame(uint8_t firstByte, const std::string& payload) {
    static const uint8_t kKey[4] = {0x37, 0xfa, 0x21, 0x3d};
    std::string frame =
        core::tarnel::WebSocketFrame::encode(false, payload.data(), payload.size(), true, kKey);
    frame[0] = static_cast<char>(firstByte);
    return frame;
}

}  // namespace transport_testing
