#include "app/startup.h"

#include <GL/freeglut.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/frame_loop.h"
#include "app/load.h"
#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/settings.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "render/trackball.h"
#include "ui/keys.h"
#include "ui/model_export.h"
#include "ui/mouse.h"

void setStartValues() {
    viewer.shotNumber = 0;
    viewer.autoResolution = true;
    viewer.recording = false;
    viewer.lodCountdown = -1;
    viewer.fullScreen = 0;
    viewer.frustumHalfWidth = FRUSTUM_HALF;
    viewer.frustumHalfHeight = FRUSTUM_HALF;
    viewer.markerCount = 0;
    viewer.targetResolution = 3;
    viewer.drawMode = 0;
    viewer.primitive = GL_QUAD_STRIP;
}

void resetProgramState() {
    viewer = ViewerState{};
    setStartValues();
    setLoadStartValues();
}

void readLaunchFileIn(const char* folder, const char* name) {
    char path[PATH_CAP];
    FILE* file = nullptr;
    if (folder[0] != '\0' && snprintf(path, sizeof path, "%s%s", folder, name) < PATH_CAP) {
        file = openRegularFile(path, "r");
    }
    if (file == nullptr) {
        fatalError(
            "\n<ERROR> Cannot open %s in %s - to view a terrain file, run ulvaro FILE - "
            "Press any key",
            name, folder[0] != '\0' ? folder : "the viewer's folder");
    }
    readLaunchText(file, name);
    if (viewer.gridCols < 2 || viewer.gridCols > MAX_GRID || viewer.gridRows < 2 ||
        viewer.gridRows > MAX_GRID) {
        fatalError("\n<ERROR> %s grid %d x %d, each side must be 2 to %d points - Press any key",
                   name, viewer.gridCols, viewer.gridRows, MAX_GRID);
    }
}

void readLaunchFile() {
    readLaunchFileIn(viewer.exeDir, "Ulvaro.tmp");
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
    buildDatasetPaths();
    viewer.bodyName = "Mars";
}

void buildDatasetPaths() {
    joinPath(viewer.descriptionPath, viewer.dataDir, viewer.datasetName, ".ini");
    char heightFile[PATH_CAP];
    joinPath(heightFile, viewer.datasetName, ".", viewer.heightExt);
    joinPath(viewer.heightPath, viewer.dataDir, heightFile, "");
    joinPath(viewer.texturePath, viewer.dataDir, viewer.datasetName, ".raw");
    joinPath(viewer.cullPath, viewer.dataDir, "Mars.cul", "");
}

void openWindow() {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(WINDOW_SIZE, WINDOW_SIZE);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);
    initGlState();
}

void exportWithoutWindow() {
    setStartValues();
    loadTerrain(viewer.heightPath, false);
    endProcess(exportModel(viewer.exportPath, modelFormatOf(viewer.exportPath)) ? 0 : 1);
}

void runViewer(int argc, char** argv, bool pathsSet) {
    // Large blocks (a screenshot's image, the renderer's own buffers) come from the system and go
    // back to it whole. With glibc's sliding threshold every block after the first freed one
    // comes from the heap instead, and a long session of shots fragments it by megabytes.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    setStartValues();
    viewer.drawWhole = getenv("ULVARO_NO_CULL") != nullptr;
    if (!pathsSet) {
        if (!findExeDir(viewer.exeDir, PATH_CAP - 64)) viewer.exeDir[0] = '\0';
        readLaunchFile();
        buildPaths();
    }

    // GLUT's start and the window take about as long as the load, and neither needs the other:
    // the load runs on a thread of its own meanwhile, touching no OpenGL and no field that
    // start-up writes, and the context meets the load's results only after the join.
    // A load that must stop the viewer (a fatal error) ends only its thread: the process ends
    // here, once GLUT's start has returned, never while the renderer is being set up.
    int loadEnd = -1;
    std::thread loader([&loadEnd] {
        markJoinedThread();
        try {
            readDataset(viewer.heightPath);
        } catch (const ThreadEnd& end) {
            loadEnd = end.status;
        }
    });
    glutInit(&argc, argv);
    openWindow();
    loader.join();
    if (loadEnd >= 0) endProcess(loadEnd);
    applyDatasetGlState();
    bindGridArrays();
    viewer.quietFrames =
        viewer.framesWord == FRAMES_QUIET || (viewer.framesWord == FRAMES_UNSAID && pathsSet);
    startCoarse();

    glutReshapeFunc(reshapeThenFrame);
    glutDisplayFunc(displayFrame);
    glutKeyboardFunc(keyThenFrame);
    glutSpecialFunc(specialKeyThenFrame);
    glutMouseFunc(mouseThenFrame);
    glutMouseWheelFunc(wheelThenFrame);
    glutMotionFunc(motionThenFrame);
    glutPassiveMotionFunc(passiveMotionThenFrame);
    glutEntryFunc(entryThenFrame);
    glutMainLoop();
    endProcess(0);
}
