// The play-history rows the user service sends ("/tovik/playlist"), read as records, and each record as
// the history list shows it: identity, title, progress caption, the day it is listed under and the record's
// JSON written again, which must read back to an equal record; and the same text read as the replies of
// the play-list, single-record and batch requests. Input: the reply text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "App/API/Models/QVCommitHistoryResponse.h"
#include "App/API/Models/QVSingleHistoryResponse.h"
#include "App/API/Models/QVSyncHistoryResponse.h"
#include "App/API/QVMapper.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "Scenes/History/QVHistoryRow.h"
#include "Scenes/History/QVHistoryServerRows.h"
#include "platform/foundation/DateFormatter.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(history_rows) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)QVMapper<QVSyncHistoryResponse>::fromJSONString(text);
    (void)QVMapper<QVSingleHistoryResponse>::fromJSONString(text);
    (void)QVMapper<QVCommitHistoryResponse>::fromJSONString(text);
    // A page of the size the history asks for.
    constexpr std::size_t kLimit = 50;
    auto page = historyServerPage(text, kLimit);
    if (!page) {
        return 0;
    }
    if (page->records.size() > page->rows || page->rows > kLimit) {
        __builtin_trap();
    }
    for (const auto& record : page->records) {
        QVHistoryRow row(record);
        // The list heads each day with the record's date.
        (void)DateFormatter("yyyy-MM-dd").stringFromDate(row.itemTimestamp());
        (void)row.itemTitle();
        (void)row.itemLeftText();
        (void)row.itemCategory();
        // Every record read from a row has the episode its identity names, and the identity splits back
        // into that episode's and album's ids.
        if (record->videos.empty() ||
            historyRowIdParts(row.itemId()) != std::make_pair(historyVideoId(*record), record->id)) {
            __builtin_trap();
        }
        auto again = QVMapper<QVHistoryItem>::fromJSONString(QVMapper<QVHistoryItem>::toJSONString(*record));
        if (!again || historyItemId(*again) != historyItemId(*record)) {
            __builtin_trap();
        }
    }
    return 0;
}
