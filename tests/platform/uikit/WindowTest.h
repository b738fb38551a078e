#pragma once
// Fixture for tests that drive views in a window: a 320x480 window, and the main run loop on a manual
// clock, reset before and after each test so that no timer outlives its test.

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWindow.h"

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    }
    void TearDown() override { RunLoop::main().reset(); }

    std::shared_ptr<UIWindow> window;
};
