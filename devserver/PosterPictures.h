#pragma once
// The pictures the catalogue's replies name under /img/ (posters, episode stills, topic and rank banners,
// the live hall's posters and the logos of channels and teams):
// made on request, a gradient with a band in colours of the picture's own path, as JPEG or
// PNG by its extension, so every screen shows a picture where the phone would.

#include <string>

// False when the path names no such picture.
bool posterPictureReply(const std::string& path, std::string& body, std::string& contentType);
