// The whole import in one call, for import_dem and for any program that imports a raster
// before it shows it: reads the source through GDAL, says on standard output what it read and
// wrote, and writes the dataset and the launch file.
#pragma once

#include "tools/import_dem/import_options.h"

// Imports options.source as the dataset options.name. Any problem, with the options or the
// source, is reported on standard error and ends the process with status 1 before the first
// file is written.
void runImport(const ImportOptions& options);
