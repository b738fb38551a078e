// The topic and rank reply readers on any text a server may send: the topic list, one topic, the rank list
// index and one rank list, and the rank badge's reading of a rank text. A model's lists hold no empty
// entries.
// Input: one byte choosing the reader, then the reply (or rank) text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scenes/RankDetail/QVRankDetailsRequest.h"
#include "Scenes/RankDetail/QVRankRequest.h"
#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "Scenes/TopicDetail/QVSubjectRequest.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

template <class List>
void checkNoEmptyEntries(const List& list) {
    for (const auto& entry : list) {
        if (!entry) {
            std::abort();
        }
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(topic_rank_reply) {
    fuzz::FuzzInput input(data, size);
    uint8_t choice = input.byte() % 5;
    std::string text(input.rest());
    switch (choice) {
        case 0: {
            auto list = QVSubjectRequest::modelFromReply(text);
            if (list) {
                checkNoEmptyEntries(*list);
            }
            break;
        }
        case 1: {
            auto topic = QVSubjectDetailsRequest::modelFromReply(text);
            if (topic) {
                checkNoEmptyEntries(topic->items);
                for (const auto& item : topic->items) {
                    checkNoEmptyEntries(item->videos);
                }
            }
            break;
        }
        case 2: {
            auto ranks = QVRankRequest::modelFromReply(text);
            if (ranks) {
                checkNoEmptyEntries(*ranks);
            }
            break;
        }
        case 3: {
            auto rank = QVRankDetailsRequest::modelFromReply(text);
            if (rank) {
                checkNoEmptyEntries(rank->items);
                for (const auto& item : rank->items) {
                    checkNoEmptyEntries(item->videos);
                    if (item->idx != -1) {
                        std::abort();
                    }
                }
            }
            break;
        }
        default: {
            auto background = QVRankUtils::getRankImgPath(text);
            if (background.empty() || (text == "1" && QVRankUtils::rankTextRect(text).origin.x != 0)) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
