// The program-wide state: every mutable field of the viewer lives in `viewer`, grouped by the
// subsystem that writes it; a field another subsystem also writes names that writer and why.
// Large per-point arrays are not here; each is defined in the file of the subsystem that builds
// it. Everything starts at zero; start-up (setStartValues) and the loader (setLoadStartValues)
// give the fields their first values, and a test starts from resetProgramState().
#pragma once

#include <cstdint>
#include <cstdio>

// Longest text or path the viewer holds. Longer input is refused when it is read.
constexpr int TEXT_CAP = 256;
// As long as a path the system takes (PATH_MAX).
constexpr int PATH_CAP = 4096;

// One accumulated rotation with its per-frame spin and drag state (body or light).
struct Trackball {
    float matrix[16];    // accumulated rotation, column-major as OpenGL stores it
    float axis[3];       // axis of the current spin, eye coordinates
    float spin;          // degrees folded into matrix once per frame
    float lastPoint[3];  // unit-sphere point of the last press or motion of the drag
    int lastTime;        // GLUT elapsed milliseconds at that event
    bool dragging;       // the trackball's button is held
};

// What lies under the window pointer (ui/readout finds it).
struct PointerReading {
    bool onBody;  // the ray meets the terrain; nothing below holds otherwise
    double col;   // fractional grid position of the hit
    double row;
    int nearestCol;  // the grid point nearest the hit, the one whose height is read
    int nearestRow;
    double longitude;  // geographic degrees of the hit, north-positive
    double latitude;
    int height;    // metres at the nearest point, truncated as the markers read it
    bool noData;   // the nearest point holds no data: the height means nothing
    double depth;  // how far in front of the eye the hit lies, scene units along the view axis
};

// Everything a pointer reading depends on: while none of it changes, the reading stands.
struct ReadoutView {
    int x;  // pointer, window pixels
    int y;
    int width;  // window size
    int height;
    float halfWidth;  // terrain frustum
    float halfHeight;
    float zoom;
    float panX;  // view-plane offset of a flat patch
    float panY;
    float verticalScale;  // the relief the positions were built with
    int stripStep;        // the strips drawn, which say how far across a patch they reach
    float bodyMatrix[16];
};

// The map aids the HUD shows for one view (ui/map_aids works them out).
struct MapAids {
    double scaleMetres;  // the scale bar's round ground length; 0 shows no bar
    double scalePixels;  // its length in window pixels
    bool atCentre;       // the length holds at the view centre only: a sphere's rim is in view
    bool north;          // northX, northY give geographic north at the view centre
    double northX;       // unit direction in window pixels, x right, y up
    double northY;
    int pole;  // the view centre is on the north (1) or the south (-1) pole, else 0
};

// A Shift + left drag: the terrain point grabbed at the press follows the pointer.
struct PanDrag {
    bool dragging;
    double grab[3];  // the grabbed point, body coordinates
    double depth;    // its depth in front of the eye at the press (a flat patch slides by it)
    int lastX;       // pointer at the last event of the drag, window pixels
    int lastY;
};

// The most terrain files one session shows (Page Down and Page Up go round them) and the most
// levels of closer looks it keeps to come back through.
constexpr int MAX_SESSION_FILES = 1024;
constexpr int MAX_DETAIL_LEVELS = 32;

// One level of closer looks at a file: the part of the source it shows, and the view the user
// left it with for the next level, which going back brings back.
struct DetailLevel {
    bool whole;            // the whole source, as the file was opened
    double window[4];      // otherwise: west, east, north, south degrees, as asked for
    int shape;             // the importer's shape: -1 its choice, 0 flat, 1 sphere
    float bodyMatrix[16];  // the body rotation when the next level was asked for
    float zoom;            // and the zoom
    float panX;            // and a flat patch's pan
    float panY;
};

// The key functions that reload the terrain, handed to the keys (ui/keys) by the wiring above
// them, which alone may import and load; nullptr in a start from a launch file.
struct TerrainKeys {
    void (*closer)();        // Enter: look closer at the part in view
    void (*back)();          // Backspace: back to the level before
    void (*nextFile)();      // Page Down
    void (*previousFile)();  // Page Up
};

