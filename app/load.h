// The dataset load: runs at start-up, and again for every other dataset a running viewer shows,
// and leaves the grid store, the strip lists and the colours ready to draw.
#pragma once

// The whole load sequence for the height file at heightPath: readDataset, then
// applyDatasetGlState (render/gl_state).
void loadDataset(const char* heightPath);

// The load sequence without an OpenGL call: banner, settings, the terrain, the key list. Runs
// on a thread of its own while start-up opens the window.
void readDataset(const char* heightPath);

// The terrain of the dataset the paths name, with no window and no OpenGL call: description,
// the loader's start values and the body preset, colour ramp, the cull table (when
// withCullTable and the grid is a 1404 x 1404 whole globe), strip lists and pole caps,
// heights, then buildTerrain.
void loadTerrain(const char* heightPath, bool withCullTable);

// Loads the dataset that the launch fields and dataset paths of `viewer` now name in place of
// the one shown, through loadTerrain: everything the dataset shapes (the area, the heights, the
// markers, the profile and the pointer reading, the cull table, the strip lists, the colours,
// the view) is left as a fresh start with it leaves it, while what the user chose stays: the
// modes, the colour scale (the texture map aside), the light's turn, the window, and what
// start-up and the settings file set. The caller then sets the view it wants.
void reloadTerrain();

// Everything after the heights are read: dataset details, settleHeights, positions and
// normals, height colours.
void buildTerrain();
