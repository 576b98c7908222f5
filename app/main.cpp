#include "app/file_mode.h"
#include "app/import_call.h"
#include "app/platform.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    secureStandardStreams();
    const bool fileMode = startFromCommandLine(&argc, argv, importWithModule);
    runViewer(argc, argv, fileMode);
}
