#include "stream/QVExternalStreamResponse.h"

const QVKeyTable<QVExternalResolutionUrl>& QVExternalResolutionUrl::keyTable() {
    using M = QVExternalResolutionUrl;
    static const auto table =
        QVKeyTable<M>().bind("SmoothUrl", &M::low).bind("StandardUrl", &M::middle).bind("HighUrl", &M::high);
    return table;
}

const QVKeyTable<QVExternalResolutionApi>& QVExternalResolutionApi::keyTable() {
    using M = QVExternalResolutionApi;
    static const auto table =
        QVKeyTable<M>().bind("SmoothUrl", &M::low).bind("StandardUrl", &M::middle).bind("HighUrl", &M::high);
    return table;
}

const QVKeyTable<QVExternalResolutionParam>& QVExternalResolutionParam::keyTable() {
    using M = QVExternalResolutionParam;
    static const auto table =
        QVKeyTable<M>().bind("SmoothUrl", &M::low).bind("StandardUrl", &M::middle).bind("HighUrl", &M::high);
    return table;
}

const QVKeyTable<QVExternalStreamModel>& QVExternalStreamModel::keyTable() {
    using M = QVExternalStreamModel;
    static const auto table = QVKeyTable<M>()
                                  .bind("source", &M::source)
                                  .bind("site", &M::siteName)
                                  .bind("url", &M::pageUrl)
                                  .bind("id", &M::contentID)
                                  .bind("rule", &M::rule)
                                  .bind("p_id", &M::pID)
                                  .bind("m3u8_parse_time", &M::m3u8Timestamp)
                                  .bind("m3u8_play_url", &M::m3u8Url)
                                  .bind("m3u8_api", &M::m3u8Api)
                                  .bind("m3u8_param", &M::m3u8Param)
                                  .bind("mp4_parse_time", &M::mp4Timestamp)
                                  .bind("mp4_play_url", &M::mp4Url)
                                  .bind("mp4_api", &M::mp4Api)
                                  .bind("mp4_param", &M::mp4Param);
    return table;
}

const QVKeyTable<QVExternalStreamResponse>& QVExternalStreamResponse::keyTable() {
    using M = QVExternalStreamResponse;
    static const auto table = QVKeyTable<M>().bind("status", &M::status).bind("data", &M::streamModel);
    return table;
}
