// Pictures whose header claims more pixels than may be decoded are refused from the header, before a
// pixel is allocated, and pictures up to the bound still decode; pictures read in the background come
// back on the main queue in the order asked.
#include "platform/uikit/draw/ImageDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "tests/platform/uikit/AllocationWatch.h"
#include "tests/platform/uikit/PictureBytes.h"

namespace {

// Far more than what refusing a header takes, far less than the bitmap the header asks for.
constexpr std::size_t kMostBytesOfARefusal = 1 << 20;

}  // namespace

TEST(ImageDecoding, AHeaderClaimingTooManyPixelsIsRefusedWithoutAllocatingThem) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"png of 20000 x 20000", picture_bytes::declaring(picture_bytes::png(4, 4), 20000, 20000)},
        {"jpeg of 20000 x 20000", picture_bytes::declaring(picture_bytes::jpeg(8, 8), 20000, 20000)},
        {"png one row past the bound", picture_bytes::declaring(picture_bytes::png(4, 4), 4096, 4097)},
        {"jpeg one column past the bound", picture_bytes::declaring(picture_bytes::jpeg(8, 8), 4097, 4096)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        AllocationWatch watch;
        EXPECT_FALSE(decodeImageData(c.bytes, 1)) << c.what;
        EXPECT_FALSE(UIImage::imageWithData(c.bytes, 1)) << c.what << ": no picture rather than an empty one";
        if (watch.watching())
            EXPECT_LT(watch.largest(), kMostBytesOfARefusal) << c.what;
    }
}

TEST(ImageDecoding, PicturesUpToTheBoundStillDecode) {
    struct Case {
        const char* what;
        std::string bytes;
        int width;
        int height;
    };
    const std::vector<Case> cases{
        {"png", picture_bytes::png(40, 30), 40, 30},
        {"jpeg", picture_bytes::jpeg(40, 30), 40, 30},
        // The decoder makes up the rows the file lacks: the declared size is what counts.
        {"jpeg declaring exactly the bound", picture_bytes::declaring(picture_bytes::jpeg(8, 8), 4096, 4096),
         4096, 4096},
    };
    for (const auto& c : cases) {
        auto image = decodeImageData(c.bytes, 1);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.what;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.what;
        ASSERT_TRUE(image->hasPixels()) << c.what;
    }
    auto small = decodeImageData(picture_bytes::png(40, 30), 1);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelAt(5, 5), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(small->pixelAt(35, 25), (RGBA{255, 255, 0, 255}));
}

TEST(ImageDecoding, PicturesReadInTheBackgroundComeBackOnTheMainQueueInOrder) {
    RunLoop::main().bindToCurrentThread();
    const std::vector<std::string> files{picture_bytes::png(300, 200), "not a picture",
                                         picture_bytes::jpeg(2, 3), picture_bytes::png(1, 1)};
    struct Answer {
        UIImagePtr image;
        bool onMain;
    };
    std::vector<Answer> answers;
    for (const auto& file : files) {
        imageWithDataInBackground(file, [&answers](UIImagePtr image) {
            answers.push_back({image, RunLoop::main().isCurrentThread()});
        });
    }
    EXPECT_TRUE(answers.empty()) << "never answered before the main loop runs";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answers.size() == files.size(); }, 30));
    const std::vector<int> widths{300, 0, 2, 1};
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(answers[i].onMain) << i;
        EXPECT_EQ(answers[i].image ? answers[i].image->pixelWidth() : 0, widths[i]) << i;
    }
}
