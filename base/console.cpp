/*
 * Prints loading progress and the key list to standard output, and error messages to standard
 * error. The progress functions share one counter in viewer, which picks both the dots and the
 * bar's shape. Both error stops flush standard output first, so earlier text comes out ahead of
 * the message.
 */
#include "base/console.h"

#include <cstdarg>
#include <cstdio>

#include "base/platform.h"
#include "base/viewer_state.h"

void showProgress() {
    // Each string ends in a backspace, which leaves the cursor on the bar for the next output to
    // overwrite. On the third call the count is 3, so a dot replaces the old bar and "|" follows
    // it.
    static const char* const spinner[4] = {"/\b", "-\b", "\\\b", "|\b"};
    viewer.progressCount++;
    if (viewer.progressCount % 3 == 0) fputs(".", stdout);
    fputs(spinner[viewer.progressCount % 4], stdout);
    // A terminal shows the bar turning and a log holds every step while loading goes on.
    fflush(stdout);
}

void endProgress() {
    fputs(" \b\n", stdout);
    fflush(stdout);
    resetProgress();
}

void resetProgress() {
    viewer.progressCount = 0;
}

void fatalError(const char* format, ...) {
    fflush(stdout);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    waitForKey();
    // On a thread marked by markJoinedThread this throws ThreadEnd, so callers must let it
    // through.
    endProcess(1);
}

void warnAndWait(const char* message) {
    fflush(stdout);
    // Printed as it stands, so a percent sign needs no doubling, unlike in fatalError.
    fputs(message, stderr);
    waitForKey();
}

void printKeyList() {
    static const char* const lines[] = {
        "Drag with left mouse button  - Rotate Object\n",
        "Drag with right mouse button - Rotate Light Source\n",
        "Middle mouse button          - Add Distance Marker\n\n",
        "Up Arrow    - Zoom In          Down Arrow  - Zoom Out\n",
        "Right Arrow - Increase Res.    Left Arrow  - Decrease Res.\n\n",
        "A - Automatic Res. On/Off      M - Change Mode (Solid/Mesh/Point)\n",
        "L - Lighting On/Off            S - Specular Lighting On/Off\n",
        "[ - Decrease Light Normals     ] - Increase Light Normals\n",
        "H - Change HUD Mode            D - Directional Light On/Off\n\n",
        "C - Contour lines On/Off       X - Take Screenshot\n",
        "> - Increase Contour Interval  < - Decrease Contour Interval\n",
        "K - Display List of Keys       F - FullScreen mode On/Off\n",
        "0 - Texture Map              1-9 - Change Colour Scale\n\n",
        "F1->F12 - Various Locations (Globe only)\n\n",
        "Esc - Quit\n\n\n\n\n",
    };
    for (const char* line : lines)
        fputs(line, stdout);
    fflush(stdout);
}
