// The comment replies of the user service as the comment list takes them: a list page merged into the
// list (first or further page), then every section's rows and floors asked for and every floor answered;
// or an add-comment reply read into what the user is told.
// Input: one option byte (bit 0: add-comment reply, bit 1: a further page), then the reply text.

#include <cstdint>
#include <string>

#include "Scenes/Comment/QVAddCommentRequest1.h"
#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentList.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(comment_reply) {
    fuzz::FuzzInput input(data, size);
    auto options = input.byte();
    auto text = input.rest();
    if (options & 1) {
        auto outcome = QVAddCommentOutcome::read(addCommentReplyFromText(std::string(text)));
        // Whatever the reply says, the user is told something they can read.
        fuzz::require(outcome.message.find_first_not_of(" \t\r\n") != std::string::npos,
                      "a message the user can read");
        return 0;
    }
    auto list = std::make_shared<QVCommentList>();
    list->promptList = nlohmann::json::array();
    bool more = (options & 2) != 0;
    if (more) {
        list->receivePage(
            QVCommentContentRequest::dataFromReply(R"({"data":{"comments":[{"commentId":1}]}})"), false);
    }
    list->receivePage(QVCommentContentRequest::dataFromReply(text), more);
    for (long section = 0; section < list->numberOfSections(); ++section) {
        for (long row = 0; row < list->numberOfRows(section); ++row) {
            auto floor = list->floorIndexForRow(section, row);
            if (floor) {
                list->replyTo(section, *floor, false);
            }
        }
        list->replyTo(section, 0, true);
        list->openFloors(section);
    }
    return 0;
}
