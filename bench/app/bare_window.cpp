// The least a GLUT program does to show a picture: the viewer's window (640 x 640 at 192, 64,
// double-buffered RGB with a depth buffer), cleared to one colour at every display. What the
// first-picture benchmark holds the viewer's start against.
#include <GL/freeglut.h>

namespace {

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 640);
    glutInitWindowPosition(192, 64);
    glutCreateWindow("bare");
    glClearColor(0.2f, 0.4f, 0.6f, 0.0f);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
