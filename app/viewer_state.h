// The program-wide state: every mutable field of the viewer lives in `viewer`, grouped by the
// subsystem that owns it. Large per-point arrays are not here; each is defined in the file of
// the subsystem that builds it. Everything starts at zero; start-up and the loader give the
// fields their first values.
#pragma once

#include <cstdint>
#include <cstdio>

// Longest text or path the viewer holds. Longer input is refused when it is read.
constexpr int TEXT_CAP = 256;
constexpr int PATH_CAP = 1024;

// One accumulated rotation with its per-frame spin and drag state (body or light).
struct Trackball {
    float matrix[16];    // accumulated rotation, column-major as OpenGL stores it
    float axis[3];       // axis of the current spin, eye coordinates
    float spin;          // degrees folded into matrix once per frame
    float lastPoint[3];  // unit-sphere point of the last press or motion of the drag
    int lastTime;        // GLUT elapsed milliseconds at that event
    bool dragging;       // the trackball's button is held
};

struct ViewerState {
    // --- Start-up and console (app/): set before the window exists, read everywhere. ---
    char exeDir[PATH_CAP];           // folder of the executable, with its trailing "/"; in
                                     // file mode the folder the viewer was started in
    char datasetName[TEXT_CAP];      // launch line 1: base name of the dataset's files
    char dataDir[TEXT_CAP];          // launch line 2: folder of the dataset, used as written
    int launchLow;                   // launch line 3: lower colour threshold, metres
    int launchMid;                   // launch line 4: middle colour threshold, metres
    int launchHigh;                  // launch line 5: upper colour threshold, metres
    int seaLevel;                    // launch line 6: metres; -32000 means no sea
    int exaggeration;                // launch line 7: vertical exaggeration factor
    int gridCols;                    // launch line 8: points per row, 2..MAX_GRID
    int gridRows;                    // launch line 9: rows, 2..MAX_GRID
    int sphereFlag;                  // launch line 10: 1 builds a sphere, else a flat patch
    char heightExt[TEXT_CAP];        // launch line 11: height file extension; "B..." is a BMP
    char screenshotDir[PATH_CAP];    // exeDir + "screenshots/"
    bool makeShotFolder;             // file mode: screenshotDir is made at the first shot
    char settingsPath[PATH_CAP];     // exeDir + "Ulvaro.ini"
    char descriptionPath[PATH_CAP];  // dataDir + datasetName + ".ini"
    char heightPath[PATH_CAP];       // dataDir + datasetName + "." + heightExt
    char texturePath[PATH_CAP];      // dataDir + datasetName + ".raw"
    char cullPath[PATH_CAP];         // dataDir + "Mars.cul"
    const char* bodyName;            // always "Mars": selects preset, landmarks, texture key
    const char* windowTitle;         // "Ulvaro": window title and console banner
    int windowSize;                  // initial window width and height, pixels
    int windowX;                     // initial window position, pixels
    int windowY;
    int progressCount;  // console spinner steps since the last reset

    // --- Datasets (data/): the loader, description and settings file. ---
    int areaWest;  // area bounds, degrees
    int areaEast;
    int areaNorth;
    int areaSouth;
    double exactWest;  // area bounds to the decimal: the description's extras, else the above
    double exactEast;
    double exactNorth;
    double exactSouth;
    double bodyRadiusKm;        // mean radius distances are measured on: the extras', else 3397
    bool noDataSet;             // the description declares a NoData value
    int noDataValue;            // stored value of a point without data (see noDataCells)
    bool wholeGlobe;            // spans 360 x 180 degrees and sphereFlag is 1
    float heightMin;            // lowest height the reader found; stored height + this = metres
    float heightMax;            // highest height found, then the height range after the shift
    float verticalScale;        // whole height range in scene units, exaggeration included
    float normalFactor;         // relief factor of the geometry the normals are computed on
    int resolution;             // resting strip step (1 high, 2 medium, 3 low)
    float backgroundColour[3];  // window clear colour from the settings file
    int turnFrames;             // frames (and shots) of one screenshot turn

    // --- Terrain mesh (mesh/): strip list bookkeeping. ---
    int builtStep;    // step whose strip lists the table holds; 0 before the first build
    int stripStep;    // step the drawer walks the table with
    int stripLength;  // entries in every strip list of the current build

    // --- Colouring (colour/). ---
    int colourScale;   // scale in use, 0..8, or 9 while the texture map is shown
    int rampSteps;     // ramp entries per segment of a scale
    int rampMaxIndex;  // highest ramp index
    float colourLow;   // height thresholds in metres, reset from the launch file
    float colourMid;
    float colourHigh;
    bool contoursOn;      // contour lines drawn into the colours
    int contourInterval;  // contour band height, metres

    // --- Rendering and view (render/): frame loop, culling, trackballs. ---
    float zoom;              // translation of the projection along z
    float frustumHalfWidth;  // terrain frustum half extents at the near plane
    float frustumHalfHeight;
    int windowedWidth;  // last window size seen while not in full screen
    int windowedHeight;
    int lodCountdown;  // frames until the resting mesh returns; -1 idle
    int flyFrames;     // remaining steps of a landmark jump
    float flyLng;      // target of the jump, view-angle degrees
    float flyLat;
    const char* flyName;  // label of the jump target
    int flySteps;         // steps a jump starts with
    char placeLabel[64];  // landmark label shown by the HUD; emptied by a drag
    int cullBand;         // cull table slice of this frame
    int cullLngBucket;
    int cullLatBucket;
    long long trianglesDrawn;   // strip entries sent for drawing since the last rate update
    float viewLng;              // body point facing the viewer, 0..360
    float viewLat;              // -90 (grid's first row) .. 90
    Trackball objectTrackball;  // body rotation
    Trackball lightTrackball;   // light rotation
    int trackballWidth;         // window size the trackball maps the pointer with
    int trackballHeight;
    int mouseX;  // pointer at the last motion or middle press, window pixels
    int mouseY;

    // --- HUD and interaction (ui/): modes, keys, markers, screenshots, rates. ---
    float hudHalfWidth;  // HUD frustum half extents; never change
    float hudHalfHeight;
    int hudMode;             // 0 off, 1 markers, label and bar, 2 everything
    int drawMode;            // 0 solid, 1 mesh, 2 points
    unsigned int primitive;  // GL primitive the strips are drawn with
    bool lightingOn;
    bool specularOn;
    int directionalLight;    // 1 gives the light position w = 0.8, 0 gives w = 0
    float lightPosition[4];  // light 0 position as passed to OpenGL
    bool autoResolution;     // coarse mesh while moving, fine mesh at rest
    int targetResolution;    // strip step while moving and in mesh and point modes
    int fullScreen;          // 0 or 1
    int savedWindowX;        // window position saved on entering full screen
    int savedWindowY;
    double framesCounted;      // HUD frames since loading
    double framesAtUpdate;     // framesCounted at the last rate update
    double lastUpdateSeconds;  // whole-second clock at the last rate update
    char fpsText[32];          // last formatted frame rate text
    char tpsText[32];          // last formatted triangle rate text
    int8_t markerCount;        // distance markers placed: 0, 1 or 2
    int markerCol[2];          // grid column and row of each marker
    int markerRow[2];
    bool recording;  // a screenshot sequence (or single shot) is running
    int shotNumber;  // number of the last shot written
    FILE* listFile;  // list of the shots' names while recording
};

extern ViewerState viewer;
