#pragma once
// The CDN-quality report records: a stage record for the first success of each step of opening and
// playing, a periodic index record with device facts, and an error record summing up the failed
// downloads of one kind against one server.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tools/reports/ClientBase.h"

namespace tools::collector {

class cdnQualityClientStage : public ClientBase {
  public:
    explicit cdnQualityClientStage(int32_t stageType);
    void reset() override;
    void buildCommonFields(ReportClient& client, core::tarnel::Url& url) override;
    virtual void appendHttpInfo(std::string& body) const;

    // "init", "chk", ... by stage code; "unknow" for a code without a name.
    static const char* actName(int32_t stageType);

    int32_t stageType = 0;
    int32_t err = 0;
    int64_t utime = 0;
    int64_t utime2 = 0;
    int64_t size1 = 0;
    int64_t size2 = 0;
    std::string ip;
    int32_t port = 0;
    int32_t stage = 0;
    int64_t avgutime = 0;
    int32_t errcnt = 0;
    CDNQuality quality;
};

class cdnQualityClientIndex : public ClientBase {
  public:
    cdnQualityClientIndex();
    void buildCommonFields(ReportClient& client, core::tarnel::Url& url) override;
};

// One failed download of a channel, as the channel records it for the error report.
struct ServerErrorInfo {
    enum Kind { kNoStatus = 1, kHttpStatus = 2, kChannelError = 3 };
    int32_t kind = 0;
    int32_t code = 0;
    int32_t act = 0;
    std::string ip;
    int32_t port = 0;
    std::string host;
};

// Act code of a failed download: 1 "glsb", 2 "chk", 3 "cload", else "unknown".
const char* errorActName(int32_t act);

class cdnQualityClientError : public ClientBase {
  public:
    cdnQualityClientError();
    void reset() override;
    void buildCommonFields(ReportClient& client, core::tarnel::Url& url) override;
    virtual void buildQuery(const std::vector<std::shared_ptr<ServerErrorInfo>>& errors);
    void appendErrorInfo(std::string& body) const;

    std::string queryText;
    std::string errorInfo;
    std::string etype;
};

}  // namespace tools::collector
