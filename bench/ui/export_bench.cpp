// The cost of a model export of a 1404 x 1404 grid, from the loaded grid to the file on disk:
// the globe as glTF binary (the surface) and a flat patch of the same heights as binary STL
// (the closed solid), each also the other way round. Headless. Read the medians; the counters
// give the file sizes and the share of the 1.5 s an export may take. Built with Assimp at hand, the
// same models also go through Assimp's exporters, the library the writers were measured against.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/viewer_state.h"
#include "bench/mesh/synthetic_globe.h"
#include "bench/quiet_stdout.h"
#include "mesh/model.h"
#include "ui/model_export.h"

#ifdef ULVARO_BENCH_ASSIMP
#include <assimp/scene.h>
#include <assimp/Exporter.hpp>
#endif

namespace {

char globeDir[64];
char modelPath[96];

// The longest an export of a 1404 x 1404 grid may take.
constexpr double GOAL_SECONDS = 1.5;

// The grid as loaded: the globe, or the same grid as a flat patch.
void showAs(bool globe) {
    viewer.sphereFlag = globe ? 1 : 0;
    viewer.wholeGlobe = globe;
}

double fileBytes(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

// Arg 0: 1 the globe, 0 the patch.
void BM_ExportModel(benchmark::State& state, ModelFile format, const char* extension) {
    showAs(state.range(0) == 1);
    snprintf(modelPath, sizeof modelPath, "%smodel%s", globeDir, extension);
    silenceStdout();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!exportModel(modelPath, format)) state.SkipWithError("export failed");
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    restoreStdout();
    state.counters["MB"] = fileBytes(modelPath) / 1e6;
    state.counters["goal%"] = 100.0 * spent.count() / state.iterations() / GOAL_SECONDS;
    unlink(modelPath);
}

void BM_ExportStl(benchmark::State& state) {
    BM_ExportModel(state, ModelFile::stl, ".stl");
}

void BM_ExportGlb(benchmark::State& state) {
    BM_ExportModel(state, ModelFile::glb, ".glb");
}

#ifdef ULVARO_BENCH_ASSIMP
// The same model through Assimp: the scene built from it, then the library's exporter.
void assimpExport(const TerrainModel& model, const char* formatId, const char* path) {
    aiScene scene;
    scene.mRootNode = new aiNode;
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial };
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { new aiMesh };
    aiMesh* mesh = scene.mMeshes[0];
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned>(model.vertexCount);
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    if (model.normals != nullptr) mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    if (model.colours != nullptr) mesh->mColors[0] = new aiColor4D[mesh->mNumVertices];
    for (int i = 0; i < model.vertexCount; i++) {
        const float* p = model.positions + 3 * i;
        mesh->mVertices[i] = aiVector3D(p[0], p[2], -p[1]);
        if (model.normals != nullptr) {
            const float* n = model.normals + 3 * i;
            mesh->mNormals[i] = aiVector3D(n[0], n[2], -n[1]);
        }
        if (model.colours != nullptr) {
            const uint8_t* c = model.colours + 3 * i;
            mesh->mColors[0][i] = aiColor4D(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
        }
    }
    mesh->mNumFaces = static_cast<unsigned>(model.triangleCount);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (int t = 0; t < model.triangleCount; t++) {
        mesh->mFaces[t].mNumIndices = 3;
        mesh->mFaces[t].mIndices = new unsigned[3]{
            model.triangles[3 * t], model.triangles[3 * t + 1], model.triangles[3 * t + 2]};
    }
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, formatId, path) != aiReturn_SUCCESS) abort();
}

// Arg 0 as above; the build of the model is timed too, as it is for the viewer's own writers.
void BM_AssimpExport(benchmark::State& state, ModelKind kind, const char* formatId,
                     const char* extension) {
    showAs(state.range(0) == 1);
    snprintf(modelPath, sizeof modelPath, "%sassimp%s", globeDir, extension);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TerrainModel model;
        if (buildTerrainModel(kind, &model) != nullptr) state.SkipWithError("no model");
        assimpExport(model, formatId, modelPath);
        freeTerrainModel(&model);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["MB"] = fileBytes(modelPath) / 1e6;
    state.counters["goal%"] = 100.0 * spent.count() / state.iterations() / GOAL_SECONDS;
    unlink(modelPath);
}

void BM_AssimpStl(benchmark::State& state) {
    BM_AssimpExport(state, ModelKind::solid, "stlb", ".stl");
}

void BM_AssimpGlb(benchmark::State& state) {
    BM_AssimpExport(state, ModelKind::surface, "glb2", ".glb");
}
#endif

constexpr int REPETITIONS = 9;

BENCHMARK(BM_ExportGlb)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportStl)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
#ifdef ULVARO_BENCH_ASSIMP
BENCHMARK(BM_AssimpGlb)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AssimpStl)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

}  // namespace

int main(int argc, char** argv) {
    // A missing settings or cull file would wait for a key; with no console nothing waits.
    if (freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (!loadSyntheticGlobe(globeDir, sizeof globeDir)) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeSyntheticGlobe(globeDir);
    return 0;
}
