#include "app/file_mode.h"
#include "app/import_call.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"

#ifdef ULVARO_NO_IMPORTER
constexpr ImportFunction IMPORT = importerNotBuilt;
#else
constexpr ImportFunction IMPORT = importWithModule;
#endif

int main(int argc, char** argv) {
    secureStandardStreams();
    const bool fileMode = startFromCommandLine(&argc, argv, IMPORT);
    if (viewer.exportPath[0] != '\0') exportWithoutWindow();
    runViewer(argc, argv, fileMode);
}
