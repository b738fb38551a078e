#pragma once
// The engine's root object: turns the start text into the configuration, sets up the engine-wide
// objects, runs the local HTTP server on one service thread and stops everything in a fixed order.
// Callers on other threads reach the server only by posting work to that thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "engine/channels/base/ChannelManager.h"
#include "engine/front/common/Singleton.h"
#include "engine/front/json/Value.h"

namespace boost::asio {
class io_context;
}

namespace core::entrance {

class HlsServer;
class LogPipeDefault;

class MainService : public core::common::Singleton<MainService> {
  public:
    MainService();
    virtual ~MainService();

    virtual bool initialize(const std::string& text);
    // False, and nothing stopped, when called on the service thread, which cannot join itself.
    virtual bool exit();

    void setConfig(const std::string& key, const json::Value& value);
    // The configuration file read at start; empty (the default) means "vrn.config" in the data folder.
    void setConfigFilePath(const std::string& path) { configFilePath_ = path; }
    // How the local server makes channels for play addresses; applied when the server is created.
    void setChannelMaker(logic::base::ChannelMaker maker, std::set<std::string> schemes = {"http", "https"}) {
        channelMaker_ = std::move(maker);
        channelSchemes_ = std::move(schemes);
    }

    int activate();
    int getPort() const;
    void setNetworkType(int type);
    void setChannelSeekPosition(const std::string& address, double seconds);
    void setSystemProxy(const std::string& proxy);
    void cacheData(const std::string& key, const std::string& data);
    // The result code of the request (0 when the data was written), -2 without a local server.
    int getChannelSegmentData(const std::string& address, const std::string& path, bool convert,
                              int32_t* width, int32_t* height, int32_t* code, double* start, double time,
                              double* duration, int32_t* size);

    bool isServiceThread() const;

  private:
    void run();
    void loadStartupParams(const std::string& text);

    std::shared_ptr<boost::asio::io_context> service_;
    std::shared_ptr<std::thread> thread_;
    std::shared_ptr<LogPipeDefault> logPipe_;
    std::shared_ptr<HlsServer> server_;
    std::string localParams_;
    json::Value params_;
    int32_t port_ = -1;
    std::string configFilePath_;
    logic::base::ChannelMaker channelMaker_;
    std::set<std::string> channelSchemes_{"http", "https"};

    static inline std::atomic<int64_t> moduleStartTime_{0};
    static inline std::atomic<bool> globalsReady_{false};
};

}  // namespace core::entrance
