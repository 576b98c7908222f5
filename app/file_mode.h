// File mode, `ulvaro FILE`: everything before the window. The file is imported into the
// per-user cache, or found there from an earlier import of the same unchanged file with the
// same options; the settings come from the user's configuration folder and screenshots go to
// screenshots/ in the folder the viewer was started in. Writes the launch fields and every path
// of `viewer`. Any problem ends the process with a message and a non-zero status, before a
// window exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/viewer_state.h"
#include "tools/import_dem/import_options.h"

// The whole import of one raster; main hands in the importer's, so that this module needs no
// GDAL and its tests can hand in their own. True once the import is complete; false once it
// has said on standard error why it is not.
using ImportFunction = bool (*)(const ImportOptions&);

// Reads the command line. False when it names no terrain file: start-up then reads the launch
// file beside the executable, as it always has. --help, --version, --clear-cache and refused
// arguments end the process here. True once the first file's import is in place and the launch
// fields and paths are set, fileSession saying how to import the others; with --export also
// exportPath, and nothing is prepared for a window (no settings, no screenshots folder).
// *argc becomes the number of arguments, at the front of argv, left for glutInit.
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

// How file mode imports, for the first file and for every later import of the session (a
// closer look, another file).
struct FileSession {
    ImportOptions options;  // the command line's; each import sets its own source and window
    ImportFunction import;
    char cacheDir[PATH_CAP];  // with its trailing "/"
    int waitSeconds;          // for another viewer's import of the same file
    double limitBytes;        // what the cache may hold
};
extern FileSession fileSession;

// Finds the import of options.source in the session's cache folder, or imports it there first,
// and says on standard output which it did. An entry is used only when it and all it holds are
// the user's own and the files GDAL read for it are as they were; a failed or interrupted
// import leaves no entry behind (nor the cache folder, when this open made it and it holds
// nothing else). Another viewer's import of the same file is waited for. Then the imports
// opened least recently go until the cache holds at most its limit. False, after a message
// on standard error, when there is no import to show.
bool openCachedImport(const FileSession& session, ImportOptions options, CacheEntry* out);

// Points the launch fields and the dataset's paths of `viewer` at the entry's dataset.
void useCacheEntry(const CacheEntry& entry);

// One entry of the cache as its size limit sees it.
struct CacheItem {
    double bytes;   // on the disk
    double opened;  // seconds of the clock when it was last opened
    bool keep;      // the import just opened: never removed
};

// The most entries the size limit weighs at once; a cache with more is trimmed over opens.
constexpr int MOST_CACHE_ENTRIES = 4096;

// The entries to remove, least recently opened first, until the rest hold at most limitBytes,
// as indices into items written to out; returns how many.
int chooseEvictions(const CacheItem* items, int count, double limitBytes, int* out);

// Removes every import in cacheDir (with its trailing "/") but one another viewer is making,
// and says how many it removed. True when the cache holds none afterwards.
bool clearCache(const char* cacheDir);
