#pragma once
// The picture a share carries when the content's own cannot be loaded: the application's "logocopy.jpg",
// or, in a bundle without it, one plain picture made once in its place.

#include <memory>

class UIImage;

std::shared_ptr<UIImage> shareFallbackImage();
