#include "Scenes/VideoDetail/QVAlbumsVideoRequest.h"

#include <gtest/gtest.h>

#include "App/API/QVSettings.h"

namespace {

TEST(QVAlbumsVideoRequest, AddressIsTheRecommendationHostsOwnPort) {
    EXPECT_EQ(QVAlbumsVideoRequest().urlHeader, "http://127.0.0.1:8080/tovik/rec");
    QVSettings::set(QVAlbumsVideoRequest::kHostSetting, std::string("rec.invalid"));
    QVAlbumsVideoRequest request;
    QVSettings::set(QVAlbumsVideoRequest::kHostSetting, std::nullopt);
    EXPECT_EQ(request.urlHeader, "http://rec.invalid:8080/tovik/rec");
    EXPECT_TRUE(request.dynamicParameters.empty());
}

TEST(QVAlbumsVideoRequest, ReadsAlbumsWhateverTheStatus) {
    auto albums = QVAlbumsVideoRequest::albumsFromReply(R"({"status":"500","albums":[
        {"title":"只有标题"},
        {"title":"T","global_aid":"a1","sub_title":"副标题","posterType":"2","watchedNumber":"9","episoCount":30,
         "videos":[{"global_vid":"v0","title":"零"},{"global_vid":"v1"},{"episoIndex":"12"},{"episoIndex":"x"},{}]}]})");
    ASSERT_TRUE(albums);
    ASSERT_EQ(albums->size(), 2u);
    const auto& bare = *(*albums)[0];
    EXPECT_EQ(bare.title, "只有标题");
    EXPECT_EQ(bare.posterType, "1");
    EXPECT_EQ(bare.watchedNumber, "0");
    EXPECT_EQ(bare.episoCount, 0);
    EXPECT_TRUE(bare.videos.empty());

    const auto& full = *(*albums)[1];
    EXPECT_EQ(full.albumsId, "a1");
    EXPECT_EQ(full.subtitle, "副标题");
    EXPECT_EQ(full.posterType, "2");
    EXPECT_EQ(full.watchedNumber, "9");
    EXPECT_EQ(full.episoCount, 30);
    std::vector<std::int64_t> indexes;
    for (const auto& video : full.videos) {
        indexes.push_back(video->episoIndex);
    }
    // Without "episoIndex" a video counts its position; a text that is no number counts 0.
    EXPECT_EQ(indexes, (std::vector<std::int64_t>{0, 1, 12, 0, 4}));
    EXPECT_EQ(full.videos[0]->videoId, "v0");
    EXPECT_EQ(full.videos[0]->title, "零");
}

TEST(QVAlbumsVideoRequest, OnlyAReplyThatIsNoObjectGivesNothing) {
    EXPECT_FALSE(QVAlbumsVideoRequest::albumsFromReply(std::nullopt));
    EXPECT_FALSE(QVAlbumsVideoRequest::albumsFromReply("[]"));
    EXPECT_FALSE(QVAlbumsVideoRequest::albumsFromReply("busy"));
    auto none = QVAlbumsVideoRequest::albumsFromReply(R"({"status":"200"})");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    QVAlbumsVideoRequest request;
    EXPECT_FALSE(request.responseToModel("busy").has_value());
    EXPECT_TRUE(request.responseToModel("{}").has_value());
}

}  // namespace
