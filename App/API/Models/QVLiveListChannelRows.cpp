#include "App/API/Models/QVLiveListChannelRows.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveListChannelRows>& QVLiveListChannelRows::keyTable() {
    static const auto table = QVKeyTable<QVLiveListChannelRows>()
                                  .bind("satellite", &QVLiveListChannelRows::satellite)
                                  .bind("cctv", &QVLiveListChannelRows::cctv)
                                  .bind("hd", &QVLiveListChannelRows::hd);
    return table;
}

bool QVLiveListChannelRows::operator==(const QVLiveListChannelRows& other) const {
    return qvModelEqual(satellite, other.satellite) && qvModelEqual(cctv, other.cctv) &&
           qvModelEqual(hd, other.hd);
}
