// The importer's one call, built as a module that the viewer loads only when it imports: a
// program that links GDAL pays for loading its hundred libraries at every start, so the viewer
// does not link it and a start without an import costs what it did before.
#include "tools/import_dem/dem_grid.h"
#include "tools/import_dem/import.h"

extern "C" __attribute__((visibility("default"))) void ulvaroRunImport(const ImportOptions* options,
                                                                       const char* failPrefix) {
    importFailPrefix = failPrefix;
    runImport(*options);
}
