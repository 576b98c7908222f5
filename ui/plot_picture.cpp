#include "ui/plot_picture.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "colour/scales.h"
#include "render/gl_state.h"

namespace {

// Room for the panel of the longest profile: a line segment takes 15 floats, a triangle 23,
// and the polyline, the gaps and the stroke-font labels together stay well below this.
constexpr int FEEDBACK_CAP = 1 << 19;
// GL_3D_COLOR in RGBA mode: x, y, z, then red, green, blue, alpha.
constexpr int VERTEX_FLOATS = 7;
constexpr int POLYGON_CAP = 16;

constexpr float PANEL_COLOUR[4] = {0.05f, 0.05f, 0.1f, 0.75f};
constexpr float GRID_COLOUR[3] = {0.3f, 0.3f, 0.35f};
constexpr float FRAME_COLOUR[3] = {0.6f, 0.6f, 0.6f};
constexpr float EXTREME_COLOUR[3] = {1.0f, 0.85f, 0.3f};
// Stretches without data wear the terrain's NoData colour, the legend's swatch, see-through.
constexpr float GAP_ALPHA = 0.45f;
constexpr float TICK_LENGTH = 0.015f;
constexpr float MARK_HALF_WIDTH = 0.012f;
constexpr float MARK_HEIGHT = 0.025f;

float feedback[FEEDBACK_CAP];

// Blends an RGBA colour (0..1) over window pixel (x, y), counted from the bottom left.
void blendPixel(uint8_t* rgb, int width, int height, int x, int y, const float* rgba,
                float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const float a = std::clamp(rgba[3] * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    // Window rows count up from the bottom, the picture's down from the top.
    uint8_t* p = rgb + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    for (int k = 0; k < 3; k++) {
        const float value = p[k] * (1.0f - a) + std::clamp(rgba[k], 0.0f, 1.0f) * 255.0f * a;
        p[k] = static_cast<uint8_t>(std::lround(value));
    }
}

// A line a pixel wide: each pixel near it is covered by as much of it as a pixel-wide box
// through its centre holds, 1 on the line and nothing a pixel off.
void rasterizeLine(const float* a, const float* b, uint8_t* rgb, int width, int height) {
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float length2 = dx * dx + dy * dy;
    const int x0 = static_cast<int>(std::floor(std::min(a[0], b[0]) - 1.0f));
    const int x1 = static_cast<int>(std::ceil(std::max(a[0], b[0]) + 1.0f));
    const int y0 = static_cast<int>(std::floor(std::min(a[1], b[1]) - 1.0f));
    const int y1 = static_cast<int>(std::ceil(std::max(a[1], b[1]) + 1.0f));
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); y++) {
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); x++) {
            const float px = x + 0.5f - a[0];
            const float py = y + 0.5f - a[1];
            const float t =
                length2 > 0.0f ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
            const float distance = std::hypot(px - t * dx, py - t * dy);
            if (distance < 1.0f) blendPixel(rgb, width, height, x, y, a + 3, 1.0f - distance);
        }
    }
}

// A convex polygon in the first corner's colour. A pixel whose centre lies on an edge shared
// by two polygons belongs to one of them only (the edge on its top or left side), so that a
// see-through quad split in two shows no seam.
void rasterizePolygon(const float* const* corners, int n, uint8_t* rgb, int width, int height) {
    float area = 0.0f;
    float lowX = corners[0][0];
    float highX = lowX;
    float lowY = corners[0][1];
    float highY = lowY;
    for (int i = 0; i < n; i++) {
        const float* p = corners[i];
        const float* q = corners[(i + 1) % n];
        area += p[0] * q[1] - q[0] * p[1];
        lowX = std::min(lowX, p[0]);
        highX = std::max(highX, p[0]);
        lowY = std::min(lowY, p[1]);
        highY = std::max(highY, p[1]);
    }
    if (area == 0.0f) return;
    const float turn = area > 0.0f ? 1.0f : -1.0f;
    const int x0 = std::max(static_cast<int>(std::floor(lowX)), 0);
    const int x1 = std::min(static_cast<int>(std::ceil(highX)), width - 1);
    const int y0 = std::max(static_cast<int>(std::floor(lowY)), 0);
    const int y1 = std::min(static_cast<int>(std::ceil(highY)), height - 1);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            bool inside = true;
            for (int i = 0; inside && i < n; i++) {
                const float* p = corners[i];
                const float* q = corners[(i + 1) % n];
                const float ex = (q[0] - p[0]) * turn;
                const float ey = (q[1] - p[1]) * turn;
                const float side = ex * (py - p[1]) - ey * (px - p[0]);
                // On the edge: only a top edge (running left) or a left edge (running down).
                const bool topLeft = (ey == 0.0f && ex < 0.0f) || ey < 0.0f;
                inside = side > 0.0f || (side == 0.0f && topLeft);
            }
            if (inside) blendPixel(rgb, width, height, x, y, corners[0] + 3, 1.0f);
        }
    }
}

void colour(const float c[3]) {
    glColor3f(c[0], c[1], c[2]);
}

void drawGaps(const ProfilePlot& plot) {
    const Colour& c = NO_DATA_COLOUR;
    glColor4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, GAP_ALPHA);
    glBegin(GL_QUADS);
    for (int i = 0; i < plot.gapCount; i++) {
        const PlotGap& gap = plot.gaps[i];
        glVertex2f(gap.x0, PLOT_BOTTOM);
        glVertex2f(gap.x1, PLOT_BOTTOM);
        glVertex2f(gap.x1, PLOT_TOP);
        glVertex2f(gap.x0, PLOT_TOP);
    }
    glEnd();
}

