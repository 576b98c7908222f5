#include "app/platform.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    secureStandardStreams();
    runViewer(argc, argv);
}
