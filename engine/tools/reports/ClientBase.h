#pragma once
// Report records of a channel: the base that writes the identification fields every report carries
// and cuts a report to a fixed key list, the HTTP timing record of one download, its shared holder,
// and the stage record of the older report format.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/front/common/ProcessInfo.h"
#include "engine/front/common/System.h"

namespace core::tarnel {
class HttpExchange;
class Url;
}  // namespace core::tarnel

namespace tools::collector {

class ReportClient;

class ClientBase {
  public:
    ClientBase();
    virtual ~ClientBase() = default;

    virtual void reset() {}
    virtual void buildCommonFields(ReportClient& client, core::tarnel::Url& url);

    // Keeps only the keys of fieldNames (an absent key gets an empty value); nothing when the list is empty.
    void keepListedFields(core::tarnel::Url& url) const;
    // Stores the pairs of a "k=v&k=v" text into the query, then keeps the listed keys.
    void mergeQueryText(core::tarnel::Url& url, const std::string& text) const;
    void sampleCpu(bool withProcess);

    int64_t lastCpuSampleTime = 0;
    core::common::System sampler;
    core::common::ProcessInfo processFigures;
    std::vector<std::string> fieldNames;
};

// Timings of one finished download, all in microseconds.
class HttpInfo {
  public:
    HttpInfo() { reset(); }
    virtual ~HttpInfo() = default;
    virtual void reset();
    // "(code,address:port,total,bytes,resolve,connect,extra)" with times in milliseconds; empty without
    // a total time.
    virtual std::string format() const;
    // Takes the timings, status, received bytes and remote endpoint of a download; a download still
    // running counts its time up to now.
    void load(const core::tarnel::HttpExchange& download);

    int64_t totalTime = 0;
    int64_t resolveTime = 0;
    int64_t connectTime = 0;
    int64_t extraTime = 0;
    int32_t responseCode = 0;
    int64_t receivedBytes = 0;
    std::string host;
    std::string address;
    int32_t port = 0;
    uint32_t addressValue = 0;
};

class CDNQuality {
  public:
    virtual ~CDNQuality() = default;
    virtual void reset() { httpInfo.reset(); }
    virtual bool isEmpty() const { return httpInfo.totalTime == 0; }
    HttpInfo httpInfo;
};

// A stage of the older format, sent as a GET to "/ClientStageInfo".
class ClientStage : public ClientBase {
  public:
    ClientStage() { ClientStage::reset(); }
    void reset() override;
    void buildCommonFields(ReportClient& client, core::tarnel::Url& url) override;

    int32_t act = 0;
    int32_t err = 0;
    int64_t utime = 0;
    int64_t size1 = 0;
    int64_t size2 = 0;
    std::string ip;
    uint16_t port = 0;
};

// The network type names of the "nt" key.
const char* networkTypeName(int32_t type);

}  // namespace tools::collector
