// Shared set-up for the interaction tests: a fresh program state for a small loaded grid and
// a scratch folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/loader.h"

class UiTest : public ::testing::Test {
   protected:
    // A derived fixture calls this before setting its own values, because the reset would wipe
    // them.
    void SetUp() override {
        resetProgramState();
        viewer.bodyName = "Mars";
        applyBodyPreset();
        viewer.gridCols = 8;
        viewer.gridRows = 8;
        viewer.lightPosition[2] = 100.0f;
        memset(cells, 0, sizeof cells);
        memset(colours, 0, sizeof colours);
        memset(sourceHeights, 0, sizeof sourceHeights);
        char pattern[] = "/tmp/ulvaro-ui-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }

    void TearDown() override {
        // Closed before its folder is removed, and set to null so that it is not closed twice.
        if (viewer.listFile != nullptr) fclose(viewer.listFile);
        viewer.listFile = nullptr;
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // A file that cannot be opened gives an empty string, just as an empty file does.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Opening follows links, so a dangling link counts as missing.
    static bool exists(const std::string& path) { return std::ifstream(path).good(); }

    std::string dir;
};
