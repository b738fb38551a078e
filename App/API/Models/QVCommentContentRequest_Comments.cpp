#include "App/API/Models/QVCommentContentRequest_Comments.h"

#include "App/API/Models/QVCommentTimeTransform.h"
#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVCommentContentRequest_Comments>& QVCommentContentRequest_Comments::keyTable() {
    static const auto table =
        QVKeyTable<QVCommentContentRequest_Comments>()
            .bind("commentId", &QVCommentContentRequest_Comments::commentIdKey)
            .bind("uid", &QVCommentContentRequest_Comments::uidKey)
            .bind("name", &QVCommentContentRequest_Comments::nameKey)
            .bind("head", &QVCommentContentRequest_Comments::headKey)
            .bind("type", &QVCommentContentRequest_Comments::typeKey)
            .bind("text", &QVCommentContentRequest_Comments::textKey)
            .bind("soundUrl", &QVCommentContentRequest_Comments::soundUrlKey)
            .bind("soundSecond", &QVCommentContentRequest_Comments::soundSecondKey)
            .bind("layers", &QVCommentContentRequest_Comments::layersKey)
            .bind("likeCount", &QVCommentContentRequest_Comments::likeCountKey)
            .bind("open", &QVCommentContentRequest_Comments::openKey)
            .bind("commentTime", &QVCommentContentRequest_Comments::commentTimeKey, QVCommentTimeTransform())
            .bind("isLike", &QVCommentContentRequest_Comments::isLike)
            .bind("playing", &QVCommentContentRequest_Comments::playingKey)
            .bind("state", &QVCommentContentRequest_Comments::stateKey);
    return table;
}

std::string QVCommentContentRequest_Comments::description() const {
    return QVMapper<QVCommentContentRequest_Comments>::description(*this);
}

bool QVCommentContentRequest_Comments::operator==(const QVCommentContentRequest_Comments& other) const {
    return qvModelEqual(commentIdKey, other.commentIdKey) && qvModelEqual(uidKey, other.uidKey) &&
           qvModelEqual(nameKey, other.nameKey) && qvModelEqual(headKey, other.headKey) &&
           qvModelEqual(typeKey, other.typeKey) && qvModelEqual(textKey, other.textKey) &&
           qvModelEqual(soundUrlKey, other.soundUrlKey) &&
           qvModelEqual(soundSecondKey, other.soundSecondKey) && qvModelEqual(layersKey, other.layersKey) &&
           qvModelEqual(likeCountKey, other.likeCountKey) && qvModelEqual(openKey, other.openKey) &&
           qvModelEqual(commentTimeKey, other.commentTimeKey) && qvModelEqual(isLike, other.isLike) &&
           qvModelEqual(playingKey, other.playingKey) && qvModelEqual(stateKey, other.stateKey) &&
           qvModelEqual(readKey, other.readKey) && qvModelEqual(defaultKey, other.defaultKey) &&
           qvModelEqual(ownKey, other.ownKey) && qvModelEqual(superCommentId, other.superCommentId);
}
