#pragma once
// The favourites list page and the favourite-album id list as read from the user service's replies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVCollectionIDResponse.h"
#include "App/API/Models/QVFavorItem.h"
#include "App/View/QVEditableItemType.h"

// One page of the favourites list, its entries made list items.
struct QVFavorItemModel {
    std::string status;
    std::vector<QVFavorItem> items;
    std::int64_t data_count = 0;
};

// The page of a "/tovik/collectionlist" reply; none when the reply is not a JSON object. Dates are written
// as days of the device's time zone unless `timeZoneOffset` (seconds east of UTC) is given.
std::optional<QVFavorItemModel> favorListPage(const std::string& replyText,
                                              std::optional<int> timeZoneOffset = std::nullopt);
// The reply of "/tovik/collectionidlist"; none unless its status is the text "200".
std::optional<QVCollectionIDResponse> favorAlbumIds(const std::string& replyText);

struct QVFavoriteListResponse_FavoriteItem;

// One entry of a "/tovik/collectionlist" page as the favourites screen keeps it: kind (absent: video;
// outside 1 to 6: album), category (absent: 1), episodes, whether the series is complete and the day it was
// made ("create_time" in milliseconds, as a day of the device's time zone unless `timeZoneOffset` is given).
QVFavorItem favorItemFromListEntry(const QVFavoriteListResponse_FavoriteItem& entry,
                                   std::optional<int> timeZoneOffset = std::nullopt);
// A page as the favourites screen reads it: none when the reply is not a JSON object, an empty optional
// list when it has no "items".
std::optional<std::optional<std::vector<QVFavorItem>>> favoriteListPage(
    const std::string& replyText, std::optional<int> timeZoneOffset = std::nullopt);

// Seconds since 1970 now.
double favorNowSeconds();
// The identity of a favourite in the lists: its id, "_", the raw value of its kind.
std::string favorItemId(const QVFavorItem& record);

// A favourite as a row of the editable list: grouped under the day it was made, identified by its id and
// kind ("id_type").
class QVFavorRow : public QVEditableItemType {
  public:
    explicit QVFavorRow(QVFavorItem record) : record(std::move(record)) {}
    const QVFavorItem record;

    // Local midnight of `date`; now when it does not read as "yyyy-MM-dd".
    double itemTimestamp() const override;
    std::string itemId() const override;
    bool itemNewFlag() const override { return false; }
    std::string itemTitle() const override { return record.title; }
    std::optional<std::string> itemCategory() const override { return record.categoryName; }
    std::optional<std::string> itemDescription() const override { return std::nullopt; }
    // For an album, the episodes ("共12集（已完结）", "更新至20集") or issues it has, and the empty text for
    // an album of a category that counts neither; no caption at all for any other kind.
    std::optional<std::string> itemLeftText() const override;
    std::optional<std::string> itemRightText() const override { return std::nullopt; }
    std::optional<std::string> itemImageUrl() const override { return record.image; }
    std::optional<double> itemProgress() const override { return std::nullopt; }
};
