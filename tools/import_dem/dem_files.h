// The importer's inputs must be regular files, opened without waiting on a FIFO or a device.
// Its outputs go through replaceFile (base/platform), so a link planted at a name is replaced,
// never followed.
#pragma once

// Why path cannot be read as an input, or nullptr when it is a regular file or does not exist
// at all (then GDAL has its say: the name may be one of its virtual ones).
const char* inputFileProblem(const char* path);
