#pragma once
// Tells the feedback service what the user is about to share (GET /tovik/addshare), once per tap on a
// share button, before any target is chosen; the answer is not used.

#include <cstdint>
#include <memory>
#include <string>

class QVShareReportRequest;

// What is shared. The strings start empty and are sent as empty values, the numbers start at 0.
struct QVShareReportItem {
    // The shared content's id, sent as "vid": a video, a topic or a rank list.
    std::string id;
    std::int64_t type = 0;
    // Left out of the query when 0.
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
    // The one model of the process, made on first use.
    static QVShareReportModel& shared();
    void report(const QVShareReportItem& item);

    // The last report started; a report it replaces still completes.
    std::shared_ptr<QVShareReportRequest> shareRequest;
};
