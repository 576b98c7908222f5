// Times a program's first picture from the moment it is started: forks, execs it and polls the
// centre pixel of the window it maps, every millisecond, until the pixel changes from what the
// window showed when it was mapped. Each round times the bare GLUT window and then the viewer,
// so that both see the same load on the machine; with REST_SECONDS above 0 each viewer run also
// measures the processor time it uses, all threads, once it has had SETTLE seconds to finish
// its first frames (fields 14 and 15 of /proc/PID/stat).
//
//   first_picture ROUNDS REST_SECONDS BARE -- VIEWER [ARGS...]
//
// Prints each round and then the medians and the viewer / bare ratio. Needs DISPLAY; the
// viewer runs in the current folder with the current environment.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// How long a viewer may take to show anything, and to settle before its rest is measured.
constexpr double GIVE_UP_MS = 20000.0;
constexpr unsigned SETTLE_SECONDS = 3;

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return 0.0;
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// A window that goes away between two polls is not an error of the benchmark.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

pid_t startProgram(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

void stopProgram(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Processor seconds a process has used so far, all its threads.
double cpuSeconds(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) return -1.0;
    char text[4096];
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = '\0';
    // The command name in brackets may hold spaces; the fields count from after it.
    const char* p = strrchr(text, ')');
    if (p == nullptr) return -1.0;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) !=
        2) {
        return -1.0;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool centrePixel(Display* display, Window window, unsigned long* pixel) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    *pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return true;
}

struct Run {
    double mappedMs;   // exec to the window's map
    double pictureMs;  // exec to the first change of the centre pixel
    double restCpu;    // processor seconds per 10 s at rest; -1 when not measured
};

// Starts argv and waits for its first picture; false when none comes.
bool timeRun(Display* display, char** argv, unsigned restSeconds, Run* run) {
    const Window root = DefaultRootWindow(display);
    XSync(display, True);
    const double start = nowMs();
    const pid_t pid = startProgram(argv);
    Window window = 0;
    bool ok = false;
    run->restCpu = -1.0;
    while (nowMs() - start < GIVE_UP_MS) {
        while (window == 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root) {
                window = event.xmap.window;
                run->mappedMs = nowMs() - start;
            }
        }
        if (window != 0) break;
        usleep(250);
    }
    unsigned long shown = 0;
    if (window != 0 && centrePixel(display, window, &shown)) {
        while (nowMs() - start < GIVE_UP_MS) {
            unsigned long pixel = shown;
            if (centrePixel(display, window, &pixel) && pixel != shown) {
                run->pictureMs = nowMs() - start;
                ok = true;
                break;
            }
            usleep(1000);
        }
    }
    if (ok && restSeconds > 0) {
        sleep(SETTLE_SECONDS);
        const double before = cpuSeconds(pid);
        sleep(restSeconds);
        const double after = cpuSeconds(pid);
        if (before >= 0.0 && after >= 0.0) run->restCpu = (after - before) * 10.0 / restSeconds;
    }
    stopProgram(pid);
    // The next run's window must not be taken for this one's.
    XSync(display, True);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[4], "--") != 0) {
        fprintf(stderr, "usage: first_picture ROUNDS REST_SECONDS BARE -- VIEWER [ARGS...]\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    const int rest = atoi(argv[2]);
    if (rounds < 1 || rest < 0) {
        fprintf(stderr, "ROUNDS must be at least 1 and REST_SECONDS at least 0\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    char* bare[] = {argv[3], nullptr};
    char** viewer = argv + 5;

    std::vector<double> bareMs;
    std::vector<double> viewerMs;
    std::vector<double> mappedMs;
    std::vector<double> ratios;
    std::vector<double> restCpu;
    printf("%-6s %10s %14s %16s %8s %16s\n", "round", "bare ms", "viewer map ms", "viewer first ms",
           "ratio", "CPU-s per 10 s");
    // Round 0 fills the caches and is not counted.
    for (int r = 0; r <= rounds; r++) {
        Run b;
        Run v;
        if (!timeRun(display, bare, 0, &b)) {
            fprintf(stderr, "the bare window showed no picture\n");
            return 1;
        }
        if (!timeRun(display, viewer, r == 0 ? 0 : static_cast<unsigned>(rest), &v)) {
            fprintf(stderr, "%s showed no picture\n", viewer[0]);
            return 1;
        }
        if (r == 0) continue;
        bareMs.push_back(b.pictureMs);
        viewerMs.push_back(v.pictureMs);
        mappedMs.push_back(v.mappedMs);
        ratios.push_back(v.pictureMs / b.pictureMs);
        char cpu[32] = "-";
        if (v.restCpu >= 0.0) {
            restCpu.push_back(v.restCpu);
            snprintf(cpu, sizeof cpu, "%.2f", v.restCpu);
        }
        printf("%-6d %10.1f %14.1f %16.1f %8.2f %16s\n", r, b.pictureMs, v.mappedMs, v.pictureMs,
               v.pictureMs / b.pictureMs, cpu);
        fflush(stdout);
    }
    printf(
        "median: bare %.1f ms, viewer mapped %.1f ms, viewer first picture %.1f ms, "
        "viewer / bare %.2f\n",
        medianOf(bareMs), medianOf(mappedMs), medianOf(viewerMs), medianOf(ratios));
    if (!restCpu.empty())
        printf("median CPU at rest: %.3f CPU-seconds per 10 s\n", medianOf(restCpu));
    XCloseDisplay(display);
    return 0;
}
