// The message centre's replies as the app reads them: the message list mapped into its models, each
// message's key and stored row filled from it and grouped by day, and the new-message check's answer.
// Input: one byte choosing the reader, then the reply text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/API/Models/BaseMsg.h"
#include "App/API/Models/MsgListResponse.h"
#include "App/API/QVMapper.h"
#include "Scenes/Message/MsgRequst.h"
#include "Scenes/Message/UserMsgStore.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(message_replies) {
    fuzz::FuzzInput input(data, size);
    auto choice = input.byte() % 2;
    auto text = input.text();
    if (choice == 1) {
        MsgRequst::newsFlag(text);
        return 0;
    }
    auto reply = QVMapper<MsgListResponse>::fromJSONString(text);
    if (!reply || !reply->feeds) {
        return 0;
    }
    std::vector<std::shared_ptr<UseMsg>> rows;
    for (const auto& msg : *reply->feeds) {
        if (!msg) {
            continue;
        }
        auto row = std::make_shared<UseMsg>();
        row->fill("owner", *msg);
        if (row->stringValue("msgKey") != UseMsg::keyOf("owner", *msg)) {
            std::abort();
        }
        rows.push_back(row);
    }
    UserMsgStore::resetSort(rows);
    std::size_t grouped = 0;
    for (const auto& group : UserMsgStore::combineArray(rows)) {
        grouped += group.size();
    }
    if (grouped > rows.size()) {
        std::abort();
    }
    return 0;
}
