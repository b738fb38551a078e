/*
 * Asks for the place of a position and passes on the mapped reply only when it parses and its
 * numeric status is 200.
 */
#include "App/API/QVGetLocationRequest.h"

#include <cstdio>

#include "App/API/Models/QVGetLocationReponse.h"
#include "App/API/QVMapper.h"

QVGetLocationRequest::QVGetLocationRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->back : std::string()) + "/tovik/location";
}

std::any QVGetLocationRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto reply = QVMapper<QVGetLocationReponse>::fromJSONString(*text);
    if (!reply || reply->status != 200) {
        return {};
    }
    return reply;
}

std::string QVGetLocationRequest::locationParameter(double latitude, double longitude) {
    char buffer[64];
    // For 31.2 and 121.5 this gives "31.200000,121.500000". Valid coordinates need at most 22
    // characters, well within the buffer.
    std::snprintf(buffer, sizeof buffer, "%.6f,%.6f", latitude, longitude);
    return buffer;
}
