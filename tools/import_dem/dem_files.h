// The importer's file handling: inputs must be regular files, opened without waiting on a
// FIFO or a device, and every output is written to a new file in its own folder and renamed
// over its name, so a link planted at that name is replaced, never followed.
#pragma once

#include <cstddef>

// Why path cannot be read as an input, or nullptr when it is a regular file or does not exist
// at all (then GDAL has its say: the name may be one of its virtual ones).
const char* inputFileProblem(const char* path);

// Writes size bytes to a new file beside path and renames it over path. False, with errno
// set, when any step fails; nothing is left behind then.
bool replaceFile(const char* path, const void* data, size_t size);
