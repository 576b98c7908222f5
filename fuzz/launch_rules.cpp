/*
 * Tests `viewer` once readLaunchFile and buildPaths have filled it. Grid sides come first, then
 * texts, paths and the body, and the first failure returns. Its message states the rule that
 * should have held.
 */
#include "fuzz/launch_rules.h"

#include <cstddef>
#include <cstring>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/launch.h"

namespace {

// memchr looks at no more than size bytes, so a text without a terminator is found without reading
// past its field.
bool ends(const char* text, size_t size) {
    return memchr(text, '\0', size) != nullptr;
}

}  // namespace

const char* brokenLaunchRule() {
    if (viewer.gridCols < 2 || viewer.gridCols > MAX_GRID) return "accepted columns fit the store";
    if (viewer.gridRows < 2 || viewer.gridRows > MAX_GRID) return "accepted rows fit the store";
    // Each text against the field the reader filled, so the rule moves with the reader's limit.
    for (const LaunchText& text : launchTexts) {
        if (!ends(text.field, text.size)) return "a launch text ends inside its buffer";
    }
    const struct {
        const char* path;
        size_t size;
    } paths[] = {
        {viewer.screenshotDir, sizeof viewer.screenshotDir},
        {viewer.settingsPath, sizeof viewer.settingsPath},
        {viewer.descriptionPath, sizeof viewer.descriptionPath},
        {viewer.heightPath, sizeof viewer.heightPath},
        {viewer.texturePath, sizeof viewer.texturePath},
        {viewer.cullPath, sizeof viewer.cullPath},
    };
    for (const auto& p : paths) {
        if (!ends(p.path, p.size)) return "a path ends inside its buffer";
    }
    // Null is tested first, since strcmp must not be given it.
    if (viewer.bodyName == nullptr || strcmp(viewer.bodyName, "Mars") != 0) {
        return "the body is always Mars";
    }
    return nullptr;
}
