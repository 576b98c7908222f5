// PNG pictures, written through libpng: the picture of an elevation profile that the viewer
// writes beside the profile's CSV is the HUD's plot panel at PROFILE_PNG_WIDTH x
// PROFILE_PNG_HEIGHT pixels, 8-bit RGB without alpha, not interlaced.
#pragma once

#include <cstdint>

constexpr int PROFILE_PNG_WIDTH = 800;
constexpr int PROFILE_PNG_HEIGHT = 400;

// Writes width x height pixels of 8-bit RGB, rows top first, as a PNG at path through a new
// file renamed into place (a link at path is replaced, never followed). False, with errno set,
// when it cannot be written; nothing is left behind then.
bool writePng(const char* path, const uint8_t* rgb, int width, int height);
