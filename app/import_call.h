// The importer's one call, from its module (ulvaro_import.so), which is loaded on the first
// import only, and only from a place fixed relative to the real executable: beside it in a
// build tree, in ULVARO_MODULE_DIR relative to it once installed; when the system does not say
// where the executable is, from the install prefix compiled in. Never by a bare name, from the
// current folder or from the library path, where anyone could have put a module of that name.
#pragma once

#include <cstddef>

#include "tools/import_dem/import_options.h"

// The module for the executable at exePath (nullptr when its path cannot be known) into out:
// the first of its places that holds a file, which must pass ownCodeProblem. False, with the
// sentence that says why into problem, when there is none that may be loaded.
bool findImportModule(const char* exePath, char* out, size_t cap, char* problem, size_t problemCap);

// Imports as import_dem does, in a process of its own forked for the import: a refusal (or a
// crash) of the importer ends only that process, and all it read and built goes with it, so a
// viewer that imported holds no more memory than one that found the import in the cache. True
// once the import is complete; false after a message on standard error that begins
// "\n<ERROR> ": the importer's refusals, a module that cannot be found or loaded, an importer
// that ended by a signal.
bool importWithModule(const ImportOptions& options);