void drawAxes(const ProfilePlot& plot) {
    colour(GRID_COLOUR);
    glBegin(GL_LINES);
    for (int i = 0; i < plot.heightTickCount; i++) {
        glVertex2f(PLOT_LEFT, plot.heightTicks[i]);
        glVertex2f(PLOT_RIGHT, plot.heightTicks[i]);
    }
    glEnd();
    colour(FRAME_COLOUR);
    glBegin(GL_LINE_LOOP);
    glVertex2f(PLOT_LEFT, PLOT_BOTTOM);
    glVertex2f(PLOT_RIGHT, PLOT_BOTTOM);
    glVertex2f(PLOT_RIGHT, PLOT_TOP);
    glVertex2f(PLOT_LEFT, PLOT_TOP);
    glEnd();
    glBegin(GL_LINES);
    for (int i = 0; i < plot.heightTickCount; i++) {
        glVertex2f(PLOT_LEFT - TICK_LENGTH, plot.heightTicks[i]);
        glVertex2f(PLOT_LEFT, plot.heightTicks[i]);
    }
    for (int i = 0; i < plot.distanceTickCount; i++) {
        glVertex2f(plot.distanceTicks[i], PLOT_BOTTOM - TICK_LENGTH);
        glVertex2f(plot.distanceTicks[i], PLOT_BOTTOM);
    }
    glEnd();
}

void drawCurve(const ProfilePlot& plot) {
    glColor3f(1.0f, 1.0f, 1.0f);
    bool open = false;
    for (int i = 0; i < plot.pointCount; i++) {
        const PlotPoint& point = plot.points[i];
        if (point.startsRun) {
            if (open) glEnd();
            glBegin(GL_LINE_STRIP);
            open = true;
        }
        glVertex2f(point.x, point.y);
    }
    if (open) glEnd();
}

// A small triangle pointing down at the highest point and one pointing up at the lowest.
void drawExtremes(const ProfilePlot& plot) {
    if (!plot.extremes) return;
    colour(EXTREME_COLOUR);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 2; k++) {
        const PlotPoint& p = k == 0 ? plot.highest : plot.lowest;
        const float away = k == 0 ? MARK_HEIGHT : -MARK_HEIGHT;
        glVertex2f(p.x, p.y);
        glVertex2f(p.x + MARK_HALF_WIDTH, p.y + away);
        glVertex2f(p.x - MARK_HALF_WIDTH, p.y + away);
    }
    glEnd();
}

}  // namespace

void drawPlotPanel(const ProfilePlot& plot) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(PANEL_COLOUR);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(PLOT_PANEL_WIDTH, 0.0f);
    glVertex2f(PLOT_PANEL_WIDTH, PLOT_PANEL_HEIGHT);
    glVertex2f(0.0f, PLOT_PANEL_HEIGHT);
    glEnd();
    drawGaps(plot);
    glDisable(GL_BLEND);
    drawAxes(plot);
    drawCurve(plot);
    drawExtremes(plot);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < plot.labels.textCount; i++) {
        const HudText& label = plot.labels.texts[i];
        drawStrokeText(label.x, label.y, label.text, PLOT_TEXT_SCALE);
    }
}

bool drawPlotPicture(const ProfilePlot& plot, const float background[3], uint8_t* rgb, int width,
                     int height) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glFeedbackBuffer(FEEDBACK_CAP, GL_3D_COLOR, feedback);
    glRenderMode(GL_FEEDBACK);
    // Nothing is drawn in feedback mode, so the viewport may be larger than the window.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, PLOT_PANEL_WIDTH, 0.0, PLOT_PANEL_HEIGHT, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const bool lit = beginFlatDrawing();
    drawPlotPanel(plot);
    endFlatDrawing(lit);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint count = glRenderMode(GL_RENDER);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (count < 0) return false;
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; i++) {
        for (int k = 0; k < 3; k++)
            rgb[3 * i + k] =
                static_cast<uint8_t>(std::lround(std::clamp(background[k], 0.0f, 1.0f) * 255.0f));
    }
    rasterizeFeedback(feedback, count, rgb, width, height);
    return true;
}

void rasterizeFeedback(const float* buffer, int count, uint8_t* rgb, int width, int height) {
    int i = 0;
    while (i < count) {
        const int token = static_cast<int>(buffer[i++]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            if (i + 2 * VERTEX_FLOATS > count) return;
            rasterizeLine(buffer + i, buffer + i + VERTEX_FLOATS, rgb, width, height);
            i += 2 * VERTEX_FLOATS;
        } else if (token == GL_POLYGON_TOKEN) {
            if (i >= count) return;
            const int n = static_cast<int>(buffer[i++]);
            if (n < 0 || i + n * VERTEX_FLOATS > count) return;
            if (n >= 3 && n <= POLYGON_CAP) {
                const float* corners[POLYGON_CAP];
                for (int k = 0; k < n; k++)
                    corners[k] = buffer + i + k * VERTEX_FLOATS;
                rasterizePolygon(corners, n, rgb, width, height);
            }
            i += n * VERTEX_FLOATS;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += VERTEX_FLOATS;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            return;
        }
    }
}
