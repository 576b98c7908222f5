// The viewer's command line: nothing (the launch file beside the executable), terrain files
// with the importer's options, or --clear-cache. freeglut's own options (-display, -geometry, ...)
// pass through to glutInit either way. Parsing is pure: it writes only the CommandLine it is given
// and reorders argv.
#pragma once

#include "base/viewer_state.h"
#include "tools/import_dem/import_options.h"

enum class CommandAction {
    launchFile,   // no file: start-up reads Ulvaro.tmp beside the executable, as ever
    openFile,     // import (or find in the cache) the first file and show it
    exportModel,  // import import.source, or find it, and write it to exportPath, no window
    clearCache,   // empty the import cache and end
    help,
    version,
    refuse,  // problem says what is wrong
};

struct CommandLine {
    CommandAction action;
    ImportOptions import;  // openFile: source is the first file, plus the options given
    const char* files[MAX_SESSION_FILES];  // openFile: every terrain file, in order (argv's texts)
    int fileCount;
    int waitSeconds;         // for another viewer's import of the same file
    double cacheMegabytes;   // what the cache may hold; CACHE_MEGABYTES_UNSET: not given
    const char* exportPath;  // exportModel: the model file, ".stl" or ".glb" in any case
    double modelSizeMm;      // longest side of an STL model; 0: the ground's own size in metres
    int glutArgc;            // argv[0] and freeglut's options, moved to the front of argv
    char problem[320];       // refuse: a sentence naming the argument
};

// How long a viewer waits for another viewer's import of the same file, unless told.
constexpr int DEFAULT_WAIT_SECONDS = 300;

// What the import cache may hold unless --cache-size or ULVARO_CACHE_SIZE says otherwise, in
// megabytes (2 GB); the imports opened least recently go first when it holds more.
constexpr double DEFAULT_CACHE_MEGABYTES = 2048.0;
constexpr double CACHE_MEGABYTES_UNSET = -1.0;
constexpr const char* CACHE_SIZE_VARIABLE = "ULVARO_CACHE_SIZE";

// The cache's size limit in megabytes from the command line's, else from the environment
// variable's text (nullptr when unset), else the default; false, with the sentence naming the
// variable into problem, when the variable holds no size.
bool cacheLimitMegabytes(const CommandLine& line, const char* variable, double* megabytes,
                         char* problem, size_t cap);

// The largest model size taken, in millimetres: a metre and more is no print.
constexpr double MAX_MODEL_SIZE_MM = 100000.0;

// What `ulvaro --help` prints.
extern const char* const VIEWER_USAGE;

// Reads argv. Without a terrain file or an option of the viewer's own, argv is left exactly as
// it was and the action is launchFile.
void parseCommandLine(int argc, char** argv, CommandLine* out);
