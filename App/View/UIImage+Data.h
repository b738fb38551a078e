#pragma once
// Pictures from bytes received over the network: PNG, JPEG and GIF are recognised by their headers, which
// give the image's size; anything else is not a picture.

#include <string>

#include "platform/uikit/UIImage.h"

// Null when the bytes are not a picture of a known kind or carry no size.
UIImagePtr imageWithData(const std::string& data);
