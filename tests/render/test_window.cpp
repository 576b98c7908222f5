/*
 * Starts a private X display, then GLUT and one window on it, once per process; the flag is set
 * last, so a failed display start is tried again.
 */
#include "test_window.h"

#include "tests/support/private_display.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

namespace {

bool opened = false;

}  // namespace

void openTestWindow() {
    if (opened) return;
    ASSERT_TRUE(startPrivateDisplay("1280x1024x24")) << "Xvfb did not start";
    int argc = 1;
    char name[] = "render_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 640);
    glutCreateWindow("render_tests");
    opened = true;
}
