#include "ui/keys.h"

#include "app/platform.h"

void onKey(unsigned char key, int, int) {
    if (key == 27 || key == 'q' || key == 'Q') endProcess(0);
}
void onSpecialKey(int, int, int) {}
void enableLighting() {}
void disableLighting() {}
