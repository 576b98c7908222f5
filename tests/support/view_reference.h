// The exact trim of the strips for one view, quad by quad, which the drawer's trim by runs must
// never cut into: each strip kept from its first to its last quad that has a face toward the eye
// and corners that reach into the frustum. The tests hold the strip walk against it and the frame
// benchmark times drawing it. Reads the current strip build and `positions`.
#pragma once

#include "render/view_bounds.h"

// Quad `quad` of strip row `row` of the current build (it joins pairs quad and quad + 1) has a
// face toward the eye and corners that reach into the frustum.
bool quadShows(const CullView& view, int row, int quad);

// Quads [*first, *last] of strip row `row` of the current build; false when no quad of it
// shows.
bool exactStripTrim(const CullView& view, int row, int* first, int* last);

// A view of the body in a window of width x height pixels: the viewer's terrain projection for
// the zoom (its frustum and the translation after it) and the body rotation `rotation`
// (column-major), composed on the CPU as OpenGL would.
void viewFor(const float rotation[16], float zoom, int width, int height, CullView* view);
