// The OpenGL state that is not the frame's own drawing: what start-up sets once, what the load
// gives it, the grid store bound as the vertex, normal and colour arrays, the flat state the
// overlays draw in and the read-back of a finished picture. Only render/ talks to OpenGL; the
// HUD's texts and shapes aside.
#pragma once

#include <cstdint>

// The fixed OpenGL state; called once, right after the window is created. Writes the light
// position and the trackballs' start rotation.
void initGlState();

// Points the OpenGL vertex, normal and colour arrays at the grid store; they never move.
void bindGridArrays();

// What the load gives OpenGL: the settings' background as the clear colour (black, OpenGL's
// own, without the file), and specular light off. Needs the window's context.
void applyDatasetGlState();

// Flat colours over everything drawn so far, whatever the light, the depths and the winding of
// a panel. beginFlatDrawing says whether lighting was on; endFlatDrawing, handed that, puts
// back what beginFlatDrawing switched off.
bool beginFlatDrawing();
void endFlatDrawing(bool lit);

// The back buffer's pixels, width x height, as rows of red, green, blue bytes padded to four
// bytes, bottom row first.
void readFramePixels(int width, int height, uint8_t* rows);