struct ViewerState {
    // --- Start-up (app/startup): written once, before the window exists; read everywhere. ---
    char exeDir[PATH_CAP];           // folder of the executable, with its trailing "/"; in
                                     // file mode the folder the viewer was started in
    char datasetName[TEXT_CAP];      // launch line 1: base name of the dataset's files
    char dataDir[PATH_CAP];          // launch line 2: folder of the dataset, used as written
    int launchLow;                   // launch line 3: lower colour threshold, metres
    int launchMid;                   // launch line 4: middle colour threshold, metres
    int launchHigh;                  // launch line 5: upper colour threshold, metres
    int seaLevel;                    // launch line 6: metres; NO_SEA means no sea
    int exaggeration;                // launch line 7: vertical exaggeration factor; the "+" and
                                     // "-" keys step it later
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
    char exportPath[PATH_CAP];       // file mode's --export OUT: the model written instead of
                                     // opening a window; empty otherwise
    double modelSizeMm;              // --model-size: an STL model's longest side in mm; 0 keeps
                                     // the ground's own size in metres
    // ULVARO_NO_CULL was set: every strip is drawn whole, the picture the window tests hold the
    // culled ones against.
    bool drawWhole;
    // A frame is drawn only when something on screen changes, not back to back: by default in
    // file mode, else when the settings ask for it. Set before the main loop.
    bool quietFrames;
    // Always "Mars": selects preset, landmarks, texture key. A field, not a constant, so that
    // the tests can run the other bodies' presets and landmark tables.
    const char* bodyName;
    TerrainKeys terrainKeys;  // what Enter, Backspace, Page Down and Page Up call

    // --- File mode (app/file_mode, app/detail): written when the command line is read, when a
    // file is shown and at each closer look. ---
    const char* files[MAX_SESSION_FILES];   // the terrain files of the command line, in order
    int fileCount;                          // 0 in a start from a launch file
    int fileIndex;                          // the one shown
    DetailLevel levels[MAX_DETAIL_LEVELS];  // levels[levelCount - 1] is the one shown
    int levelCount;                         // 1 for the file as it was opened

    // --- Console (base/console): the spinner, stepped and ended only through its helpers. ---
    int progressCount;  // console spinner steps since the last reset

    // --- Datasets (data/): written by the readers and the load (app/load, mesh/relief). ---
    int areaWest;  // area bounds, degrees
    int areaEast;
    int areaNorth;
    int areaSouth;
    double exactWest;  // area bounds to the decimal: the description's extras, else the above
    double exactEast;
    double exactNorth;
    double exactSouth;
    // The exact bounds are the outer edges of the cells: grid point (c, r) stands for its cell's
    // centre, and a flat patch takes the ground's own proportions. Without exact bounds a point
    // lies at its cell's north-west corner and the patch is square.
    bool cellCentres;
    double bodyRadiusKm;        // mean radius distances are measured on: the extras', else 3397
    bool descriptionExtras;     // the description has an extras line (details show one more)
    bool noDataSet;             // the description declares a NoData value
    int noDataValue;            // stored value of a point without data (see noDataCells)
    long long noDataPoints;     // points of the grid read without data; 0 for a BMP
    int cullExaggeration;       // exaggeration the cull table was made for; 0 without a table
    bool wholeGlobe;            // spans 360 x 180 degrees and sphereFlag is 1
    float heightMin;            // lowest height the reader found; stored height + this = metres
    float heightMax;            // highest height found, then the height range after the shift
    float verticalScale;        // whole height range in scene units, exaggeration included
    float backgroundColour[3];  // window clear colour from the settings file
    int turnFrames;             // frames (and shots) of one screenshot turn
    int framesWord;             // the settings' last word: FRAMES_QUIET, FRAMES_CONTINUOUS, or
                                // FRAMES_UNSAID for each mode's own way
    // The body preset gives these their load values; afterwards the user's keys (ui/keys) own
    // them: [ and ] the normal factor, A and the arrows the resolution.
    float normalFactor;  // relief factor of the geometry the normals are computed on
    int resolution;      // resting strip step (1 high, 2 medium, 3 low)

    // --- Terrain mesh (mesh/strips): written by buildStripIndices on every rebuild. ---
    int builtStep;    // step whose strip lists the table holds; 0 before the first build
    int stripStep;    // step the drawer walks the table with
    int stripLength;  // entries in every strip list of the current build

    // --- Colouring (colour/): the thresholds, written by buildColourRamp; the user's choices
    // below them by the keys (ui/keys), the preset and the texture map loader (which sets 9). ---
    float colourLow;  // height thresholds in metres, reset from the launch file
    float colourMid;
    float colourHigh;
    int colourScale;      // scale in use, 0..8, or 9 while the texture map is shown
    bool contoursOn;      // contour lines drawn into the colours (C key)
    int contourInterval;  // contour band height, metres (< and > keys)

