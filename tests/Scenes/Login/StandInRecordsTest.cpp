// The share list and the history uploads stand in for services not linked in here; a long session must not
// make them grow without end, so only the most recent entries are kept.
#include <gtest/gtest.h>

#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"

namespace {

TEST(StandInRecords, TheShareListKeepsTheLastShares) {
    auto& shares = QVAuthorizeCoordinator::shareInstance().shares;
    shares.clear();
    const auto kept = QVAuthorizeCoordinator::kKeptShares;
    for (std::size_t i = 0; i < kept + 3; ++i) {
        QVAuthorizeCoordinator::share(7, "share " + std::to_string(i), "", "", nullptr, nullptr, nullptr);
    }
    ASSERT_EQ(shares.size(), kept);
    EXPECT_EQ(shares.front().text, "share 3");
    EXPECT_EQ(shares.back().text, "share " + std::to_string(kept + 2));
    shares.clear();
}

TEST(StandInRecords, TheHistoryUploadKeepsTheLastBatches) {
    auto history = QVHistoryController1::shared();
    history->uploads.clear();
    const auto kept = QVHistoryController1::kKeptUploads;
    for (std::size_t i = 0; i < kept + 3; ++i) {
        auto item = std::make_shared<QVHistoryItem>();
        item->id = "record " + std::to_string(i);
        history->saveHistoryItemsToRemote({item}, nullptr);
    }
    ASSERT_EQ(history->uploads.size(), kept);
    EXPECT_EQ(history->uploads.front().front()->id, "record 3");
    EXPECT_EQ(history->uploads.back().front()->id, "record " + std::to_string(kept + 2));
    history->uploads.clear();
}

}  // namespace
