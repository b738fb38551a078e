#pragma once
// An open file whose bytes answers send straight from the page cache (sendfile); shared by every
// answer that sends from it and closed when the last one lets go. Reads name their own offsets, so
// answers sharing the descriptor never disturb each other.

#include <unistd.h>

namespace core::tarnel {

class FileBody {
  public:
    explicit FileBody(int descriptor) : descriptor_(descriptor) {}
    ~FileBody() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    int descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

}  // namespace core::tarnel
