// Keyboard commands.
#pragma once

void onKey(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);
