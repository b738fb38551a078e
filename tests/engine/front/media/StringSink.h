#pragma once
// A byte sink that keeps everything written, and counts flushes, for the writer tests.

#include <string>

#include "engine/front/media/lib/ByteSink.h"

namespace core::media::testing {

class StringSink : public lib::ByteSink {
  public:
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
    void flush() override { ++flushes; }

    std::string bytes;
    int flushes = 0;
};

}  // namespace core::media::testing
