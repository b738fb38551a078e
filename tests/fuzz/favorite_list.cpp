// A page of the user's favourites ("/tovik/collectionlist") as the favourites screen and the list-page
// request read it, and each favourite as a list row: its day, its identity and its episode caption.
// Input: one byte choosing the time zone (signed quarter hours east of UTC), then the reply text.

#include <cstdint>
#include <string>

#include "Scenes/Favorite/QVFavorReplies.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(favorite_list) {
    fuzz::FuzzInput input(data, size);
    const int zone = static_cast<int8_t>(input.byte()) % 57 * 900;
    const auto text = input.restText();
    if (auto requested = favorListPage(text, zone)) {
        for (const auto& item : requested->items) {
            const auto kind = static_cast<std::int64_t>(item.contentType);
            if (item.isFinished != 1 || kind < 1 || kind > 6) {
                __builtin_trap();
            }
        }
    }
    auto page = favoriteListPage(text, zone);
    if (!page || !*page) {
        return 0;
    }
    for (const auto& item : **page) {
        QVFavorRow row(item);
        (void)row.itemTimestamp();
        (void)row.itemLeftText();
        if (row.itemId() !=
            item.favorId + "_" + std::to_string(static_cast<std::int64_t>(item.contentType))) {
            __builtin_trap();
        }
    }
    return 0;
}
