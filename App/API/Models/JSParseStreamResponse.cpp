#include "App/API/Models/JSParseStreamResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<JSParseStreamResponse>& JSParseStreamResponse::keyTable() {
    static const auto table = QVKeyTable<JSParseStreamResponse>()
                                  .bind("state", &JSParseStreamResponse::state)
                                  .bind("message", &JSParseStreamResponse::message)
                                  .bind("stream", &JSParseStreamResponse::stream);
    return table;
}

bool JSParseStreamResponse::operator==(const JSParseStreamResponse& other) const {
    return qvModelEqual(state, other.state) && qvModelEqual(message, other.message) &&
           qvModelEqual(stream, other.stream);
}
