#pragma once
// The play record the player screen reports when an episode stops: how many seconds of it were watched,
// sent to the product service's "/tovik/addplayrecord". Replies and failures are dropped.

#include <memory>
#include <string>

#include "App/API/QVGetBaseRequest.h"

struct QVRecordItem {
    std::string id;
    std::string aid;
    std::string cid;
    double playTime = 0;
    std::string bucket;
    std::string seid;
    std::string source;
};

class QVAddplayrecordRequest : public QVGetBaseRequest {
  public:
    QVAddplayrecordRequest();
};

class QVAddPlayRecordModel {
  public:
    static QVAddPlayRecordModel& shared();

    // The request sent last; an earlier one still goes out, its reply unheard.
    std::shared_ptr<QVAddplayrecordRequest> recordRequest;

    // Sends the record with its seconds cut to whole ones.
    void send(const QVRecordItem& record);
};
