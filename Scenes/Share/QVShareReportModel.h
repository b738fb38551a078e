#pragma once
// Tells the feedback service what the user shared (/tovik/addshare); the answer is not used.

#include <cstdint>
#include <memory>
#include <string>

class QVGetBaseRequest;

struct QVShareReportItem {
    // The shared video's id, sent as "vid".
    std::string id;
    std::int64_t type = 0;
    std::int64_t cid = 0;
    std::string bucket;
    std::string seid;
    std::string source;
    std::string rid;
    std::string tid;
    std::string aid;
};

class QVShareReportModel {
  public:
    static QVShareReportModel& shared();
    // Sends the report; "cid" is left out when it is 0.
    void report(const QVShareReportItem& item);

  private:
    std::shared_ptr<QVGetBaseRequest> request_;
};
