// The dataset load: runs once at start-up and leaves the grid store, the strip lists, the
// colours and the pick colours ready to draw.
#pragma once

// The whole load sequence for the height file at heightPath.
void loadDataset(const char* heightPath);
