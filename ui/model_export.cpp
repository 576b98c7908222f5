/*
 * Turns the loaded terrain into a model file and reports the outcome on the console. Both entry
 * points run the same steps: build a TerrainModel, write it through writeModelFile, free it, then
 * print a success or an error. A key press writes the solid first, which settles the folder and
 * number, and then hands the matching second name to exportModel. Failures travel as errno from
 * the writers up to reportFailure.
 */
#include "ui/model_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/version.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/glb.h"
#include "data/stl.h"
#include "mesh/model.h"

namespace {

// Millimetres per model unit for an STL of the model; 1 keeps metres.
double stlScale(const TerrainModel& model) {
    // With a size of 150 mm and a longest side of 3000 m, the scale is 150 / 3000 = 0.05 mm per
    // metre.
    if (viewer.modelSizeMm <= 0.0) return 1.0;
    double longest = 0.0;
    for (int axis = 0; axis < 3; axis++)
        longest = std::max(longest, static_cast<double>(model.highest[axis] - model.lowest[axis]));
    // A model without extent keeps scale 1 instead of dividing by zero.
    return longest > 0.0 ? viewer.modelSizeMm / longest : 1.0;
}

bool writeModelFile(const char* path, ModelFile format, const TerrainModel& model) {
    const ModelMesh mesh = modelMesh(model);
    // Only the STL is scaled; the GLB gets the mesh as built, with the area, radius and
    // exaggeration alongside.
    if (format == ModelFile::stl) {
        const double scale = stlScale(model);
        char header[TEXT_CAP + 64];
        snprintf(header, sizeof header, "Ulvaro %s model of %s, %s east, north, up", ULVARO_VERSION,
                 viewer.datasetName, scale == 1.0 ? "metres" : "millimetres");
        return writeStl(path, mesh, scale, header);
    }
    char generator[64];
    snprintf(generator, sizeof generator, "Ulvaro %s", ULVARO_VERSION);
    const GlbAsset asset = {generator,          viewer.exactWest,  viewer.exactEast,
                            viewer.exactNorth,  viewer.exactSouth, viewer.bodyRadiusKm,
                            viewer.exaggeration};
    return writeGlb(path, mesh, asset);
}

// Builds the model for format, or says why it cannot write what.
bool buildModelFor(ModelFile format, const char* what, TerrainModel* model) {
    // A null result means success; otherwise the text completes the sentence "the terrain ..."
    // printed below.
    const char* problem =
        buildTerrainModel(format == ModelFile::stl ? ModelKind::solid : ModelKind::surface, model);
    if (problem == nullptr) return true;
    // Pushes out buffered output first, so that the error follows it on a shared console.
    fflush(stdout);
    fprintf(stderr, "\n<ERROR> Cannot write %s - the terrain %s\n", what, problem);
    return false;
}

void reportWritten(const char* path) {
    printf("Model written to %s\n", path);
    fflush(stdout);
}

void reportFailure(const char* path, int error) {
    fflush(stdout);
    fprintf(stderr, "\n<ERROR> Cannot write model %s - %s\n", path, strerror(error));
}

}  // namespace

bool exportModel(const char* path, ModelFile format) {
    TerrainModel model;
    char what[PATH_CAP + 8];
    snprintf(what, sizeof what, "model %s", path);
    if (!buildModelFor(format, what, &model)) return false;
    const bool written = writeModelFile(path, format, model);
    // Copied before the model is freed, since later library calls may overwrite errno.
    const int error = errno;
    freeTerrainModel(&model);
    if (!written) {
        reportFailure(path, error);
        return false;
    }
    reportWritten(path);
    return true;
}

void saveModels() {
    static const char* const extensions[] = {".stl", ".glb"};
    TerrainModel solid;
    // Built once, before the loop, so both folders are tried with the same solid.
    if (!buildModelFor(ModelFile::stl, "the models", &solid)) return;
    // In file mode the screenshots folder is made by the first file written into it.
    if (viewer.makeShotFolder) mkdir(viewer.screenshotDir, 0755);
    char stem[PATH_CAP];
    char path[PATH_CAP + 8];
    char failed[sizeof path] = "";
    int error = 0;
    int number = 0;
    bool written = false;
    for (const char* folder : {viewer.screenshotDir, viewer.exeDir}) {
        snprintf(stem, sizeof stem, "%sUlvaroModel", folder);
        // A link planted at either name is replaced by the new file, never written through.
        const bool named = nextFreeNumber(folder, "UlvaroModel", extensions, 2, viewer.modelNumber,
                                          LAST_MODEL_NUMBER, stem, sizeof stem, &number);
        snprintf(path, sizeof path, "%s%s", stem, extensions[0]);
        written = named && writeModelFile(path, ModelFile::stl, solid);
        if (written) break;
        // Keeps the first failure, so when both folders fail the message names the screenshots
        // folder's error rather than the fallback's.
        if (error == 0) {
            error = errno;
            snprintf(failed, sizeof failed, "%s", path);
        }
    }
    freeTerrainModel(&solid);
    if (!written) {
        reportFailure(failed, error);
        return;
    }
    // Advanced only once the STL exists, so a failed attempt uses up no number.
    viewer.modelNumber = number;
    reportWritten(path);
    snprintf(path, sizeof path, "%s%s", stem, extensions[1]);
    // The result is not needed: exportModel reports its own failure, and the STL and its number
    // stand either way.
    exportModel(path, ModelFile::glb);
}
