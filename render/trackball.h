// Trackball rotation of the body and the light, and the view angles derived from it.
#pragma once

void initRotation();
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);

// Unit-sphere point under window pixel (x, y).
void mapToSphere(int x, int y, int width, int height, float out[3]);

void beginObjectDrag(int x, int y, int time);
void endObjectDrag(int time);
void beginLightDrag(int x, int y, int time);
void endLightDrag(int time);

// Advance each rotation by its spin; the body's is multiplied onto the model-view matrix.
void applyLightRotation();
void applyObjectRotation();

// viewLng and viewLat from the current model-view matrix.
void updateViewAngles();

// Turns the body to face (lng, lat) and resets the light and both spins.
void setView(float lng, float lat);

// The body turns 360 / frames degrees per frame and the light not at all.
void setTurnStep(float frames);

// Back to the resting strip step once nothing turns, no zoom countdown runs, in solid mode.
void restoreResolution();
