// The viewer's command line: nothing (the launch file beside the executable), or one terrain
// file with the importer's options. freeglut's own options (-display, -geometry, ...) pass
// through to glutInit either way. Parsing is pure: it writes only the CommandLine it is given
// and reorders argv.
#pragma once

#include "tools/import_dem/import_options.h"

enum class CommandAction {
    launchFile,   // no file: start-up reads Ulvaro.tmp beside the executable, as ever
    openFile,     // import (or find in the cache) import.source and show it
    exportModel,  // import import.source, or find it, and write it to exportPath, no window
    help,
    version,
    refuse,  // problem says what is wrong
};

struct CommandLine {
    CommandAction action;
    ImportOptions import;    // openFile: source is the file, plus the options given
    int waitSeconds;         // for another viewer's import of the same file
    const char* exportPath;  // exportModel: the model file, ".stl" or ".glb" in any case
    double modelSizeMm;      // longest side of an STL model; 0: the ground's own size in metres
    int glutArgc;            // argv[0] and freeglut's options, moved to the front of argv
    char problem[320];       // refuse: a sentence naming the argument
};

// How long a viewer waits for another viewer's import of the same file, unless told.
constexpr int DEFAULT_WAIT_SECONDS = 300;

// The largest model size taken, in millimetres: a metre and more is no print.
constexpr double MAX_MODEL_SIZE_MM = 100000.0;

// What `ulvaro --help` prints.
extern const char* const VIEWER_USAGE;

// Reads argv. Without a terrain file or an option of the viewer's own, argv is left exactly as
// it was and the action is launchFile.
void parseCommandLine(int argc, char** argv, CommandLine* out);
