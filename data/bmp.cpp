/*
 * Decodes and builds the 54-byte BMP header one byte at a time, so neither the host's byte order
 * nor the buffer's alignment matters. Parsing only extracts fields: signature, sizes and offsets
 * come back as stored, for the caller to check. Building takes its image size from the same row
 * padding rule that bmpRowSize gives to callers.
 */
#include "data/bmp.h"

#include <cstring>

namespace {

int32_t readInt32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; as an int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

uint32_t readUint32(const uint8_t* p) {
    return static_cast<uint32_t>(readInt32(p));
}

int readUint16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}

// Where each field sits in the header.
constexpr int FILE_SIZE_AT = 2;
constexpr int DATA_OFFSET_AT = 10;
constexpr int INFO_SIZE_AT = 14;
constexpr int WIDTH_AT = 18;
constexpr int HEIGHT_AT = 22;
constexpr int PLANES_AT = 26;
constexpr int BITS_AT = 28;
constexpr int COMPRESSION_AT = 30;
constexpr uint32_t INFO_SIZE = 40;

}  // namespace

BmpHeader parseBmpHeader(const uint8_t header[BMP_HEADER_SIZE]) {
    BmpHeader h;
    h.dataOffset = readUint32(header + DATA_OFFSET_AT);
    h.width = readInt32(header + WIDTH_AT);
    h.height = readInt32(header + HEIGHT_AT);
    h.bits = readUint16(header + BITS_AT);
    h.compression = readUint32(header + COMPRESSION_AT);
    return h;
}

int bmpRowSize(int width, int pixelBytes) {
    const int bytes = pixelBytes * width;
    // Three 3-byte pixels make 9 bytes; 9 | 3 is 11, plus one gives 12. A multiple of 4 must skip
    // this step, or it would grow by four.
    return (bytes & 3) == 0 ? bytes : (bytes | 3) + 1;
}

void fillBmpHeader(uint8_t header[BMP_HEADER_SIZE], int width, int height) {
    // Fields not set below stay zero, among them compression, where 0 means none.
    memset(header, 0, BMP_HEADER_SIZE);
    header[0] = 'B';
    header[1] = 'M';
    const uint32_t pixelBytes =
        static_cast<uint32_t>(bmpRowSize(width, 3)) * static_cast<uint32_t>(height);
    put32(header + FILE_SIZE_AT, pixelBytes + BMP_HEADER_SIZE);
    put32(header + DATA_OFFSET_AT, BMP_HEADER_SIZE);
    put32(header + INFO_SIZE_AT, INFO_SIZE);
    put32(header + WIDTH_AT, static_cast<uint32_t>(width));
    put32(header + HEIGHT_AT, static_cast<uint32_t>(height));
    put16(header + PLANES_AT, 1);
    put16(header + BITS_AT, 24);
}
