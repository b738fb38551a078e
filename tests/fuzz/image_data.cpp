// Picture bytes as a download or the bundle hands them over (PNG, JPEG, GIF): reading must end, and a
// picture that comes out holds exactly its size's pixels.

#include <cstdint>
#include <string>

#include "platform/uikit/UIImage.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(image_data) {
    fuzz::FuzzInput input(data, size);
    std::string bytes = input.restText();
    auto image = UIImage::imageWithData(bytes, 2);
    if (image && image->hasPixels()) {
        fuzz::require(image->pixelWidth() > 0 && image->pixelHeight() > 0, "a picture has an area");
        fuzz::require(image->pixels().size() == static_cast<size_t>(image->pixelWidth()) *
                                                    static_cast<size_t>(image->pixelHeight()),
                      "every pixel is there");
    }
    return 0;
}
