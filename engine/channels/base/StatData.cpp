#include "engine/channels/base/StatData.h"

#include "engine/front/json/Value.h"

namespace logic::base {

namespace {

constexpr int64_t kWindow = 5000000;

bool validProtocol(int32_t index) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(StatData::kProtocols);
}

// Speed of a window of bytes since its mark; the window restarts after five seconds.
void windowSpeed(int64_t now, int64_t& mark, int64_t& bytes, int64_t& speed) {
    if (mark >= 1 && mark < now) {
        const int64_t elapsed = now - mark;
        speed = bytes * 1000000 / elapsed;
        if (elapsed > kWindow) {
            mark = now;
            bytes = 0;
        }
    } else {
        mark = now;
    }
}

json::Value number(int64_t value) {
    return json::Value(static_cast<int64_t>(value));
}

// The piece and byte totals of protocol `i`, as both the full and the brief form write them.
json::Value protocolTotals(const StatData& stat, size_t i) {
    json::Value item(json::objectValue);
    item["totalSendPieces"] = number(stat.sendPieces[i]);
    item["totalSendBytes"] = number(stat.sendBytes[i]);
    item["totalReceivePieces"] = number(stat.receivePieces[i]);
    item["totalReceiveBytes"] = number(stat.receiveBytes[i]);
    return item;
}

}  // namespace

const char* ServerErrorInfo::kindName(int32_t kind) {
    switch (kind) {
        case 1:
            return "glsb";
        case 2:
            return "chk";
        case 3:
            return "cload";
        default:
            return "unknown";
    }
}

void StatData::reset() {
    auto kept = std::move(responseErrors);
    *this = StatData();
    responseErrors = std::move(kept);
}

void StatData::countSend(int64_t now, int32_t protocolIndex, int64_t pieces, int64_t bytes) {
    if (validProtocol(protocolIndex)) {
        totalSendPieces += pieces;
        actualSendPieces += pieces;
        sendPieces[static_cast<size_t>(protocolIndex)] += pieces;
        totalSendBytes += bytes;
        actualSendBytes += bytes;
        sendBytes[static_cast<size_t>(protocolIndex)] += bytes;
    }
    updateSendSpeed(now);
}

void StatData::updateSendSpeed(int64_t now) {
    if (totalReceiveBytes > 0)
        shareSendRatio = static_cast<double>(totalSendBytes) / static_cast<double>(totalReceiveBytes);
    if (sendMark >= 1 && sendMark < now)
        avgSendSpeed = actualSendBytes * 1000000 / (now - sendMark);
    else
        sendMark = now;
}

void StatData::countReceive(int64_t now, bool urgent, int32_t protocolIndex, int64_t pieces, int64_t bytes) {
    if (validProtocol(protocolIndex)) {
        totalReceivePieces += pieces;
        actualReceivePieces += pieces;
        receivePieces[static_cast<size_t>(protocolIndex)] += pieces;
        totalReceiveBytes += bytes;
        actualReceiveBytes += bytes;
        lastReceiveBytes += bytes;
        receiveBytes[static_cast<size_t>(protocolIndex)] += bytes;
    }
    if (urgent)
        urgentReceiveBytes += bytes;
    updateReceiveSpeeds(now, urgent);
}

void StatData::updateReceiveSpeeds(int64_t now, bool urgent) {
    if (totalReceiveBytes > 0) {
        shareSendRatio = static_cast<double>(totalSendBytes) / static_cast<double>(totalReceiveBytes);
        shareReceiveRatio =
            static_cast<double>(totalReceiveBytes - receiveBytes[1]) / static_cast<double>(totalReceiveBytes);
    }
    if (receiveMark >= 1 && receiveMark < now)
        avgReceiveSpeed = actualReceiveBytes * 1000000 / (now - receiveMark);
    else
        receiveMark = now;
    windowSpeed(now, lastMark, lastReceiveBytes, lastReceiveSpeed);
    if (urgent)
        windowSpeed(now, urgentMark, urgentReceiveBytes, urgentReceiveSpeed);
}

