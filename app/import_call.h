// The importer's one call, from its module (ulvaro_import.so), which is loaded on the first
// import only: beside the executable in a build tree, in ULVARO_MODULE_DIR relative to it once
// installed.
#pragma once

#include "tools/import_dem/import_options.h"

// Imports as import_dem does; the importer's refusals and a module that cannot be loaded end
// the process with status 1 and a message on standard error that begins "\n<ERROR> ".
void importWithModule(const ImportOptions& options);
