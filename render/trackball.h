// Trackball rotation of the body and the light, and the view angles derived from it. Writes the
// trackballs, viewLng/viewLat and placeLabel; switches the strip step while a drag runs. The
// matrix arithmetic is done here on the CPU, with OpenGL's rotation and product rules, so that
// only loading the results touches OpenGL.
#pragma once

struct Trackball;

// Distance of the body from the eye at the start view.
constexpr float START_ZOOM = -200.0f;

void initRotation();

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

// --- Pure parts, shared with the tests. ---

// out = the matrix glRotatef(angle, x, y, z) multiplies by (column-major). A zero-length axis
// gives the identity.
void rotationMatrix(float angle, float x, float y, float z, float out[16]);

// out = a x b, column-major as glMultMatrixf composes them; out may be a or b.
void multiplyMatrices(const float a[16], const float b[16], float out[16]);

// matrix = R(spin, axis) x matrix: one spin step about an axis fixed to the screen. A zero spin
// or a zero-length axis leaves the matrix exactly as it was.
void foldSpin(float matrix[16], float spin, const float axis[3]);

// The view longitude and latitude a model-view rotation m faces.
void viewAnglesFromMatrix(const float m[16], float* lng, float* lat);

// One motion event of a drag: the chord to the new sphere point sets spin and axis.
void dragTrackball(Trackball& ball, int x, int y, int time);
