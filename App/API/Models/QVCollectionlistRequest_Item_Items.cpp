#include "App/API/Models/QVCollectionlistRequest_Item_Items.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVCollectionlistRequest_Item_Items>& QVCollectionlistRequest_Item_Items::keyTable() {
    static const auto table = QVKeyTable<QVCollectionlistRequest_Item_Items>()
                                  .bind("id", &QVCollectionlistRequest_Item_Items::id)
                                  .bind("gvid", &QVCollectionlistRequest_Item_Items::vid)
                                  .bind("title", &QVCollectionlistRequest_Item_Items::title)
                                  .bind("episo_num", &QVCollectionlistRequest_Item_Items::episo_num)
                                  .bind("category_id", &QVCollectionlistRequest_Item_Items::category_id)
                                  .bind("category_name", &QVCollectionlistRequest_Item_Items::category_name)
                                  .bind("image", &QVCollectionlistRequest_Item_Items::image)
                                  .bind("content_type", &QVCollectionlistRequest_Item_Items::content_type)
                                  .bind("is_end", &QVCollectionlistRequest_Item_Items::is_end)
                                  .bind("episo_latest", &QVCollectionlistRequest_Item_Items::episo_latest)
                                  .bind("data_count", &QVCollectionlistRequest_Item_Items::data_count)
                                  .bind("create_time", &QVCollectionlistRequest_Item_Items::create_time)
                                  .bind("source", &QVCollectionlistRequest_Item_Items::source)
                                  .bind("url", &QVCollectionlistRequest_Item_Items::pageUrl);
    return table;
}

std::string QVCollectionlistRequest_Item_Items::description() const {
    return QVMapper<QVCollectionlistRequest_Item_Items>::description(*this);
}

bool QVCollectionlistRequest_Item_Items::operator==(const QVCollectionlistRequest_Item_Items& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(vid, other.vid) && qvModelEqual(title, other.title) &&
           qvModelEqual(episo_num, other.episo_num) && qvModelEqual(category_id, other.category_id) &&
           qvModelEqual(category_name, other.category_name) && qvModelEqual(image, other.image) &&
           qvModelEqual(content_type, other.content_type) && qvModelEqual(is_end, other.is_end) &&
           qvModelEqual(episo_latest, other.episo_latest) && qvModelEqual(data_count, other.data_count) &&
           qvModelEqual(create_time, other.create_time) && qvModelEqual(source, other.source) &&
           qvModelEqual(pageUrl, other.pageUrl);
}
