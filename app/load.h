// The dataset load: runs once at start-up and leaves the grid store, the strip lists and the
// colours ready to draw.
#pragma once

// The whole load sequence for the height file at heightPath: readDataset, then
// applyDatasetGlState.
void loadDataset(const char* heightPath);

// The load sequence without an OpenGL call: banner, settings, the terrain, the key list. Runs
// on a thread of its own while start-up opens the window.
void readDataset(const char* heightPath);

// What the load gives OpenGL: the settings' background as the clear colour (black, OpenGL's
// own, without the file), and specular light off. Needs the window's context.
void applyDatasetGlState();

// The terrain of the dataset the paths name, with no window and no OpenGL call: description,
// the loader's start values and the body preset, colour ramp, the cull table (when
// withCullTable and the grid is a 1404 x 1404 whole globe), strip lists and pole caps,
// heights, then buildTerrain.
void loadTerrain(const char* heightPath, bool withCullTable);

// Everything after the heights are read: dataset details, settleHeights, positions and
// normals, height colours.
void buildTerrain();
