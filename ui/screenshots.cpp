#include "ui/screenshots.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/viewer_state.h"
#include "data/bmp.h"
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

// Opens the temporary file that stands in for path until it is complete.
static FILE* createPartFile(const char* path, char* partPath, size_t cap) {
    if (path[0] == '\0' || static_cast<size_t>(snprintf(partPath, cap, "%s.part", path)) >= cap) {
        return nullptr;
    }
    return fopen(partPath, "wb");
}

bool saveBmp(const char* shotPath, const char* fallbackPath, const uint8_t* rows, int width,
             int height) {
    char partPath[PATH_CAP + 8];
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
    if (written && rename(partPath, target) == 0) return true;
    remove(partPath);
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
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows);
    swapRedBlue(rows, width, height);
    saveBmp(shotPath, fallbackPath, rows, width, height);
    free(rows);
}

// path = dir + name, or empty when it does not fit.
static void joinName(char* path, size_t cap, const char* dir, const char* name) {
    if (static_cast<size_t>(snprintf(path, cap, "%s%s", dir, name)) >= cap) path[0] = '\0';
}

static void openListFile() {
    char path[PATH_CAP];
    joinName(path, sizeof path, viewer.screenshotDir, "Ulvaro.lst");
    viewer.listFile = path[0] == '\0' ? nullptr : fopen(path, "w");
    if (viewer.listFile != nullptr) return;
    joinName(path, sizeof path, viewer.exeDir, "Ulvaro.lst");
    viewer.listFile = path[0] == '\0' ? nullptr : fopen(path, "w");
}

static void closeListFile() {
    if (viewer.listFile != nullptr) fclose(viewer.listFile);
    viewer.listFile = nullptr;
}

void toggleRecording() {
    viewer.recording = !viewer.recording;
    if (shotsPerTurn() > 1) viewer.shotNumber = 0;
    closeListFile();
    if (viewer.recording) openListFile();
}

void prepareShot(char* shotPath, char* fallbackPath, size_t cap) {
    viewer.shotNumber++;
    char number[16];
    snprintf(number, sizeof number, "%04d", viewer.shotNumber);
    char name[32];
    snprintf(name, sizeof name, "%s%s%s", "Ulvaro", number, ".bmp");
    joinName(shotPath, cap, viewer.screenshotDir, name);
    joinName(fallbackPath, cap, viewer.exeDir, name);
    if (viewer.listFile != nullptr) {
        fprintf(viewer.listFile, "%s%s%s\n", "Ulvaro", number, ".bmp");
        // On disk before the image, so a reader of the list never misses a shot it can see.
        fflush(viewer.listFile);
    }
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
    // From the next frame on: shot k shows the body after k - 1 turn steps.
    setTurnStep(static_cast<float>(shotsPerTurn()));
    finishShot();
}
