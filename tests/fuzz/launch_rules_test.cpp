// The launch target's rules against the reader's real limits: every launch file that start-up
// accepts keeps them, the committed regression input among them, and each rule still catches
// the state that a reader overrunning a field, or admitting a grid the store cannot hold,
// would leave.
#include "fuzz/launch_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/grid.h"

namespace {

const std::string GLOBE = "globe\n/data/\n-4000\n0\n8000\n-32000\n2\n1404\n1404\n1\nraw\n";

std::string launchWith(const std::string& name, const std::string& folder, const std::string& ext) {
    return name + "\n" + folder + "\n1\n2\n3\n4\n5\n6\n7\n1\n" + ext + "\n";
}

class LaunchRulesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        const char* base = getenv("TMPDIR");
        folder = std::string(base != nullptr ? base : "/tmp") + "/ulvaro-rules-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
    }

    void TearDown() override {
        unlink((folder + "/Ulvaro.tmp").c_str());
        rmdir(folder.c_str());
    }

    // Start-up's reading of `text` as the launch file beside the executable, as the target
    // runs it.
    void startUpWith(const std::string& text) {
        std::ofstream(folder + "/Ulvaro.tmp") << text;
        resetProgramState();
        snprintf(viewer.exeDir, sizeof viewer.exeDir, "%s/", folder.c_str());
        readLaunchFile();
        buildPaths();
    }

    std::string folder;
};

TEST_F(LaunchRulesTest, EveryLaunchFileStartUpAcceptsKeepsTheRules) {
    std::stringstream regression;
    regression << std::ifstream(ULVARO_SOURCE_DIR "/fuzz/corpus/launch/long_data_folder").rdbuf();
    ASSERT_NE(regression.str().find("\n/" + std::string(294, 'd') + "/\n"), std::string::npos);
    // The data folder that leaves just room for the longest path built from it, Mars.cul's.
    const std::string longestFolder = "/" + std::string(PATH_CAP - 1 - 8 - 2, 'd') + "/";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"the whole globe", GLOBE},
        {"the committed 296-character data folder", regression.str()},
        {"the longest data folder", launchWith("c", longestFolder, "raw")},
        {"the longest name and extension",
         launchWith(std::string(TEXT_CAP - 1, 'n'), "/d/", std::string(TEXT_CAP - 1, 'e'))},
    };
    for (const auto& c : cases) {
        startUpWith(c.text);
        EXPECT_STREQ(brokenLaunchRule(), nullptr) << c.what;
    }
}

TEST_F(LaunchRulesTest, StatesNoAcceptedFileLeavesBreakTheirRule) {
    const struct {
        const char* what;
        void (*leave)();
        const char* rule;
    } cases[] = {
        {"a data folder filling its field",
         [] { memset(viewer.dataDir, 'd', sizeof viewer.dataDir); },
         "a launch text ends inside its buffer"},
        {"a name filling its field",
         [] { memset(viewer.datasetName, 'n', sizeof viewer.datasetName); },
         "a launch text ends inside its buffer"},
        {"an extension filling its field",
         [] { memset(viewer.heightExt, 'e', sizeof viewer.heightExt); },
         "a launch text ends inside its buffer"},
        {"a height path filling its field",
         [] { memset(viewer.heightPath, 'p', sizeof viewer.heightPath); },
         "a path ends inside its buffer"},
        {"columns past the store", [] { viewer.gridCols = MAX_GRID + 1; },
         "accepted columns fit the store"},
        {"a single row", [] { viewer.gridRows = 1; }, "accepted rows fit the store"},
        {"another body", [] { viewer.bodyName = "Earth"; }, "the body is always Mars"},
    };
    for (const auto& c : cases) {
        startUpWith(GLOBE);
        c.leave();
        EXPECT_STREQ(brokenLaunchRule(), c.rule) << c.what;
    }
}

}  // namespace
