#include "engine/front/entrance/MainService.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/front/common/GlobalConfigure.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/entrance/EngineEnviroment.h"
#include "engine/front/entrance/EngineVersion.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/LogPipeDefault.h"
#include "engine/front/entrance/StartupParams.h"
#include "engine/front/storage/Pool.h"
#include "engine/tools/mp4/FileHandler.h"
#include "engine/tools/mp4/Mp4Handler.h"
#include "engine/transport/http/HttpExchange.h"
#include "engine/transport/http/HttpRedaction.h"

namespace core::entrance {

namespace {

constexpr int kSeekPolls = 100;
constexpr int kSegmentPolls = 500;
constexpr int kPollMilliseconds = 10;
constexpr size_t kWriteChunk = 10240;

int64_t elapsedMilliseconds(int64_t since) {
    return (core::common::getSystemUptime() - since) / 1000;
}

}  // namespace

MainService::MainService() : params_(json::objectValue) {}

MainService::~MainService() {
    if (service_ && !isServiceThread())
        exit();
}

bool MainService::isServiceThread() const {
    return thread_ && thread_->get_id() == std::this_thread::get_id();
}

void MainService::setConfig(const std::string& key, const json::Value& value) {
    params_[key] = value;
}

void MainService::loadStartupParams(const std::string& text) {
    core::entrance::loadStartupParams(text, configFilePath_, params_, localParams_);
}

bool MainService::initialize(const std::string& text) {
    using core::common::Log;
    if (service_ || thread_ || server_) {
        Log::error(
            "core::entrance::MainService(%d)::[%d]Initialize failed, already initialized, service_(%p), "
            "thread_(%p), server_(%p)",
            __LINE__, port_, static_cast<void*>(service_.get()), static_cast<void*>(thread_.get()),
            static_cast<void*>(server_.get()));
        return false;
    }
    loadStartupParams(text);
    if (moduleStartTime_.load() < 1)
        moduleStartTime_.store(core::common::getCurrentTime() / 1000000);
    service_ = std::make_shared<boost::asio::io_context>();

    if (!globalsReady_.load()) {
        std::srand(static_cast<unsigned>(core::common::getCurrentTime()));
        Log::startup(params_);
        logPipe_ = std::make_shared<LogPipeDefault>(*service_);
        logPipe_->open();
        // The start text may carry credentials (a proxy's user part); the log never shows them.
        Log::info("core::entrance::MainService(%d)::Startup with params(%s), local params(%s)", __LINE__,
                  redactStartupText(text).c_str(), redactStartupText(localParams_).c_str());
        Log::info("core::entrance::MainService(%d)::Initializing, version(%s), build(%s) ...", __LINE__,
                  kEngineVersionText, kEngineBuildTime);
        core::common::GlobalConfigure::createInstance()->setValue(params_);
        EngineEnviroment::createInstance();
        core::storage::Pool::createInstance();
        EngineEnviroment::getInstance()->load(params_);
        core::tarnel::HttpExchange::useSettings(EngineEnviroment::getInstance());
        core::storage::Pool::getInstance()->open(params_);
        globalsReady_.store(true);
    }

    std::vector<core::common::NetworkInterface> interfaces;
    core::common::NetworkHelper::getInterfaces(interfaces);
    for (const auto& item : interfaces) {
        if (!item.enabled && (item.physicalAddress.empty() || item.physicalAddress == "00-00-00-00-00-00"))
            continue;
        Log::info("core::entrance::MainService(%d)::Detect enabled network interface(%s), index(%d), mac(%s)",
                  __LINE__, item.name.c_str(), item.index, item.physicalAddress.c_str());
        for (const auto& address : item.address) {
            Log::info("core::entrance::MainService(%d)::Detect network interface(%s), ip address(%s)",
                      __LINE__, item.name.c_str(), address.getIp().c_str());
        }
    }

    port_ = core::common::GlobalConfigure::getInstance()->getValue()["core.entrance.hlsServer.port"].asInt();
    auto* enviroment = EngineEnviroment::getInstance();
    try {
        server_ = std::make_shared<HlsServer>(*service_, moduleStartTime_.load(), *enviroment, logPipe_);
        if (channelMaker_)
            server_->channels().setChannelMaker(channelMaker_, channelSchemes_);
        server_->configure(params_);
        // Only the loopback address unless the start text named another one.
        std::string address =
            params_.isMember("core.envoriment.listenAddress") && !enviroment->listenAddress.empty()
                ? enviroment->listenAddress
                : std::string("127.0.0.1");
        uint32_t port = port_ < 0 ? 0 : static_cast<uint32_t>(port_);
        if (!server_->listen(address, port, true, true)) {
            Log::error(
                "core::entrance::MainService(%d)::[%d]Initialize failed, server start error, address(%s)",
                __LINE__, port_, address.c_str());
            return false;
        }
        if (port_ > 0 && static_cast<uint32_t>(port_) != port)
            Log::warning("core::entrance::MainService(%d)::[%d]Port taken, listening on port %u instead",
                         __LINE__, port_, port);
        port_ = static_cast<int32_t>(port);
        thread_ = std::make_shared<std::thread>([this] { run(); });
        Log::info(
            "core::entrance::MainService(%d)::[%d]Initialize successfully, external app id(%s), version(%s), "
            "build(%s)",
            __LINE__, port_, enviroment->externalAppId.c_str(), kEngineVersionText, kEngineBuildTime);
        return true;
    } catch (const std::exception& error) {
        Log::error("core::entrance::MainService(%d)::[%d]Initialize stl exception(%s) break", __LINE__, port_,
                   error.what());
    } catch (...) {
        Log::error("core::entrance::MainService(%d)::[%d]Initialize unknown exception break", __LINE__,
                   port_);
    }
    return false;
}

void MainService::run() {
    using core::common::Log;
    Log::info("core::entrance::MainService(%d)::[%d]Thread start", __LINE__, port_);
    std::srand(static_cast<unsigned>(core::common::getCurrentTime()));
    auto work = boost::asio::make_work_guard(*service_);
    try {
        service_->run();
    } catch (const std::exception& error) {
        Log::error("core::entrance::MainService(%d)::[%d]Service thread exception(%s)", __LINE__, port_,
                   error.what());
    }
    work.reset();
    Log::info("core::entrance::MainService(%d)::[%d]Thread exit", __LINE__, port_);
}

bool MainService::exit() {
    using core::common::Log;
    if (isServiceThread()) {
        Log::error(
            "core::entrance::MainService(%d)::[%d]Exit refused on the service thread, it cannot join itself",
            __LINE__, port_);
        return false;
    }
    Log::info("core::entrance::MainService(%d)::[%d]Exiting....", __LINE__, port_);
    if (service_)
        service_->stop();
    if (thread_ && thread_->joinable())
        thread_->join();
    if (server_)
        server_->shutdown();
    if (service_) {
        // Closing the server and its channels posts the last steps of what they leave, such as a
        // progressive output deleting itself, which holds its channel. Unrun, those would only be
        // dropped with the service and leak; the service thread is gone, so they run here.
        service_->restart();
        service_->poll();
    }
    if (logPipe_)
        logPipe_->close();
    if (service_)
        service_->restart();
    Log::info("core::entrance::MainService(%d)::[%d]Before exited", __LINE__, port_);
    server_.reset();
    thread_.reset();
    // Handlers still queued hold parts of the server; they go with the I/O service.
    service_.reset();
    logPipe_.reset();
    if (globalsReady_.load()) {
        if (auto* pool = core::storage::Pool::getInstance())
            pool->exit();
        core::storage::Pool::destroyInstance();
        core::common::GlobalConfigure::destroyInstance();
        Log::info("core::entrance::MainService(%d)::[%d]Exited", __LINE__, port_);
        if (auto* log = Log::getInstance())
            log->close();
        if (auto* enviroment = EngineEnviroment::getInstance())
            enviroment->clearTables();
        Log::destroyInstance();
        core::tarnel::HttpExchange::useSettings(nullptr);
        EngineEnviroment::destroyInstance();
        globalsReady_.store(false);
    }
    return true;
}

int MainService::activate() {
    return server_ ? server_->syncRestart() : -2;
}

int MainService::getPort() const {
    return server_ ? static_cast<int>(server_->port) : 0;
}

void MainService::setNetworkType(int type) {
    if (!service_ || !server_)
        return;
    std::shared_ptr<HlsServer> server = server_;
    boost::asio::post(*service_, [server, type] { server->setNetworkType(type); });
}

void MainService::setChannelSeekPosition(const std::string& address, double seconds) {
    if (!service_ || !server_)
        return;
    auto context = std::make_shared<DispatchEventContext>();
    std::shared_ptr<HlsServer> server = server_;
    boost::asio::dispatch(
        *service_, [server, context, address, seconds] { server->seekByApi(context, address, seconds); });
    int64_t start = core::common::getSystemUptime();
    for (int i = 0; i < kSeekPolls && !context->done.load(std::memory_order_acquire); ++i)
        core::common::sleepMilliseconds(kPollMilliseconds);
    if (!context->done.load(std::memory_order_acquire)) {
        core::common::Log::info(
            "core::entrance::MainService(%d)::Waiting for set channel seek position dispatch result timeout, "
            "%ld ms",
            __LINE__, static_cast<long>(elapsedMilliseconds(start)));
    }
}

void MainService::setSystemProxy(const std::string& proxy) {
    if (!service_ || EngineEnviroment::getInstance() == nullptr)
        return;
    boost::asio::post(*service_, [proxy] {
        if (auto* enviroment = EngineEnviroment::getInstance())
            enviroment->setGlobalProxy(proxy);
    });
}

void MainService::cacheData(const std::string& key, const std::string& data) {
    if (!service_ || EngineEnviroment::getInstance() == nullptr)
        return;
    boost::asio::post(*service_, [key, data] {
        if (auto* enviroment = EngineEnviroment::getInstance())
            enviroment->cacheKeyData(key, data);
    });
}

int MainService::getChannelSegmentData(const std::string& address, const std::string& path, bool convert,
                                       int32_t* width, int32_t* height, int32_t* code, double* start,
                                       double time, double* duration, int32_t* size) {
    using core::common::Log;
    if (!server_) {
        if (code != nullptr)
            *code = 3;
        return -2;
    }
    Log::info("core::entrance::MainService(%d)::Begin to get segment data, time(%0.3lf), url(%s), path(%s)",
              __LINE__, time, core::tarnel::redactUrl(address).c_str(), path.c_str());
    int64_t begin = core::common::getSystemUptime();
    auto context = std::make_shared<ChannelDataContext>();
    context->address = address;
    context->path = path;
    context->time = static_cast<int32_t>(time * 1000);
    std::shared_ptr<HlsServer> server = server_;
    if (service_)
        boost::asio::dispatch(*service_, [server, context] { server->getSegmentData(context); });
    for (int i = 0; i < kSegmentPolls && !context->done.load(std::memory_order_acquire); ++i)
        core::common::sleepMilliseconds(kPollMilliseconds);

    int32_t resultCode = 13;
    std::string details = "Call timeout";
    std::string data;
    int64_t segmentStart = 0;
    int64_t segmentDuration = 0;
    if (context->done.load(std::memory_order_acquire)) {
        resultCode = context->code;
        details = context->details;
        data = std::move(context->data);
        segmentStart = context->segmentStart;
        segmentDuration = context->segmentDuration;
        if (resultCode == 0 && convert) {
            int32_t usedWidth = width != nullptr && *width != 0 ? *width
                                : context->width != 0           ? context->width
                                                                : 480;
            int32_t usedHeight = height != nullptr && *height != 0 ? *height
                                 : context->height != 0            ? context->height
                                                                   : 272;
            if (width != nullptr)
                *width = usedWidth;
            if (height != nullptr)
                *height = usedHeight;
            tools::mp4tool::ByteArray segment;
            segment.buffer = std::move(data);
            segment.size = segment.buffer.size();
            tools::mp4tool::FileHandler parser(nullptr);
            std::string mp4;
            if (!parser.process(segment)) {
                resultCode = 2;
                details = "Process file segment failed";
            } else {
                tools::mp4tool::MediaInfo description;
                description.width = usedWidth;
                description.height = usedHeight;
                description.duration = static_cast<double>(segmentDuration) / 1000;
                if (!tools::mp4tool::Mp4Handler(nullptr).convert(description, parser.audio, parser.video,
                                                                 mp4)) {
                    resultCode = 2;
                    details = "Trun segment failed";
                }
            }
            // A failed conversion still reports the size of the segment as it was read.
            data = resultCode == 0 ? std::move(mp4) : std::move(segment.buffer);
        }
        if (resultCode == 0) {
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) {
                int error = errno;
                resultCode = 1;
                details = core::common::format("Open file failed, %d:%s", error,
                                               core::common::getErrorString(error).c_str());
            } else {
                size_t written = 0;
                while (written < data.size()) {
                    size_t chunk = std::min(kWriteChunk, data.size() - written);
                    size_t done = std::fwrite(data.data() + written, 1, chunk, file);
                    written += done;
                    if (done < chunk)
                        break;
                }
                int error = errno;
                if (std::fclose(file) != 0 && written == data.size())
                    written = 0;
                if (written < data.size()) {
                    resultCode = 1;
                    details = core::common::format("Write file failed(size:%d/%d), %d:%s",
                                                   static_cast<int>(written), static_cast<int>(data.size()),
                                                   error, core::common::getErrorString(error).c_str());
                }
            }
        }
    }
    if (code != nullptr)
        *code = resultCode;
    if (start != nullptr)
        *start = static_cast<double>(segmentStart) / 1000;
    if (duration != nullptr)
        *duration = static_cast<double>(segmentDuration) / 1000;
    if (size != nullptr)
        *size = static_cast<int32_t>(data.size());
    Log::info(
        "core::entrance::MainService(%d)::End get segment data, code(%d), details(%s), size(%d), used(%d ms)",
        __LINE__, resultCode, details.c_str(), static_cast<int>(data.size()),
        static_cast<int>(elapsedMilliseconds(begin)));
    return resultCode;
}

}  // namespace core::entrance
