// Screenshots: single shots and full-turn sequences written as BMP files with a list file.
#pragma once

// The X key: starts or stops recording.
void toggleRecording();

// One shot of a sequence; the frame loop calls it while recording, before clearing.
void screenshotStep();
