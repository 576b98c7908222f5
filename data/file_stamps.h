// Stamps of files: each file's path, size and modification time on one line, so that a text of
// stamps, read again later, tells whether any of the files has changed since. The import cache
// keeps in each entry the stamps of every file GDAL read for the source (a VRT's tiles, a
// label's image, side files); the importer writes them, the viewer checks them.
// One line a file: "file SIZE SECONDS.NANOSECONDS LENGTH PATH\n", LENGTH the number of bytes of
// PATH, which may hold any character, line ends included.
#pragma once

#include <cstddef>

// Appends the stamp of the file at path to the text out (cap bytes, of which *used are taken,
// zero-terminated). False, with out as it was, when the file cannot be looked at or the stamp
// does not fit.
bool appendFileStamp(const char* path, char* out, size_t cap, size_t* used);

// True when text (length bytes) is nothing but stamps and each still matches its file: a file
// that is gone, or has another size or time, and a text that is not stamps, make it false. An
// empty text holds.
bool fileStampsHold(const char* text, size_t length);
