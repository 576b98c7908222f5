#include "ui/screenshots.h"

void toggleRecording() {}
void screenshotStep() {}
