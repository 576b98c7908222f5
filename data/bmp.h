// The BMP layout: a 14-byte file header and a 40-byte info header, little-endian, then pixel
// rows padded to four bytes. The height reader reads it (8 and 24 bits) and the screenshots
// are written in it (24 bits, bottom row first).
#pragma once

#include <cstdint>

constexpr int BMP_HEADER_SIZE = 54;

// The header fields the viewer reads.
struct BmpHeader {
    uint32_t dataOffset;   // byte where the pixel rows start
    int32_t width;         // pixels
    int32_t height;        // rows; negative for rows stored top first
    int bits;              // bits per pixel
    uint32_t compression;  // 0 for none
};

BmpHeader parseBmpHeader(const uint8_t header[BMP_HEADER_SIZE]);

// The 54 header bytes of a 24-bit bottom-up BMP of width x height pixels.
void fillBmpHeader(uint8_t header[BMP_HEADER_SIZE], int width, int height);

// Bytes in one stored pixel row: pixelBytes x width rounded up to a multiple of 4.
int bmpRowSize(int width, int pixelBytes);
