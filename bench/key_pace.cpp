// Presses a key through the X server (XTest) and watches which tinted photo
// the screen shows, with no automation in the watched program. Every grab
// samples every 8th pixel of every 8th row; a pixel belongs to the palette
// colour it is nearest to when every channel is within `tolerance`, and the
// screen shows a colour when at least `fraction` of the samples belong to it.
// Once a colour shows, it waits `lead_ms`, lets the focus follow the
// pointer and presses the key `presses` times: every `pace_ms`, or with a pace
// of 0 each press as soon as the screen changed colour after the last one
// (3 s at most). It then watches until the screen stayed the same for
// `settle_ms` since the last press and the last change (20 s at most). Prints "press MS", "shown INDEX MS" (-1: no
// colour) and "end MS", in ms since its start.
// Usage: key_pace RRGGBB,RRGGBB,... tolerance fraction lead_ms pace_ms presses settle_ms keysym
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int STEP = 8;
constexpr auto POLL = std::chrono::milliseconds(2);
constexpr double FIRST_TIMEOUT_MS = 60000;
constexpr double STEP_TIMEOUT_MS = 3000;
constexpr double WATCH_LIMIT_MS = 20000;

struct XScreen {
  Display* display;
  Window root;
  int width, height;
};

// The palette index the screen shows, or -1.
int shown_colour(const XScreen& s, const std::vector<unsigned long>& palette, int tolerance, double fraction) {
  XImage* image = XGetImage(s.display, s.root, 0, 0, s.width, s.height, AllPlanes, ZPixmap);
  if (!image) return -1;
  std::vector<long> counts(palette.size(), 0);
  long samples = 0;
  for (int y = 0; y < s.height; y += STEP) {
    for (int x = 0; x < s.width; x += STEP) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
      ++samples;
      for (size_t c = 0; c < palette.size(); ++c) {
        bool near = true;
        for (int shift = 0; shift < 24 && near; shift += 8) {
          const int d = int((pixel >> shift) & 0xff) - int((palette[c] >> shift) & 0xff);
          near = std::abs(d) <= tolerance;
        }
        if (near) {
          ++counts[c];
          break;
        }
      }
    }
  }
  XDestroyImage(image);
  for (size_t c = 0; c < palette.size(); ++c) {
    if (counts[c] >= fraction * samples) return int(c);
  }
  return -1;
}

void press(Display* display, KeyCode code) {
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
}

// Keys go to the window under the pointer, whatever the program maps or
// raises meanwhile: there is no window manager to give the focus back.
void focus_follows_pointer(Display* display) {
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: key_pace RRGGBB,... tolerance fraction lead_ms pace_ms presses settle_ms keysym\n");
    return 2;
  }
  std::vector<unsigned long> palette;
  std::stringstream list(argv[1]);
  for (std::string hex; std::getline(list, hex, ',');) palette.push_back(std::stoul(hex, nullptr, 16));
  const int tolerance = std::stoi(argv[2]);
  const double fraction = std::stod(argv[3]);
  const double lead = std::stod(argv[4]), pace = std::stod(argv[5]);
  const int presses = std::stoi(argv[6]);
  const double settle = std::stod(argv[7]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_pace: no X display\n");
    return 2;
  }
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[8]));
  const XScreen s{display, DefaultRootWindow(display), DisplayWidth(display, DefaultScreen(display)),
                 DisplayHeight(display, DefaultScreen(display))};
  const auto started = Clock::now();
  const auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };

  int current = -2;
  double changed_at = 0;
  const auto sample = [&] {
    const int now = shown_colour(s, palette, tolerance, fraction);
    if (now != current) {
      current = now;
      changed_at = ms();
      std::printf("shown %d %.1f\n", now, changed_at);
    }
  };
  while (current < 0 && ms() < FIRST_TIMEOUT_MS) {
    sample();
    std::this_thread::sleep_for(POLL);
  }
  if (current < 0) {
    std::printf("end %.1f\n", ms());
    return 1;
  }
  const double first = ms();
  while (ms() < first + lead) sample();
  focus_follows_pointer(display);
  double next_press = ms();
  for (int i = 0; i < presses; ++i) {
    if (pace > 0) {
      while (ms() < next_press) {
        sample();
        std::this_thread::sleep_for(POLL);
      }
      next_press += pace;
    }
    const int before = current;
    const double at = ms();
    press(display, code);
    std::printf("press %.1f\n", at);
    if (pace <= 0) {
      while ((current == before || current < 0) && ms() < at + STEP_TIMEOUT_MS) {
        sample();
        std::this_thread::sleep_for(POLL);
      }
    }
  }
  const double last = ms();
  while (ms() - std::max(changed_at, last) < settle && ms() < last + WATCH_LIMIT_MS) {
    sample();
    std::this_thread::sleep_for(POLL);
  }
  std::printf("end %.1f\n", ms());
  XCloseDisplay(display);
  return 0;
}
