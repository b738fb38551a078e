// Picture bytes as a download or the bundle hands them over (PNG, JPEG, GIF): reading must end, and a
// picture that comes out holds exactly its size's pixels (none comes out without them).

#include <cstdint>
#include <string>

#include "platform/uikit/UIImage.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(image_data) {
    fuzz::FuzzInput input(data, size);
    std::string bytes = input.restText();
    auto image = UIImage::imageWithData(bytes, 2);
    // Bytes whose pixels do not read are no picture, whatever their header says.
    fuzz::require(!image || image->hasPixels(), "a picture has its pixels");
    if (image) {
        fuzz::require(image->pixelWidth() > 0 && image->pixelHeight() > 0, "a picture has an area");
        fuzz::require(image->pixels().size() == static_cast<size_t>(image->pixelWidth()) *
                                                    static_cast<size_t>(image->pixelHeight()),
                      "every pixel is there");
    }
    return 0;
}
