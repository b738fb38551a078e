#pragma once
// Where the FLV and TS writers put their bytes: the output's stream buffer, which the output sends to
// the HTTP connection when asked to flush after each tag or frame.

#include <cstddef>

namespace core::media::lib {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write(const void* data, size_t size) = 0;
    virtual void flush() {}
};

}  // namespace core::media::lib
