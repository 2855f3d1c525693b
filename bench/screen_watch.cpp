// Starts a command and watches the X screen, without any automation in the
// watched program: prints the milliseconds from the start to the first grab
// in which the screen differs from before the start ("changed") and to the
// first in which at least `fraction` of the screen shows the colour, each
// channel within `tolerance` ("shown"), then ends the command's process group.
// Usage: screen_watch RRGGBB tolerance fraction timeout_ms command [args...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int STEP = 8;        // sample every 8th pixel of every 8th row
constexpr auto POLL = std::chrono::milliseconds(4);

struct Grab {
  long samples = 0, matching = 0;
  unsigned long checksum = 0;
};

Grab grab(Display* display, Window root, int width, int height, unsigned long wanted, int tolerance) {
  Grab g;
  XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return g;
  for (int y = 0; y < height; y += STEP) {
    for (int x = 0; x < width; x += STEP) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
      g.checksum = g.checksum * 31 + pixel;
      ++g.samples;
      bool near = true;
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((pixel >> shift) & 0xff) - int((wanted >> shift) & 0xff);
        near = near && std::abs(d) <= tolerance;
      }
      g.matching += near;
    }
  }
  XDestroyImage(image);
  return g;
}

void end_group(pid_t child) {
  kill(-child, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: screen_watch RRGGBB tolerance fraction timeout_ms command [args...]\n");
    return 2;
  }
  const unsigned long wanted = std::stoul(argv[1], nullptr, 16);
  const int tolerance = std::stoi(argv[2]);
  const double fraction = std::stod(argv[3]);
  const auto timeout = std::chrono::milliseconds(std::stol(argv[4]));
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screen_watch: no X display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  const Grab before = grab(display, root, width, height, wanted, tolerance);

  const auto started = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  setpgid(child, child);
  const auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
  double changed = -1, shown = -1;
  while (Clock::now() - started < timeout && waitpid(child, nullptr, WNOHANG) == 0) {
    const Grab now = grab(display, root, width, height, wanted, tolerance);
    const double at = ms();
    if (changed < 0 && now.checksum != before.checksum) changed = at;
    if (now.samples && now.matching >= fraction * now.samples) {
      shown = at;
      break;
    }
    std::this_thread::sleep_for(POLL);
  }
  end_group(child);
  XCloseDisplay(display);
  std::printf("changed %.0f shown %.0f\n", changed, shown);
  return shown < 0 ? 1 : 0;
}
