#include "App/API/Models/QVUsedResolution.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVUsedResolution>& QVUsedResolution::keyTable() {
    static const auto table = QVKeyTable<QVUsedResolution>()
                                  .bind("aid", &QVUsedResolution::aid)
                                  .bind("curResolution", &QVUsedResolution::curResolution)
                                  .bind("levelLow", &QVUsedResolution::levelLow)
                                  .bind("levelHigh", &QVUsedResolution::levelHigh)
                                  .bind("levelNormal", &QVUsedResolution::levelNormal)
                                  .bind("levelSuper", &QVUsedResolution::levelSuper)
                                  .bind("levelReal", &QVUsedResolution::levelReal);
    return table;
}

bool QVUsedResolution::operator==(const QVUsedResolution& other) const {
    return qvModelEqual(aid, other.aid) && qvModelEqual(curResolution, other.curResolution) &&
           qvModelEqual(levelLow, other.levelLow) && qvModelEqual(levelHigh, other.levelHigh) &&
           qvModelEqual(levelNormal, other.levelNormal) && qvModelEqual(levelSuper, other.levelSuper) &&
           qvModelEqual(levelReal, other.levelReal);
}
