// File mode, `ulvaro FILE`: everything before the window. The file is imported into the
// per-user cache, or found there from an earlier import of the same unchanged file with the
// same options; the settings come from the user's configuration folder and screenshots go to
// screenshots/ in the folder the viewer was started in. Writes the launch fields and every path
// of `viewer`. Any problem ends the process with a message and a non-zero status, before a
// window exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/viewer_state.h"
#include "tools/import_dem/import_options.h"

// The whole import of one raster; main hands in the importer's, so that this module needs no
// GDAL and its tests can hand in their own.
using ImportFunction = void (*)(const ImportOptions&);

// Reads the command line. False when it names no terrain file: start-up then reads the launch
// file beside the executable, as it always has. --help, --version and refused arguments end the
// process here. True once the file's import is in place and the launch fields and paths are set;
// with --export also exportPath, and nothing is prepared for a window (no settings, no
// screenshots folder). *argc becomes the number of arguments, at the front of argv, left for
// glutInit.
bool startFromCommandLine(int* argc, char** argv, ImportFunction import);

// The text that tells one import from every other: the cache's layout and the viewer's version,
// the source's real path, size and modification time and those of the files beside it that
// share its name up to the first dot (a PDS3 label's image, an ENVI header, a world file), and
// every option that changes the import. False when it does not fit in cap.
bool cacheKeyText(const char* realSource, const ImportOptions& options, bool withCull, char* out,
                  size_t cap);

// 64-bit FNV-1a of text: the name of the text's folder in the cache.
uint64_t hashText(const char* text);

// The dataset name for a source: its file name up to the first dot, or "terrain" when that is
// not a name the viewer's files can take.
void datasetNameFor(const char* path, char* out, size_t cap);

// Where an import lies in the cache.
struct CacheEntry {
    char folder[PATH_CAP];  // the entry, with its trailing "/"
    char name[TEXT_CAP];    // the dataset's name; its files are in folder + name + "/"
};

// Finds the import of options.source in cacheDir (with its trailing "/"), or imports it there
// first, and says on standard output which it did. An entry is used only when it and all it
// holds are the user's own; a failed or interrupted import leaves no entry behind. Another
// viewer's import of the same file is waited for, at most waitSeconds.
void openCachedImport(const char* cacheDir, ImportOptions options, ImportFunction import,
                      int waitSeconds, CacheEntry* out);
