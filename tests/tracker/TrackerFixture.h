#pragma once
// What the tracker tests share: a throw-away sandbox, the tracker's settings pointed at a loopback
// collector with short pauses, the tracker's log lines, and the processor's network status as a knob.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tracker/Collector.h"
#include "tracker/TrackerUtil.h"

namespace tracker_test {

class TrackerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::make_unique<testing_support::TempHome>();
        collector_ = std::make_unique<Collector>();
        setenv("PALVUE_TRACKER_HOST", "127.0.0.1", 1);
        setenv("PALVUE_TRACKER_PORT", std::to_string(collector_->port()).c_str(), 1);
        setenv("PALVUE_TRACKER_PAUSE_MS", "1", 1);
        setenv("PALVUE_TRACKER_IO_TIMEOUT_MS", "30000", 1);
        orlis::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logLock_);
            log_.push_back(line);
        });
    }

    void TearDown() override {
        orlis::setLogSink({});
        collector_.reset();
        for (const char* name : {"PALVUE_TRACKER_HOST", "PALVUE_TRACKER_PORT", "PALVUE_TRACKER_PAUSE_MS",
                                 "PALVUE_TRACKER_IO_TIMEOUT_MS", "PALVUE_TRACKER_STORE_MAX_FILES",
                                 "PALVUE_TRACKER_STORE_MAX_BYTES"}) {
            unsetenv(name);
        }
        home_.reset();
    }

    bool logged(const std::string& part) const {
        std::lock_guard<std::mutex> lock(logLock_);
        for (const auto& line : log_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<testing_support::TempHome> home_;
    std::unique_ptr<Collector> collector_;
    std::atomic<int> nwStatus_{1};
    mutable std::mutex logLock_;
    std::vector<std::string> log_;
};

}  // namespace tracker_test
