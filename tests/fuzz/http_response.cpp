// The HTTP client's response reader on any bytes a server may send: status line and headers,
// length-delimited, chunked and end-of-stream bodies, and gzip/deflate decoding, delivered in reads of
// varying size the way a socket hands them over.
// Input: one option byte (bit 0: the request was HEAD; the rest picks the read size), then the stream.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/transport/http/HttpExchange.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

class FuzzExchange : public core::tarnel::HttpExchange {
  public:
    FuzzExchange() : HttpExchange("FuzzExchange") {}

    // Feeds `stream` in reads of `readSize` bytes, then ends it as the server closing the connection.
    void run(std::string_view stream, size_t readSize) {
        resetExchange(false);
        // Like the downloader, no read follows once the response has ended.
        while (!stream.empty() && !finished) {
            size_t count = std::min({stream.size(), readSize, readBuffer.size()});
            std::memcpy(readBuffer.data(), stream.data(), count);
            stream.remove_prefix(count);
            if (!receive(0, false, std::string(), count))
                return;
        }
        if (!finished)
            receive(2, true, "End of file", 0);
    }

    bool finished = false;

  private:
    void finish() override {
        finished = true;
        decompress();
    }
    void notifyData() override {}
};

}  // namespace

PALVUE_FUZZ_TARGET(http_response) {
    fuzz::FuzzInput input(data, size);
    uint8_t options = input.byte();
    FuzzExchange exchange;
    exchange.method = (options & 1) != 0 ? "HEAD" : "GET";
    exchange.url = "http://h.test/a";
    size_t readSize = (options >> 1) == 0 ? core::tarnel::HttpExchange::kBufferSize : (options >> 1) * 7u;
    exchange.run(input.rest(), readSize);
    fuzz::require(exchange.finished, "every response ends");
    return 0;
}
