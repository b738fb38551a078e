#include "App/API/Models/QVLiveProgram.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveProgram>& QVLiveProgram::keyTable() {
    static const auto table = QVKeyTable<QVLiveProgram>()
                                  .bind("title", &QVLiveProgram::title)
                                  .bind("beginTime", &QVLiveProgram::beginTime);
    return table;
}

bool QVLiveProgram::operator==(const QVLiveProgram& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(beginTime, other.beginTime);
}
