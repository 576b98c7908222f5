// A small grid built into drawn positions, strips and caps by the real builders, seen through
// a 640 x 640 window: the scene the readout, the map aids and the pan are tested in.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/description.h"
#include "data/launch.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "tests/support/vec3.h"
#include "tests/ui/ui_fixture.h"

constexpr int WINDOW = 640;

class SceneTest : public UiTest {
   protected:
    void SetUp() override {
        UiTest::SetUp();
        memset(noDataCells, 0, sizeof noDataCells);
        memset(positions, 0, sizeof positions);
        viewer.trackballWidth = WINDOW;
        viewer.trackballHeight = WINDOW;
        viewer.frustumHalfWidth = 0.245f;
        viewer.frustumHalfHeight = 0.245f;
        viewer.zoom = -200.0f;
        setView(0.0f, 0.0f);
    }

    // A grid with relief in every direction; the positions built by the vertex builder and
    // the strips and caps the drawer sends are what the picture shows. With centres the
    // bounds are the cells' edges, as a description with exact bounds gives them.
    // With a sea, points below 300 m lie on the sea floor the loader lowers them to, far below
    // the lowest height read.
    void setScene(int cols, int rows, int sphere, int west, int east, int north, int south,
                  bool centres = false, bool sea = false) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
        viewer.sphereFlag = sphere;
        if (centres) {
            setCellArea(west, east, north, south);
        } else {
            setArea(west, east, north, south);
        }
        viewer.wholeGlobe = sphere == 1 && east - west == 360 && north - south == 180;
        viewer.heightMin = 100.0f;
        viewer.heightMax = 1000.0f;
        viewer.verticalScale = sphere == 1 ? 3.0f : 8.0f;
        viewer.seaLevel = sea ? -2400 : NO_SEA;
        for (int c = 0; c < cols; c++) {
            for (int r = 0; r < rows; r++) {
                const int h = (c * 37 + r * r * 11 + c * r * 5) % 1001;
                cells[cellIndex(c, r)].height = static_cast<int16_t>(sea && h < 200 ? -3000 : h);
                sourceHeights[cellIndex(c, r)] = static_cast<int16_t>(h + 100);
            }
        }
        buildScene();
    }

    // The same grid with no relief: every point on the sphere's radius or the patch's plane.
    void flatten() {
        viewer.verticalScale = 0.0f;
        buildScene();
    }

    void buildScene() {
        fflush(stdout);
        buildVertexPositions(1.0f);
        viewer.builtStep = 0;
        buildStripIndices(1);
        buildPoleCaps();
    }

    // Turns the body as a view jump does: Rx(-lat) x Ry(-lng).
    void setView(float lng, float lat) {
        float ry[16];
        float rx[16];
        rotationMatrix(-lng, 0.0f, 1.0f, 0.0f, ry);
        rotationMatrix(-lat, 1.0f, 0.0f, 0.0f, rx);
        multiplyMatrices(rx, ry, viewer.objectTrackball.matrix);
    }

    // The window pixel a body point is drawn at: model-view, camera distance, frustum.
    bool project(const Vec3& p, int* x, int* y) {
        const float* m = viewer.objectTrackball.matrix;
        const double ex = m[0] * p.x + m[4] * p.y + m[8] * p.z;
        const double ey = m[1] * p.x + m[5] * p.y + m[9] * p.z;
        const double ez = m[2] * p.x + m[6] * p.y + m[10] * p.z + viewer.zoom;
        if (ez >= -1.0) return false;
        const double nx = ex / -ez / viewer.frustumHalfWidth;
        const double ny = ey / -ez / viewer.frustumHalfHeight;
        *x = static_cast<int>(std::floor((nx + 1.0) / 2.0 * WINDOW));
        *y = static_cast<int>(std::floor((1.0 - ny) / 2.0 * WINDOW));
        return *x >= 0 && *x < WINDOW && *y >= 0 && *y < WINDOW;
    }
};
