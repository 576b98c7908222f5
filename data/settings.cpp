#include "data/settings.h"

#include <GL/gl.h>

#include "app/console.h"
#include "app/viewer_state.h"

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
    int frames = 0;
    if (fscanf(file, "\n%d", &frames) == 1) viewer.turnFrames = frames;
}

void readSettings(float (&userColours)[SETTINGS_COLOURS][3]) {
    printf("\nLoading %s ", viewer.settingsPath);
    FILE* file = fopen(viewer.settingsPath, "r");
    if (file == nullptr) {
        warnAndWait("\n<ERROR> Cannot open file - Press any key to continue");
    } else {
        parseSettings(file, userColours);
        fclose(file);
        glClearColor(viewer.backgroundColour[0], viewer.backgroundColour[1],
                     viewer.backgroundColour[2], 0.0f);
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
