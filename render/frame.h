// The parts of a frame and the projection: the frame loop (app/frame_loop) runs them in order;
// onReshape keeps the viewport, the frustum and the recorded windowed size in step with the
// window.
#pragma once

// The half extent of the terrain frustum at the near plane, along the window's shorter side
// after leaving full screen, along its longer side otherwise.
constexpr float FRUSTUM_HALF = 0.245f;
// The HUD is drawn this far in front of the eye through the square frustum the window starts
// with: HUD units run from -HUD_HALF_EXTENT to HUD_HALF_EXTENT across and up the window.
constexpr float HUD_DEPTH = 5.0f;
constexpr float HUD_HALF_EXTENT = HUD_DEPTH * FRUSTUM_HALF;

// GLUT reshape callback: viewport, frustum and the recorded windowed size.
void onReshape(int width, int height);

// --- Parts of the frame, run by the frame loop and shared with the tests and the benchmark. ---

// What a zoom step sets the coarse-mesh countdown to: the next frame switches to the coarse
// mesh, the sixth tries the resting one again.
constexpr int LOD_FRAMES = 5;

// The delayed switch to the coarse mesh after a zoom step and the return from it.
void stepLodCountdown();

// The frames after a load start as after a zoom step: the first on the coarse mesh, the resting
// one back a few frames later, so the first picture comes at the coarse mesh's cost.
void startCoarse();

// One step of a landmark jump; needs the frame's model-view matrix in force.
void stepFlyTo();

// cullBand, cullLngBucket and cullLatBucket for zoom, viewLng and viewLat.
void chooseCullSlice();

// The windowed size, frustum extents and trackball size for a window of this size.
void applyWindowSize(int width, int height);

// Loads the frustum, the zoom and the pan onto the projection matrix and leaves model-view
// mode set.
void loadTerrainProjection();

// The HUD's projection, with model-view mode set.
void loadHudProjection();

// The projection matrix in force, column-major.
void readProjection(float matrix[16]);

// Clears the colour and depth buffers for a new frame.
void clearFrame();

// The terrain of one frame under the model-view matrix in force: the light and the body turned
// by their spins, one step of a landmark jump, the cull slice for the view, the culled strips
// and the pole caps; the model-view matrix is left as it was.
void drawTerrain();

// The terrain frustum for a window of width x height after leaving full screen: the shorter
// side gets FRUSTUM_HALF.
void setWindowedFrustum(int width, int height);
