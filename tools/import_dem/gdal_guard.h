// A guard in front of GDAL's handler of local files: every file GDAL opens while the importer
// works, the source's side files included (NAME.aux.xml, NAME.msk, an ENVI header, a VRT's
// tiles), is looked at first, and only a regular file or a folder goes on to GDAL's own
// handler. A FIFO, a device or a socket at such a name can then neither block an open nor feed
// a read without end: GDAL finds the name unopenable, and the importer refuses the source,
// naming the file. GDAL writes, removes and renames nothing on the local disk meanwhile: the
// importer writes its own files itself, through the link-safe writer, and a note GDAL would
// keep beside the source (NAME.aux.xml, a compressed file's index) could follow a planted link.
#pragma once

#include <cstddef>

// Puts the guard up for an import (on) or down after it; it is installed at the first call.
void guardGdalFiles(bool on);

// What the guard kept from GDAL since the last call, as "GDAL reads PATH with it, and it is a
// FIFO, not a regular file", into out; false when it kept nothing. Clears it.
bool takeGuardedFile(char* out, size_t cap);
