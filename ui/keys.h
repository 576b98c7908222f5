// Keyboard commands: the character keys and the special keys (landmarks, zoom, resolution).
// The callbacks change program-wide state and rebuild derived arrays through their builders;
// the next frame shows the result.
#pragma once

// Frames a landmark jump takes.
constexpr int FLY_STEPS = 1;

// What a key table row answers: a character key (letters as upper case), a GLUT special key, the
// same with Shift held, or a mouse action, which the table only names for the overlay and the
// README.
enum class KeyKind { character, special, shiftSpecial, mouse };

// One row of the key table: the codes first to last of its kind, the key's name as the README's
// key table writes it, what the key does (handed the code pressed), and its entry in the "?"
// overlay, nullptr where the row before's entry covers it too. The one place a key is added:
// onKey and onSpecialKey dispatch from it, the overlay lists it, a test holds it against the
// README.
struct KeyBinding {
    KeyKind kind;
    int first;
    int last;
    const char* name;
    void (*run)(int code);
    const char* help;
};

extern const KeyBinding KEY_TABLE[];
extern const int KEY_TABLE_SIZE;

// One step of the Up and Down keys and of the wheel: the camera this far nearer or farther, no
// farther than FARTHEST_ZOOM, on the coarse mesh for a few frames.
constexpr float ZOOM_STEP = 4.0f;
constexpr float FARTHEST_ZOOM = -300.0f;
void zoomStep(bool nearer);

void onKey(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);
// A special key with Shift held: its Shift row (the arrows pan), else the key as without it.
void onShiftSpecialKey(int key, int x, int y);
