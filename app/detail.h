// Looking closer and the files of a session, in file mode: Enter reads the part of the source
// in view again at the source's own resolution (at most MAX_GRID a side) and shows it in place
// of the terrain, Backspace goes back to the level before, with the view it was left with, and
// Page Down and Page Up show the next and the previous file of the command line. Each level and
// each file is an import of its own in the cache, loaded through the one load sequence.
// Writes the file and level fields of `viewer` and, through the load, everything it shows.
#pragma once

#include "base/viewer_state.h"
#include "ui/view_region.h"

// A part of a sphere at least this wide (degrees of arc, either way) stays a sphere when looked
// at closer; a narrower one, whose curvature matters less than its relief, becomes a flat patch.
constexpr double PARTIAL_SPHERE_DEGREES = 20.0;

// --- The level stack, pure arithmetic on `viewer`. ---

// The level a closer look at the region makes: its window, and a sphere for a wide part of a
// sphere, a flat patch otherwise.
DetailLevel closerLevel(const ViewRegion& region);

// Keeps the view now (body rotation and zoom) in the level shown, to come back to, and puts
// level above it. False when the stack is full.
bool pushDetailLevel(const DetailLevel& level);

// Takes the level shown off the stack; the level below, shown next, holds the view to restore.
// False at the first level.
bool popDetailLevel();

// The body rotation that shows a sphere whose first column stands at longitude newFirst as
// matrix shows one whose first column stood at oldFirst: the same ground at the same place in
// the window.
void keepGroundInPlace(const float matrix[16], double oldFirst, double newFirst, float out[16]);

// --- What the keys do; each says on the console what it did, or why not. ---

// Enter: looks closer at the part in view. True when the terrain changed.
bool lookCloser();

// Backspace: back to the level before, in the view it was left with. True when it changed.
bool lookBack();

// Page Down (step 1) and Page Up (step -1): the next or the previous file that can be shown,
// round the list, whole and in its own start view. True when the terrain changed.
bool showFile(int step);

// Hands the keys the functions above; the key callbacks draw the frame after them.
void handTerrainKeys();
