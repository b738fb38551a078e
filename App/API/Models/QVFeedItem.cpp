#include "App/API/Models/QVFeedItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedItem>& QVFeedItem::keyTable() {
    static const auto table = QVKeyTable<QVFeedItem>()
                                  .bind("title", &QVFeedItem::title)
                                  .bind("play_count", &QVFeedItem::playCount)
                                  .bind("description", &QVFeedItem::description)
                                  .bind("image", &QVFeedItem::image)
                                  .bind("label", &QVFeedItem::label)
                                  .bind("videos", &QVFeedItem::videos)
                                  .bind("category_id", &QVFeedItem::categoryId)
                                  .bind("category_name", &QVFeedItem::categoryName)
                                  .bind("id", &QVFeedItem::id)
                                  .bind("content_type", &QVFeedItem::contentType)
                                  .bind("image_type", &QVFeedItem::imageType)
                                  .bind("source", &QVFeedItem::source)
                                  .bind("rec_type", &QVFeedItem::recType)
                                  .bind("id", &QVFeedItem::aid)
                                  .bind("episo_latest", &QVFeedItem::episoLatest)
                                  .bind("mark", &QVFeedItem::mark)
                                  .bind("tags", &QVFeedItem::charactersIntro)
                                  .bind("sub_title", &QVFeedItem::subTitle);
    return table;
}

bool QVFeedItem::operator==(const QVFeedItem& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(playCount, other.playCount) &&
           qvModelEqual(description, other.description) && qvModelEqual(image, other.image) &&
           qvModelEqual(label, other.label) && qvModelEqual(videos, other.videos) &&
           qvModelEqual(categoryId, other.categoryId) && qvModelEqual(categoryName, other.categoryName) &&
           qvModelEqual(id, other.id) && qvModelEqual(contentType, other.contentType) &&
           qvModelEqual(imageType, other.imageType) && qvModelEqual(source, other.source) &&
           qvModelEqual(recType, other.recType) && qvModelEqual(aid, other.aid) &&
           qvModelEqual(episoLatest, other.episoLatest) && qvModelEqual(mark, other.mark) &&
           qvModelEqual(charactersIntro, other.charactersIntro) && qvModelEqual(subTitle, other.subTitle) &&
           qvModelEqual(formatedDescription, other.formatedDescription) &&
           qvModelEqual(isCollected, other.isCollected);
}
