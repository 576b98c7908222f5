#include "render/trackball.h"

void initRotation() {}
void onMouse(int, int, int, int) {}
void onMotion(int, int) {}
void mapToSphere(int, int, int, int, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
}
void beginObjectDrag(int, int, int) {}
void endObjectDrag(int) {}
void beginLightDrag(int, int, int) {}
void endLightDrag(int) {}
void applyLightRotation() {}
void applyObjectRotation() {}
void updateViewAngles() {}
void setView(float, float) {}
void setTurnStep(float) {}
void restoreResolution() {}