    // --- Rendering and view (render/): written by the frame's parts, the reshape callback and
    // the trackball, every frame or on a window or drag event. ---
    float frustumHalfWidth;  // terrain frustum half extents at the near plane
    float frustumHalfHeight;
    int windowedWidth;  // last window size seen while not in full screen
    int windowedHeight;
    int lodCountdown;    // frames until the resting mesh returns; -1 idle; the zoom keys and
                         // start-up (for a coarse first frame) start it
    bool framesRunning;  // the last frame asked for the next one (app/frame_loop)
    int flyFrames;  // remaining steps of a landmark jump; the F keys start it, a button stops it
    char placeLabel[64];  // landmark label shown by the HUD; emptied by a drag
    int cullBand;         // cull table slice of this frame
    int cullLngBucket;
    int cullLatBucket;
    // Strip entries sent for drawing since the last rate update; the HUD zeroes it when it
    // takes the rate.
    long long trianglesDrawn;
    float viewLng;              // body point facing the viewer, 0..360
    float viewLat;              // -90 (grid's first row) .. 90
    Trackball objectTrackball;  // body rotation; the screenshot turn sets its spin
    Trackball lightTrackball;   // light rotation
    int trackballWidth;         // window size the trackball maps the pointer with
    int trackballHeight;
    // Light 0 position as passed to OpenGL, written by loadLightPosition (render/lighting)
    // whenever the HUD or the D key places the light.
    float lightPosition[4];
    // What the run bounds of render/view_bounds were last built for, after the first frame that
    // wants them (buildCullBounds); forgetRunBounds (called by the load) clears the flags.
    bool runBoxesBuilt;       // the boxes hold the positions of runBoxesRelief
    float runBoxesRelief;     // verticalScale of those positions
    bool runFacesBuilt[3];    // per strip step: the normal cones hold that step's faces
    float runFacesRelief[3];  // verticalScale of those faces

    // --- HUD and interaction (ui/): written by the key, mouse and HUD code, on each event or
    // HUD frame. ---
    float zoom;  // translation of the projection along z (arrow keys, the wheel)
    // View-plane offset of a flat patch, scene units, put on the projection beside the zoom
    // (Shift + drag, Shift + arrows; R clears it). A sphere pans by turning instead.
    float panX;
    float panY;
    PanDrag panDrag;
    float flyLng;  // target of the jump the F keys start, view-angle degrees
    float flyLat;
    const char* flyName;  // label of the jump target
    int mouseX;           // pointer at the last motion or middle press, window pixels
    int mouseY;
    bool pointerInWindow;    // a motion or a middle press gave mouseX, mouseY; the pointer has
                             // not left the window since
    int hudMode;             // 0 off, 1 markers, label and bar, 2 everything
    int drawMode;            // 0 solid, 1 mesh, 2 points
    unsigned int primitive;  // GL primitive the strips are drawn with
    bool lightingOn;
    bool specularOn;
    int directionalLight;  // 1 gives the light position w = 0.8, 0 gives w = 0; preset at load
    bool autoResolution;   // coarse mesh while moving, fine mesh at rest
    int targetResolution;  // strip step while moving and in mesh and point modes
    int fullScreen;        // 0 or 1
    int savedWindowX;      // window position saved on entering full screen
    int savedWindowY;
    double framesCounted;      // HUD frames since loading
    double framesAtUpdate;     // framesCounted at the last rate update
    double lastUpdateSeconds;  // whole-second clock at the last rate update
    char fpsText[32];          // last formatted frame rate text
    char tpsText[32];          // last formatted triangle rate text
    int8_t markerCount;        // distance markers placed: 0, 1 or 2
    int markerCol[2];          // grid column and row of each marker
    int markerRow[2];
    bool helpShown;  // the key overlay is on (? key)
    // The terrain readouts of the HUD, refreshed by ui/terrain_tools as a HUD frame finds their
    // inputs changed: the pointer reading when the pointer or the view moved, the profile (its
    // samples live in ui/terrain_tools) when the markers moved.
    PointerReading pointerReading;
    ReadoutView readoutView;  // what pointerReading was taken with
    bool readoutTaken;        // pointerReading and readoutView hold
    MapAids mapAids;          // refreshed by ui/map_aids as a HUD frame finds the view changed
    ReadoutView mapAidsView;  // the view they were taken for
    bool mapAidsTaken;
    // Benchmark hook: the HUD leaves out the scale bar, the north arrow, the legend's units and
    // its NoData swatch, for the frame the one with them is measured against.
    bool hudWithoutMapAids;
    bool profileBuilt;  // the profile holds the markers below
    int profileCol[2];
    int profileRow[2];
    int profileNumber;  // of the last profile file written (P); the next free one lies past it
    int modelNumber;    // of the last pair of model files written (E); the same for both
    bool recording;     // a screenshot sequence (or single shot) is running
    int shotNumber;     // number of the last shot written
    FILE* listFile;     // list of the shots' names while recording
    // Test hook: the number in ULVARO_SHOT_TOUR when X started the sequence, 0 without it; a
    // sequence then shows views drawn from that number instead of a turn.
    unsigned shotTour;
};

extern ViewerState viewer;
