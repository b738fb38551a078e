// The share list stands in for a service not linked in here; a long session must not make it grow without
// end, so only the most recent entries are kept.
#include <gtest/gtest.h>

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

}  // namespace
