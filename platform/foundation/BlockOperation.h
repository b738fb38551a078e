#pragma once
// An operation whose work is a closure.

#include <functional>

#include "platform/foundation/Operation.h"

class BlockOperation : public Operation {
  public:
    explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
    void main() override {
        if (block_) {
            block_();
        }
    }

  private:
    std::function<void()> block_;
};
