#include "stream/QVNetsStreamResponse.h"

#include "App/API/QVMapper.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/UTF8.h"

const QVKeyTable<QVNetsVideoModel>& QVNetsVideoModel::keyTable() {
    using M = QVNetsVideoModel;
    static const auto table = QVKeyTable<M>()
                                  .bind("storePath", &M::storePath)
                                  .bind("gbr", &M::gbr)
                                  .bind("vwidth", &M::width)
                                  .bind("vheight", &M::height)
                                  .bind("definition", &M::resolution)
                                  .bind("main_url", &M::mainURL)
                                  .bind("backup_url_1", &M::backURL1)
                                  .bind("backup_url_2", &M::backURL2)
                                  .bind("backup_url_3", &M::backURL3)
                                  .bind("vtype", &M::vtype);
    return table;
}

std::string QVNetsVideoModel::decodeBase64String(const std::string& text) {
    return replacingInvalidUTF8(base64Decode(text).value_or(""));
}

std::shared_ptr<QVNetsVideoModel> QVNetsVideoModel::fromEntry(const nlohmann::json& entry) {
    auto model = QVMapper<QVNetsVideoModel>::fromValue(&entry);
    if (!model) {
        return nullptr;
    }
    for (auto* field : {&model->mainURL, &model->backURL1, &model->backURL2, &model->backURL3}) {
        if (*field) {
            *field = decodeBase64String(**field);
        }
    }
    return model;
}

const QVKeyTable<QVNetsStreamModel>& QVNetsStreamModel::keyTable() {
    using M = QVNetsStreamModel;
    static const auto table = QVKeyTable<M>()
                                  .bind("source", &M::source)
                                  .bind("video_list", &M::videoList)
                                  .bind("media_id", &M::mediaID)
                                  .bind("video_id", &M::videoID)
                                  .bind("user_id", &M::userID)
                                  .bind("type", &M::type)
                                  .bind("video_duration", &M::duration);
    return table;
}

const QVKeyTable<QVNetsStreamResponse>& QVNetsStreamResponse::keyTable() {
    using M = QVNetsStreamResponse;
    static const auto table = QVKeyTable<M>().bind("status", &M::status).bind("data", &M::streamModel);
    return table;
}
