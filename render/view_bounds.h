// Bounds of the runs of six grid rows that the cull table trims, for trimming the strips again
// for the exact view of one frame: a box round the points of each run of each column group
// (the same at every step), and for the current step a cone round the normals of its faces.
// Built from `positions` and the strip lists whenever the relief they were built for changes;
// writes the bound fields of `viewer`; read by the strip walk (render/cull).
#pragma once

// The view of one frame in body coordinates, from the projection and model-view matrices in
// force when the strips are drawn.
struct CullView {
    double eye[3];
    double eyeDistance;  // from the body's centre
    double eyeAxis[3];   // eye / eyeDistance
    // Left, right, bottom, top and near plane: a point p lies inside all of them when
    // a p.x + b p.y + c p.z + d >= 0 for each, with (a, b, c) of unit length.
    double planes[5][4];
};

// The view drawn with these matrices (column-major, as OpenGL stores them). False when the
// projection is no perspective one with a finite eye.
bool setCullView(const float projection[16], const float modelView[16], CullView* view);

// Start columns of the strips of group `group` at the current step: the ordinary strips that
// start in its six columns and, on a whole globe, the seam's row for the seam's group.
int groupStrips(int group, int rows[7]);

// The quads of run `run` of each strip at the current step, counted from the strip's start or
// its end (fromEnd), as quad numbers [first, last): quad i joins pairs i and i + 1 of a list.
// The drawer's trim of a run takes these quads with it.
void runQuadRange(bool fromEnd, int run, int* first, int* last);

// Runs that hold a quad at the current step.
int runCount();

// Builds what the current relief or step lacks: the boxes, and with facing the normal cones of
// the current step's runs from the strips' start. The frame loop calls it after a frame is out, so
// that a first frame or one right after a change of relief waits for none of it.
void buildRunBounds(bool withFacing);

// The boxes, and with facing the cones of the current step, hold the current relief.
bool runBoundsBuilt(bool withFacing);

// The frustum's planes, one bit each, for the run tests below.
constexpr int ALL_PLANES = 0x1f;

// How the box round all of a group's runs lies against the frustum: -1 when outside it, so that
// no run shows; else the planes its box crosses, the only ones a run's box can lie outside of
// (none when it lies inside whole).
int groupPlanes(const CullView& view, int group);

// True when the box of run `run` of group `group` (counted from the strip's end when fromEnd)
// lies outside one of the frustum's `planes`, so that no quad of it can show. Needs
// runBoundsBuilt.
bool runHidden(const CullView& view, bool fromEnd, int group, int run, int planes = ALL_PLANES);

// For the first `runs` runs of group `group` from the strips' start: true where no quad can
// show, because every face of the run turns away from the eye (with facing) or its box lies
// outside one of the `planes`.
void hiddenRuns(const CullView& view, int group, int runs, bool withFacing, int planes,
                bool* hidden);

// A new terrain: every bound is built again before it is used.
void forgetRunBounds();
