#include "ui/screenshots.h"

#include <GL/freeglut.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/bmp.h"
#include "data/shot_list.h"
#include "mesh/geo.h"
#include "render/gl_state.h"
#include "render/trackball.h"

int shotsPerTurn() {
    return viewer.turnFrames < 1 ? 1 : viewer.turnFrames;
}

void swapRedBlue(uint8_t* rows, int width, int height) {
    const size_t rowSize = static_cast<size_t>(bmpRowSize(width, 3));
    for (int y = 0; y < height; y++) {
        uint8_t* pixel = rows + rowSize * static_cast<size_t>(y);
        for (int x = 0; x < width; x++, pixel += 3) {
            const uint8_t red = pixel[0];
            pixel[0] = pixel[2];
            pixel[2] = red;
        }
    }
}

// Opens a new file beside path that stands in for it until it is complete.
static FILE* createPartFile(const char* path, char* partPath, size_t cap) {
    if (path[0] == '\0') return nullptr;
    const int fd = createFileBeside(path, partPath, cap);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(partPath);
    }
    return file;
}

bool saveBmp(const char* shotPath, const char* fallbackPath, const uint8_t* rows, int width,
             int height) {
    char partPath[PATH_CAP + 64];
    const char* target = shotPath;
    FILE* file = createPartFile(shotPath, partPath, sizeof partPath);
    if (file == nullptr) {
        target = fallbackPath;
        file = createPartFile(fallbackPath, partPath, sizeof partPath);
    }
    if (file == nullptr) return false;

    uint8_t header[BMP_HEADER_SIZE];
    fillBmpHeader(header, width, height);
    const size_t pixelBytes =
        static_cast<size_t>(bmpRowSize(width, 3)) * static_cast<size_t>(height);
    bool written = fwrite(header, 1, 2, file) == 2 &&
                   fwrite(header + 2, 1, BMP_HEADER_SIZE - 2, file) == BMP_HEADER_SIZE - 2 &&
                   fwrite(rows, 1, pixelBytes, file) == pixelBytes;
    // A full disk may only show when the buffered bytes are flushed by the close.
    written = fclose(file) == 0 && written;
    // The rename replaces whatever is at the target, a link included, and never follows it.
    if (written && rename(partPath, target) == 0) return true;
    unlink(partPath);
    return false;
}

void writeScreenshot(const char* shotPath, const char* fallbackPath) {
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= 0 || height <= 0) return;
    const size_t bytes = static_cast<size_t>(bmpRowSize(width, 3)) * static_cast<size_t>(height);
    uint8_t* rows = static_cast<uint8_t*>(malloc(bytes));
    if (rows == nullptr) return;
    // The frame just drawn, before its swap. Reading the front buffer instead is no help: a
    // software renderer may keep no readable front buffer at all and hand back black.
    readFramePixels(width, height, rows);
    swapRedBlue(rows, width, height);
    saveBmp(shotPath, fallbackPath, rows, width, height);
    free(rows);
}

// path = dir + name, or empty when it does not fit.
static void joinName(char* path, size_t cap, const char* dir, const char* name) {
    if (static_cast<size_t>(snprintf(path, cap, "%s%s", dir, name)) >= cap) path[0] = '\0';
}

static void openListFile() {
    viewer.listFile = createShotList(viewer.screenshotDir);
    if (viewer.listFile == nullptr) viewer.listFile = createShotList(viewer.exeDir);
}

static void closeListFile() {
    if (viewer.listFile != nullptr) fclose(viewer.listFile);
    viewer.listFile = nullptr;
}

// Test hook: with ULVARO_SHOT_TOUR set to a number, shot k of a sequence shows the body in the
// k-th of a fixed run of pseudo-random orientations drawn from that number, in place of the
// turn. Two viewers given the same number show the same views, however fast each draws, which
// no drag can give (a drag turns the body a step every frame until the button is let go): the
// cull window test compares a viewer that has its cull table with one that has none that way.
static float tourFraction(unsigned tour, int shot, int part) {
    uint32_t h = tour * 0x9e3779b9u ^ static_cast<uint32_t>(shot * 3 + part) * 0x85ebca6bu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// Faces a point spread evenly over the sphere, rolled about the view axis.
static void showTourView(int shot) {
    const float lng = 360.0f * tourFraction(viewer.shotTour, shot, 0);
    const float lat =
        static_cast<float>(asin(2.0 * tourFraction(viewer.shotTour, shot, 1) - 1.0) * 180.0 / PI);
    setView(lng, lat);
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    foldSpin(viewer.objectTrackball.matrix, 360.0f * tourFraction(viewer.shotTour, shot, 2), zAxis);
}

void toggleRecording() {
    viewer.recording = !viewer.recording;
    if (shotsPerTurn() > 1) viewer.shotNumber = 0;
    closeListFile();
    if (viewer.recording && viewer.makeShotFolder) mkdir(viewer.screenshotDir, 0755);
    if (viewer.recording) openListFile();
    const char* tour = getenv("ULVARO_SHOT_TOUR");
    viewer.shotTour = tour != nullptr ? static_cast<unsigned>(strtoul(tour, nullptr, 10)) : 0;
    if (viewer.recording && viewer.shotTour != 0) showTourView(viewer.shotNumber + 1);
}

void prepareShot(char* shotPath, char* fallbackPath, size_t cap) {
    viewer.shotNumber++;
    char name[SHOT_NAME_CAP];
    formatShotName(name, viewer.shotNumber);
    joinName(shotPath, cap, viewer.screenshotDir, name);
    joinName(fallbackPath, cap, viewer.exeDir, name);
    if (viewer.listFile != nullptr) appendShotList(viewer.listFile, name);
}

void finishShot() {
    if (viewer.shotNumber > shotsPerTurn() - 1) {
        viewer.recording = false;
        closeListFile();
    }
}

void screenshotStep() {
    char shotPath[PATH_CAP];
    char fallbackPath[PATH_CAP];
    prepareShot(shotPath, fallbackPath, PATH_CAP);
    writeScreenshot(shotPath, fallbackPath);
    // From the next frame on: shot k shows the body after k - 1 turn steps, or tour view k.
    if (viewer.shotTour != 0) {
        showTourView(viewer.shotNumber + 1);
    } else {
        setTurnStep(static_cast<float>(shotsPerTurn()));
    }
    finishShot();
}
