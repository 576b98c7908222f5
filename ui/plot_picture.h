// The profile's plot drawn: on the HUD in the corner chosen for it, and as the picture written
// beside the profile's CSV. The picture is the same drawing captured in OpenGL's feedback
// mode, which hands back the lines and polygons it would draw instead of drawing them, so it
// does not depend on the window's size; those are rasterised here into the picture's pixels.
#pragma once

#include <cstdint>

#include "ui/profile_plot.h"

// Draws the plot's panel with its origin at the current model-view origin, in HUD units, with
// flat colours (lighting and depth test off); leaves blending off.
void drawPlotPanel(const ProfilePlot& plot);

// The panel drawn over a background of the given colour at width x height pixels of 8-bit
// RGB, rows top first. False when OpenGL could not hand the drawing back.
bool drawPlotPicture(const ProfilePlot& plot, const float background[3], uint8_t* rgb, int width,
                     int height);

// Rasterises count floats of a GL_3D_COLOR feedback buffer (window coordinates, RGBA) over
// width x height pixels of 8-bit RGB, rows top first: lines a pixel wide with smoothed edges,
// polygons filled, each blended by its alpha. Points, bitmaps and pixel copies are passed over.
void rasterizeFeedback(const float* buffer, int count, uint8_t* rgb, int width, int height);
