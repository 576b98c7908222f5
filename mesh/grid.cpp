/*
 * Defines the grid's arrays at their full fixed size, and stops the build when an element size or
 * byte total changes.
 */
#include "mesh/grid.h"

static_assert(sizeof(HeightCell) == 8, "OpenGL steps 8 bytes from one normal to the next");
static_assert(sizeof(Position) == 12, "positions are packed three floats");
static_assert(sizeof(Colour) == 4, "colours are packed four bytes");
// 15769728 / 8 = 1971216 = 1404 x 1404, so this also pins MAX_GRID at 1404.
static_assert(sizeof(HeightCell) * MAX_GRID * MAX_GRID == 15769728, "cells byte count");
static_assert(sizeof(Position) * MAX_GRID * MAX_GRID == 23654592, "positions byte count");
static_assert(sizeof(Colour) * MAX_GRID * MAX_GRID == 7884864, "colours byte count");

HeightCell cells[MAX_GRID * MAX_GRID];
Position positions[MAX_GRID * MAX_GRID];
Colour colours[MAX_GRID * MAX_GRID];
Colour pickColours[MAX_GRID * MAX_GRID];
