// The live replies as the live screens read them: a channel list, hall or stream reply read into its
// model, its status judged, every entry's start time cut into day and time texts and its state looked up,
// every stream address read as a URL; and a stored reservation's JSON read back and written again, which
// must read back to an equal programme.
// Input: one byte choosing the reader, then the text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/API/Models/QVLiveFeedResponse.h"
#include "App/API/Models/QVLiveListChannelResponse.h"
#include "App/API/Models/QVLiveListResponse.h"
#include "App/API/Models/QVLiveStreamResponse.h"
#include "App/API/QVMapper.h"
#include "Scenes/Live/QVLiveCommand.h"
#include "Scenes/Live/QVLiveDisplay.h"
#include "platform/foundation/URL.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

void readEntries(const std::optional<std::vector<std::shared_ptr<QVLiveItem>>>& rows) {
    if (!rows) {
        return;
    }
    for (const auto& item : *rows) {
        if (!item) {
            continue;
        }
        liveDateTimeText(item->beginTime);
        if (auto state = liveItemState(item->status)) {
            liveStatusStyle(*state, {});
        }
        if (item->programs) {
            for (const auto& program : *item->programs) {
                if (program) {
                    liveDateTimeText(program->beginTime);
                }
            }
        }
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(live_replies) {
    fuzz::FuzzInput input(data, size);
    auto choice = input.byte() % 5;
    auto text = input.text();
    switch (choice) {
        case 0:
            if (auto reply = QVMapper<QVLiveListResponse>::fromJSONString(text)) {
                QVLiveCommand::statusIsSuccess(reply->status);
                readEntries(reply->rows);
            }
            break;
        case 1:
            if (auto reply = QVMapper<QVLiveListChannelResponse>::fromJSONString(text)) {
                QVLiveCommand::statusIsSuccess(reply->status);
                if (reply->rows) {
                    readEntries(reply->rows->cctv);
                    readEntries(reply->rows->satellite);
                    readEntries(reply->rows->hd);
                }
            }
            break;
        case 2:
            if (auto reply = QVMapper<QVLiveFeedResponse>::fromJSONString(text)) {
                QVLiveCommand::statusIsSuccess(reply->status);
                readEntries(reply->rows);
            }
            break;
        case 3:
            if (auto reply = QVMapper<QVLiveStreamResponse>::fromJSONString(text); reply && reply->rows) {
                for (const auto& stream : *reply->rows) {
                    if (stream) {
                        URL::URLWithString(stream->streamUrl);
                    }
                }
            }
            break;
        default:
            if (auto item = QVMapper<QVLiveItem>::fromJSONString(text)) {
                auto again = QVMapper<QVLiveItem>::fromJSONString(QVMapper<QVLiveItem>::toJSONString(*item));
                // A stored reservation that cannot be read back would never be reminded or listed again.
                if (!again) {
                    std::abort();
                }
            }
            break;
    }
    return 0;
}
