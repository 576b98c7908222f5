/*
 * Tells from the last four characters of a path, ignoring case, which model format it names.
 */
#include "data/model_file.h"

#include <strings.h>

#include <cstring>

ModelFile modelFormatOf(const char* path) {
    const size_t length = strlen(path);
    // A path of just ".stl" names no model.
    if (length <= 4) return ModelFile::none;
    const char* extension = path + length - 4;
    if (strcasecmp(extension, ".stl") == 0) return ModelFile::stl;
    if (strcasecmp(extension, ".glb") == 0) return ModelFile::glb;
    return ModelFile::none;
}
