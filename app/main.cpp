#include "app/file_mode.h"
#include "app/startup.h"
#include "tools/import_dem/import.h"

int main(int argc, char** argv) {
    const bool fileMode = startFromCommandLine(&argc, argv, runImport);
    runViewer(argc, argv, fileMode);
}
