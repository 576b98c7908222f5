/*
 * Passes the import function to the command-line step, then either exports without a window or
 * runs the viewer.
 */
#include "app/file_mode.h"
#include "app/import_call.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"

int main(int argc, char** argv) {
    secureStandardStreams();
    const bool fileMode = startFromCommandLine(&argc, argv, importWithModule);
    if (viewer.exportPath[0] != '\0') exportWithoutWindow();
    runViewer(argc, argv, fileMode);
}
