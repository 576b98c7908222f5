#include "data/settings.h"

#include <cctype>
#include <cstring>

#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"

namespace {

// What the turn length's text held: nothing, an integer within the bounds, or anything else.
enum class Turn { none, valid, outOfRange };

// Reads an integer like "%d" does, but keeps its digits as text (up to cap - 1 of them, a run
// longer than that ends in "...") and never computes a value that could overflow.
Turn readTurnLength(FILE* file, char* text, size_t cap, int* frames) {
    int c;
    do {
        c = getc(file);
    } while (c != EOF && isspace(c));
    size_t used = 0;
    auto keep = [&](int ch) {
        if (used + 4 < cap) {
            text[used++] = static_cast<char>(ch);
        } else if (used + 4 == cap) {
            text[used++] = '.';
            text[used++] = '.';
            text[used++] = '.';
        }
    };
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        keep(c);
        c = getc(file);
    }
    long long value = 0;
    bool digits = false;
    while (c != EOF && isdigit(c)) {
        digits = true;
        keep(c);
        // Past the bound the value only has to stay past it.
        if (value <= MAX_TURN_FRAMES) value = value * 10 + (c - '0');
        c = getc(file);
    }
    if (c != EOF) ungetc(c, file);
    text[used] = '\0';
    if (!digits) return Turn::none;
    if (negative) value = -value;
    if (value < 0 || value > MAX_TURN_FRAMES) return Turn::outOfRange;
    *frames = static_cast<int>(value);
    return Turn::valid;
}

}  // namespace

void parseSettings(FILE* file, float (&userColours)[SETTINGS_COLOURS][3]) {
    for (int i = 0; i < SETTINGS_COLOURS; i++) {
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        if (fscanf(file, "%f %f %f\n", &rgb[0], &rgb[1], &rgb[2]) != 3) {
            rgb[0] = rgb[1] = rgb[2] = 0.0f;
        }
        for (int k = 0; k < 3; k++)
            userColours[i][k] = rgb[k];
    }
    float background[3] = {0.0f, 0.0f, 0.0f};
    if (fscanf(file, "\n%f %f %f", &background[0], &background[1], &background[2]) != 3) {
        background[0] = background[1] = background[2] = 0.0f;
    }
    for (int k = 0; k < 3; k++)
        viewer.backgroundColour[k] = background[k];
    char text[32];
    int frames = 0;
    viewer.framesWord = FRAMES_UNSAID;
    switch (readTurnLength(file, text, sizeof text, &frames)) {
        case Turn::none:
            // Reading stopped before the turn length; a word here is not the frames word.
            return;
        case Turn::valid:
            viewer.turnFrames = frames;
            break;
        case Turn::outOfRange: {
            char message[PATH_CAP + 160];
            snprintf(message, sizeof message,
                     "\n<ERROR> %s turn length %s is outside 0 to %d, single shots instead - "
                     "Press any key to continue",
                     viewer.settingsPath, text, MAX_TURN_FRAMES);
            warnAndWait(message);
            viewer.turnFrames = 0;
            break;
        }
    }
    char word[16];
    if (fscanf(file, " %15s", word) != 1) return;
    if (strcmp(word, "quiet") == 0) {
        viewer.framesWord = FRAMES_QUIET;
    } else if (strcmp(word, "continuous") == 0) {
        viewer.framesWord = FRAMES_CONTINUOUS;
    } else {
        char message[PATH_CAP + 160];
        snprintf(message, sizeof message,
                 "\n<ERROR> %s frames %s is neither quiet nor continuous, the default instead - "
                 "Press any key to continue",
                 viewer.settingsPath, word);
        warnAndWait(message);
    }
}

void readSettings(float (&userColours)[SETTINGS_COLOURS][3]) {
    printf("\nLoading %s ", viewer.settingsPath);
    FILE* file = openRegularFile(viewer.settingsPath, "r");
    if (file == nullptr) {
        warnAndWait("\n<ERROR> Cannot open file - Press any key to continue");
    } else {
        parseSettings(file, userColours);
        fclose(file);
    }
    printf("\n");
    resetProgress();
}

bool formatSettings(char* out, size_t cap, const float (&userColours)[SETTINGS_COLOURS][3],
                    const float background[3], int turnFrames) {
    size_t used = 0;
    // Appends one line; once a line does not fit, the text is refused.
    auto append = [&](int written) {
        if (written < 0 || static_cast<size_t>(written) >= cap - used) return false;
        used += static_cast<size_t>(written);
        return true;
    };
    for (const float* rgb : userColours) {
        if (!append(snprintf(out + used, cap - used, "%g %g %g\n", rgb[0], rgb[1], rgb[2])))
            return false;
    }
    return append(snprintf(out + used, cap - used, "%g %g %g\n", background[0], background[1],
                           background[2])) &&
           append(snprintf(out + used, cap - used, "%d\n", turnFrames));
}
