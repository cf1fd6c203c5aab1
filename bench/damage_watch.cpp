// Watches the screen through the X DAMAGE extension.
//   damage_watch <window id> <seconds>
// prints, for each calendar second, how long after the second began the window first changed.
// Each change is timed twice: by the X server's own timestamp on the damage event (milliseconds
// of its monotonic clock, turned into calendar time here) and by the moment this program reads
// the event. The last line sums both up: count, median and worst, in milliseconds.
//   damage_watch --start <milliseconds> <program> [arguments...]
// starts the program and prints every change of the whole screen in its first milliseconds, in
// milliseconds from the moment it was started (server timestamps), then a line with the first
// change, the first that covers the whole screen and the last. The program is then ended with
// SIGTERM.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int64_t ms_per_second = 1000;

int64_t clock_ms(clockid_t clock) {
  timespec t = {};
  clock_gettime(clock, &t);
  return int64_t{t.tv_sec} * ms_per_second + t.tv_nsec / 1'000'000;
}

// The server's 32-bit millisecond timestamp as calendar time, by way of our monotonic clock.
int64_t server_to_calendar_ms(Time stamp) {
  const int64_t mono = clock_ms(CLOCK_MONOTONIC);
  const int64_t calendar = clock_ms(CLOCK_REALTIME);
  const auto behind =
      static_cast<uint32_t>(static_cast<uint32_t>(mono) - static_cast<uint32_t>(stamp));
  return calendar - behind;
}

struct summary {
  size_t count;
  int64_t median, worst;
};

summary summarise(std::vector<int64_t> v) {
  if (v.empty()) return {0, -1, -1};
  std::sort(v.begin(), v.end());
  return {v.size(), v[v.size() / 2], v.back()};
}

Display* open_with_damage(int& event_base) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "damage_watch: cannot open the display\n");
    std::exit(1);
  }
  int error_base = 0;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "damage_watch: the X server has no DAMAGE extension\n");
    std::exit(1);
  }
  return display;
}

// Hands each damage event to on_damage until the clock reaches end_ms.
template <typename on_damage_event>
void each_damage(Display* display, int event_base, clockid_t clock, int64_t end_ms,
                 on_damage_event on_damage) {
  pollfd connection = {ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    const int64_t now = clock_ms(clock);
    if (now >= end_ms) return;
    if (XPending(display) == 0) {
      poll(&connection, 1, static_cast<int>(end_ms - now));
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == event_base + XDamageNotify) {
      on_damage(reinterpret_cast<const XDamageNotifyEvent&>(event));
    }
  }
}

// The root window's damage takes in every window drawn on the screen.
int watch_start(int64_t watch_ms, char** command) {
  int event_base = 0;
  Display* display = open_with_damage(event_base);
  const Window root = DefaultRootWindow(display);
  XWindowAttributes screen = {};
  XGetWindowAttributes(display, root, &screen);
  XDamageCreate(display, root, XDamageReportRawRectangles);
  // A new damage object first reports all of its drawable: that is not the program's.
  XSync(display, False);
  while (XPending(display) != 0) {
    XEvent event;
    XNextEvent(display, &event);
  }

  const int64_t started_mono = clock_ms(CLOCK_MONOTONIC);
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  const int64_t end_mono = started_mono + watch_ms;
  int64_t first = -1, whole = -1, last = -1;
  each_damage(display, event_base, CLOCK_MONOTONIC, end_mono, [&](const XDamageNotifyEvent& d) {
    const auto after = static_cast<int64_t>(static_cast<uint32_t>(
        static_cast<uint32_t>(d.timestamp) - static_cast<uint32_t>(started_mono)));
    const XRectangle& r = d.area;
    std::printf("%5lld ms: %dx%d at %d,%d\n", static_cast<long long>(after), r.width, r.height, r.x,
                r.y);
    if (first < 0) first = after;
    if (whole < 0 && r.width == screen.width && r.height == screen.height) whole = after;
    last = after;
  });
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::printf("start-up: first change %lld ms, whole screen %lld ms, last change %lld ms\n",
              static_cast<long long>(first), static_cast<long long>(whole),
              static_cast<long long>(last));
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--start") == 0) {
    return watch_start(std::stoll(argv[2]), argv + 3);
  }
  if (argc != 3) {
    std::fprintf(
        stderr,
        "usage: damage_watch <window id> <seconds> | --start <milliseconds> <program>...\n");
    return 64;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int64_t seconds = std::stoll(argv[2]);
  int event_base = 0;
  Display* display = open_with_damage(event_base);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XFlush(display);

  const int64_t end_ms = clock_ms(CLOCK_REALTIME) + seconds * ms_per_second;
  int64_t last_second_seen = clock_ms(CLOCK_REALTIME) / ms_per_second;
  std::vector<int64_t> by_server, by_reader;
  each_damage(display, event_base, CLOCK_REALTIME, end_ms, [&](const XDamageNotifyEvent& d) {
    const int64_t read_ms = clock_ms(CLOCK_REALTIME);
    const int64_t server_ms = server_to_calendar_ms(d.timestamp);
    const int64_t second = server_ms / ms_per_second;
    if (second <= last_second_seen) return;  // only the first change of each second
    last_second_seen = second;
    by_server.push_back(server_ms - second * ms_per_second);
    by_reader.push_back(read_ms - second * ms_per_second);
    std::printf("second %lld: changed %lld ms after it began (server), read %lld ms after\n",
                static_cast<long long>(second), static_cast<long long>(by_server.back()),
                static_cast<long long>(by_reader.back()));
  });
  const summary s = summarise(by_server), r = summarise(by_reader);
  std::printf(
      "latency: %zu seconds; server timestamps median %lld ms, worst %lld ms; "
      "read by the watcher median %lld ms, worst %lld ms\n",
      s.count, static_cast<long long>(s.median), static_cast<long long>(s.worst),
      static_cast<long long>(r.median), static_cast<long long>(r.worst));
  XCloseDisplay(display);
}
