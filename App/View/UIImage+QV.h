#pragma once
// The application's own image helpers: resource images with its own "@2x"/"@3x" choice, one-colour
// images and fitting an image into a box.

#include <string>

#include "platform/uikit/UIImage.h"

// "@3x" when the shorter side of the screen is above 640 points (tablets), else "@2x".
std::string imageScaleSuffixForScreen(const CGRect& screenBounds);

// The resource image of that name, read from its file (the "@2x"/"@3x" one first, chosen once per process
// from the main screen), else the platform's named image, else an empty image that keeps the name. Never
// null.
UIImagePtr imageWithName(const std::string& name);

// A bitmap of `size` points at scale 1 filled with the colour; an empty image for a size without area.
UIImagePtr imageWithColor(const UIColor& color, const CGSize& size);

// The image scaled down (never up) to fit `size`, keeping its aspect ratio, centred on a transparent canvas
// of `size` at scale 1; an empty image for a size without area.
UIImagePtr imageWithImage(const UIImage& image, const CGSize& size);
