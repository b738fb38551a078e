#pragma once
// Pixels of picture bytes, so that image views and buttons can draw what a downloaded or shipped picture
// shows rather than only its size.

#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"

// A bitmap of PNG, JPEG or GIF bytes (its first frame) at `scale`; null for other formats or damaged data.
std::shared_ptr<UIImage> decodeImageData(const std::string& data, double scale);
