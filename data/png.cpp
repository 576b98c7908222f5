#include "data/png.h"

#include <png.h>

#include <cerrno>

#include "base/platform.h"

namespace {

void writeBytes(png_structp png, png_bytep data, png_size_t size) {
    writeFileBeside(static_cast<FileBeside*>(png_get_io_ptr(png)), data, size);
}

void flushNothing(png_structp) {}

// libpng's own handlers print; a failure here is reported once, by the caller, as the file's.
[[noreturn]] void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Encodes the picture into the file; false when libpng gave up. Nothing here may need a
// destructor: a failure inside libpng jumps straight back to the setjmp below.
bool encode(FileBeside* file, const uint8_t* rgb, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; y++)
        png_write_row(png, rgb + stride * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const char* path, const uint8_t* rgb, int width, int height) {
    if (width <= 0 || height <= 0) {
        errno = EINVAL;
        return false;
    }
    FileBeside file;
    if (!openFileBeside(path, &file)) return false;
    if (!encode(&file, rgb, width, height) && file.error == 0) file.error = EIO;
    return finishFileBeside(&file, path);
}
