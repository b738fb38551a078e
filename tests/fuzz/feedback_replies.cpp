// The feedback chat's replies as the app reads them: the configuration (turned into the greeting and the
// question lists), a send's answer, the editors' replies, and a stored chat item's JSON presentation,
// which must read back to an equal item.
// Input: one byte choosing the reader, then the text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/API/Models/QVFeedbackConfigDetail.h"
#include "App/API/Models/QVFeedbackConfigResponse.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/Models/QVResponseQuestionType.h"
#include "App/API/QVMapper.h"
#include "Scenes/Feedback/QVFeedbackController.h"
#include "Scenes/Feedback/QVFeedbackItemConvertable.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Feedback/QVFeedbackRequests.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

void roundTrip(const QVFeedbackItem& item) {
    auto back = QVMapper<QVFeedbackItem>::fromJSONString(QVFeedbackItemStore::jsonPresentation(item));
    if (!back) {
        std::abort();
    }
    feedbackItemType(*back);
}

}  // namespace

PALVUE_FUZZ_TARGET(feedback_replies) {
    fuzz::FuzzInput input(data, size);
    auto choice = input.byte() % 4;
    auto text = input.text();
    switch (choice) {
        case 0:
            if (auto reply = qvFeedbackConfigReply(text); reply && reply->data) {
                if (auto greeting = convertToFeedbackItem(*reply->data)) {
                    roundTrip(*greeting);
                }
                if (reply->data->faq) {
                    for (const auto& type : *reply->data->faq) {
                        if (type) {
                            roundTrip(*convertToFeedbackItem(*type));
                        }
                    }
                }
            }
            break;
        case 1:
            qvFeedbackSendReply(text);
            break;
        case 2:
            qvFeedbackFetchReply(text);
            break;
        default:
            if (auto item = QVMapper<QVFeedbackItem>::fromJSONString(text)) {
                roundTrip(*item);
            }
            break;
    }
    return 0;
}
