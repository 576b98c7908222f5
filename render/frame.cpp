#include "render/frame.h"

#include <GL/freeglut.h>

void displayFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glutPostRedisplay();
}

void onReshape(int width, int height) {
    glViewport(0, 0, width, height);
}
