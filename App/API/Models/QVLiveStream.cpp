#include "App/API/Models/QVLiveStream.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveStream>& QVLiveStream::keyTable() {
    static const auto table = QVKeyTable<QVLiveStream>()
                                  .bind("rateType", &QVLiveStream::rateType)
                                  .bind("streamId", &QVLiveStream::streamId)
                                  .bind("rate", &QVLiveStream::rate)
                                  .bind("streamUrl", &QVLiveStream::streamUrl)
                                  .bind("streamName", &QVLiveStream::streamName);
    return table;
}

bool QVLiveStream::operator==(const QVLiveStream& other) const {
    return qvModelEqual(rateType, other.rateType) && qvModelEqual(streamId, other.streamId) &&
           qvModelEqual(rate, other.rate) && qvModelEqual(streamUrl, other.streamUrl) &&
           qvModelEqual(streamName, other.streamName);
}
