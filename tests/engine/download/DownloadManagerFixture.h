#pragma once
// A test of the download manager on the test's own I/O context: the engine's data and home folders under a
// home of its own, the channel manager over them, and at the end the download manager closed and what it
// posted run. Tests that serve their media from nginx skip without it.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <memory>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"

namespace download_testing {

template <class Base = ::testing::Test>
class DownloadManagerFixture : public Base {
  protected:
    void SetUp() override {
        if (needsNginx() && !testing_support::NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "needs nginx";
        enviroment_.dataDirectory = (home_.path() / "data").string();
        enviroment_.dataHome = (home_.path() / "home").string();
        std::filesystem::create_directories(enviroment_.dataDirectory);
        std::filesystem::create_directories(enviroment_.dataHome);
        prepare();
        channels_ = std::make_unique<logic::base::Manager>(io_, enviroment_);
    }
    void TearDown() override {
        if (manager_)
            manager_->close();
        io_.restart();
        io_.poll();
    }
    // What a test sets in the environment before the channel manager is made over it.
    virtual void prepare() {}
    // Whether the test serves its media from nginx.
    virtual bool needsNginx() const { return true; }

    testing_support::TempHome home_{false};
    boost::asio::io_context io_;
    core::tarnel::Enviroment enviroment_;
    channel_testing::QuietLoopback quiet_{enviroment_};
    std::unique_ptr<logic::base::Manager> channels_;
    std::shared_ptr<logic::download::HttpManager> manager_;
};

}  // namespace download_testing