void StatData::writeJson(json::Value& out) const {
    const std::pair<const char*, int64_t> totals[] = {
        {"totalSendPieces", totalSendPieces},         {"totalSendBytes", totalSendBytes},
        {"actualSendPieces", actualSendPieces},       {"actualSendBytes", actualSendBytes},
        {"totalReceivePieces", totalReceivePieces},   {"totalReceiveBytes", totalReceiveBytes},
        {"actualReceivePieces", actualReceivePieces}, {"actualReceiveBytes", actualReceiveBytes},
        {"urgentReceiveBytes", urgentReceiveBytes},   {"lastReceiveBytes", lastReceiveBytes},
    };
    for (const auto& [name, value] : totals)
        out[name] = number(value);
    out["shareSendRatio"] = json::Value(shareSendRatio);
    out["shareReceiveRatio"] = json::Value(shareReceiveRatio);
    const std::pair<const char*, int64_t> speeds[] = {
        {"avgSendSpeed", avgSendSpeed},
        {"avgReceiveSpeed", avgReceiveSpeed},
        {"urgentReceiveSpeed", urgentReceiveSpeed},
        {"lastReceiveSpeed", lastReceiveSpeed},
        {"restrictedSendSpeed", restrictedSendSpeed},
        {"totalReceiveDuration", totalReceiveDuration},
        {"downloadedDuration", downloadedDuration},
        {"totalPlayedBytes", totalPlayedBytes},
        {"totalPlayedPieces", totalPlayedPieces},
        {"totalPlayedDuration", totalPlayedDuration},
    };
    for (const auto& [name, value] : speeds)
        out[name] = number(value);
    json::Value protocols(json::arrayValue);
    protocols.append(json::Value());
    for (size_t i = 1; i < kProtocols; ++i) {
        json::Value item = protocolTotals(*this, i);
        item["shareSendRatio"] = json::Value(receiveBytes[i] > 0 ? static_cast<double>(sendBytes[i]) /
                                                                       static_cast<double>(receiveBytes[i])
                                                                 : 0.0);
        item["shareReceiveRatio"] =
            json::Value(totalReceiveBytes > 0
                            ? static_cast<double>(receiveBytes[i]) / static_cast<double>(totalReceiveBytes)
                            : 0.0);
        protocols.append(item);
    }
    out["protocols"] = protocols;
}

void StatData::writeBrief(json::Value& out) const {
    out["totalSendPieces"] = number(totalSendPieces);
    out["totalSendBytes"] = number(totalSendBytes);
    out["totalReceivePieces"] = number(totalReceivePieces);
    out["totalReceiveBytes"] = number(totalReceiveBytes);
    json::Value protocols(json::arrayValue);
    protocols.append(json::Value());
    for (size_t i = 1; i < kProtocols; ++i) {
        protocols.append(protocolTotals(*this, i));
    }
    out["protocols"] = protocols;
}

void StatData::readBrief(const json::Value& in) {
    auto read = [](const json::Value& from, const char* name) {
        return from.isMember(name) ? static_cast<int64_t>(from[name].asInt64()) : int64_t{0};
    };
    totalSendPieces = read(in, "totalSendPieces");
    totalSendBytes = read(in, "totalSendBytes");
    totalReceivePieces = read(in, "totalReceivePieces");
    totalReceiveBytes = read(in, "totalReceiveBytes");
    const json::Value protocols = in.get("protocols", json::Value(json::arrayValue));
    for (size_t i = 1; i < kProtocols; ++i) {
        const json::Value item = protocols.isArray() && i < protocols.size()
                                     ? protocols[static_cast<json::Value::ArrayIndex>(i)]
                                     : json::Value(json::objectValue);
        const bool object = item.isObject();
        sendPieces[i] = object ? read(item, "totalSendPieces") : 0;
        sendBytes[i] = object ? read(item, "totalSendBytes") : 0;
        receivePieces[i] = object ? read(item, "totalReceivePieces") : 0;
        receiveBytes[i] = object ? read(item, "totalReceiveBytes") : 0;
    }
}

}  // namespace logic::base
