#include "app/startup.h"

#include <GL/freeglut.h>
#include <malloc.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/platform.h"
#include "app/viewer_state.h"
#include "data/loader.h"
#include "mesh/grid.h"
#include "render/frame.h"
#include "render/trackball.h"
#include "ui/keys.h"

void setStartValues() {
    viewer.shotNumber = 0;
    viewer.autoResolution = true;
    viewer.recording = false;
    viewer.lodCountdown = -1;
    viewer.windowSize = 640;
    viewer.fullScreen = 0;
    viewer.windowX = 192;
    viewer.windowY = 64;
    viewer.frustumHalfWidth = 0.245f;
    viewer.frustumHalfHeight = 0.245f;
    viewer.hudHalfWidth = 0.245f;
    viewer.hudHalfHeight = 0.245f;
    viewer.markerCount = 0;
    viewer.targetResolution = 3;
    viewer.drawMode = 0;
    viewer.primitive = GL_QUAD_STRIP;
}

namespace {

// A read position in launch file text.
struct Cursor {
    const char* p;
    const char* end;
};

void skipSpace(Cursor& c) {
    while (c.p < c.end && isspace(static_cast<unsigned char>(*c.p)))
        c.p++;
}

enum class Scan { ok, failed, tooLong };

// %[^'\n']: one or more characters up to an apostrophe, a line end or the end of the text.
Scan scanText(Cursor& c, char* out) {
    const char* start = c.p;
    while (c.p < c.end && *c.p != '\'' && *c.p != '\n')
        c.p++;
    size_t n = static_cast<size_t>(c.p - start);
    if (n == 0) return Scan::failed;
    if (n >= static_cast<size_t>(TEXT_CAP)) return Scan::tooLong;
    memcpy(out, start, n);
    out[n] = '\0';
    return Scan::ok;
}

// %d: optional white space, an optional sign, one or more digits. A value outside int does not
// convert.
Scan scanInt(Cursor& c, int* out) {
    skipSpace(c);
    const char* p = c.p;
    bool negative = false;
    if (p < c.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long value = 0;
    const char* digits = p;
    while (p < c.end && isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return Scan::failed;
    }
    if (p == digits) return Scan::failed;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return Scan::failed;
    *out = static_cast<int>(value);
    c.p = p;
    return Scan::ok;
}

}  // namespace

LaunchFields parseLaunchFile(const char* text, size_t length) {
    Cursor c = {text, text + length};
    LaunchFields result = {0, 0};
    char* const texts[3] = {viewer.datasetName, viewer.dataDir, viewer.heightExt};
    int* const numbers[8] = {&viewer.launchLow, &viewer.launchMid,    &viewer.launchHigh,
                             &viewer.seaLevel,  &viewer.exaggeration, &viewer.gridCols,
                             &viewer.gridRows,  &viewer.sphereFlag};
    for (int field = 0; field < 11; field++) {
        Scan scan;
        if (field == 0 || field == 1 || field == 10) {
            scan = scanText(c, texts[field == 10 ? 2 : field]);
        } else {
            scan = scanInt(c, numbers[field - 2]);
        }
        if (scan == Scan::tooLong) result.longLine = field + 1;
        if (scan != Scan::ok) break;
        result.converted++;
        skipSpace(c);
    }
    return result;
}

void readLaunchFileIn(const char* folder) {
    char path[PATH_CAP];
    FILE* file = nullptr;
    if (folder[0] != '\0' && snprintf(path, sizeof path, "%sUlvaro.tmp", folder) < PATH_CAP) {
        file = fopen(path, "r");
    }
    if (file == nullptr) {
        fatalError(
            "\n<ERROR> Cannot open Ulvaro.tmp in %s - to view a terrain file, run ulvaro FILE - "
            "Press any key",
            folder[0] != '\0' ? folder : "the viewer's folder");
    }
    // Eleven short lines; anything past this much cannot belong to a valid launch file.
    static char text[16 * 1024];
    size_t length = fread(text, 1, sizeof text, file);
    fclose(file);

    LaunchFields fields = parseLaunchFile(text, length);
    if (fields.longLine != 0) {
        fatalError("\n<ERROR> Ulvaro.tmp line %d is longer than %d characters - Press any key",
                   fields.longLine, TEXT_CAP - 1);
    }
    if (fields.converted < 11) {
        fatalError("\n<ERROR> Ulvaro.tmp holds %d of its 11 values - Press any key",
                   fields.converted);
    }
    if (viewer.gridCols < 2 || viewer.gridCols > MAX_GRID || viewer.gridRows < 2 ||
        viewer.gridRows > MAX_GRID) {
        fatalError(
            "\n<ERROR> Ulvaro.tmp grid %d x %d, each side must be 2 to %d points - Press any key",
            viewer.gridCols, viewer.gridRows, MAX_GRID);
    }
}

void readLaunchFile() {
    readLaunchFileIn(viewer.exeDir);
}

// out = a + b + c; a path that does not fit is fatal.
static void joinPath(char* out, const char* a, const char* b, const char* c) {
    if (snprintf(out, PATH_CAP, "%s%s%s", a, b, c) >= PATH_CAP) {
        fatalError("\n<ERROR> Path %s%s%s is longer than %d characters - Press any key", a, b, c,
                   PATH_CAP - 1);
    }
}

void buildPaths() {
    joinPath(viewer.screenshotDir, viewer.exeDir, "screenshots/", "");
    joinPath(viewer.settingsPath, viewer.exeDir, "Ulvaro.ini", "");
    joinPath(viewer.descriptionPath, viewer.dataDir, viewer.datasetName, ".ini");
    char heightFile[PATH_CAP];
    joinPath(heightFile, viewer.datasetName, ".", viewer.heightExt);
    joinPath(viewer.heightPath, viewer.dataDir, heightFile, "");
    joinPath(viewer.texturePath, viewer.dataDir, viewer.datasetName, ".raw");
    joinPath(viewer.cullPath, viewer.dataDir, "Mars.cul", "");
    viewer.bodyName = "Mars";
    viewer.windowTitle = "Ulvaro";
}

void initGlState() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    viewer.lightPosition[0] = 0.0f;
    viewer.lightPosition[1] = 0.0f;
    viewer.lightPosition[2] = 100.0f;
    viewer.lightPosition[3] = 0.0f;
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    initRotation();
    glLightfv(GL_LIGHT0, GL_POSITION, viewer.lightPosition);
    static const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    // Outside OpenGL's 0..128: rejected, so the default exponent 0 stays in force.
    static const float shininess[1] = {150.0f};
    glMaterialfv(GL_FRONT, GL_SHININESS, shininess);
    glShadeModel(GL_SMOOTH);
}

void openWindow() {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(viewer.windowSize, viewer.windowSize);
    glutInitWindowPosition(viewer.windowX, viewer.windowY);
    glutCreateWindow(viewer.windowTitle);
    initGlState();
}

void bindGridArrays() {
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_SHORT, sizeof(HeightCell), cells);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
}

void runViewer(int argc, char** argv, bool pathsSet) {
    // Large blocks (a screenshot's image, the renderer's own buffers) come from the system and go
    // back to it whole. With glibc's sliding threshold every block after the first freed one
    // comes from the heap instead, and a long session of shots fragments it by megabytes.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    setStartValues();
    glutInit(&argc, argv);
    if (!pathsSet) {
        if (!findExeDir(viewer.exeDir, PATH_CAP - 64)) viewer.exeDir[0] = '\0';
        readLaunchFile();
        buildPaths();
    }

    openWindow();
    loadDataset(viewer.heightPath);
    bindGridArrays();

    glutReshapeFunc(onReshape);
    glutDisplayFunc(displayFrame);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutMainLoop();
    endProcess(0);
}
