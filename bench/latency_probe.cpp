// latency_probe.cpp -- what the user of the walk-through waits for, seen from outside: it
// starts the program on $DISPLAY and reads the screen back (XShm) while it sends key presses
// and mouse motion through XTest.
//
//   latency-probe [--starts N] [--presses N] [--hold SECONDS] [--idle SECONDS] [--server-pid PID]
//                 PROGRAM [ARGUMENT]...
//
// The screen is read in its middle band, where the room is.
//
//   start      exec to the first textured frame on the screen (N runs, each ended by SIGTERM)
//   key        W or S pressed on a still picture to the picture changing (N presses)
//   mouse      a motion of 30 counts on a still picture to the picture changing (N moves)
//   hold       W and S held in turn: the intervals between pictures on the screen for 3 s,
//              then, without reading the screen, the CPU time of the program and of the X
//              server (/proc/PID/stat) over SECONDS, and the program's frame rate from its
//              --stats lines
//   idle       nothing held, once the picture is still: the CPU time of the program and of the
//              X server over SECONDS, without reading the screen, and the program's frame rate
//
// Medians and 90th percentiles are printed; the program is given --stats. Meant for a
// display of its own (Xvfb) with no window manager, where the program covers the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/program_start.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Nearest-rank percentile of `values` (0 < p <= 100); NaN for none.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0 / 0.0;
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

class ScreenReader {
 public:
  explicit ScreenReader(Display* display) : display_(display) {
    const int screen = DefaultScreen(display);
    root_ = RootWindow(display, screen);
    // The middle band of the screen: half its width, a quarter of its height. Reading less
    // keeps the X server, which also shows the program's frames, from being kept busy.
    const int screen_w = DisplayWidth(display, screen), screen_h = DisplayHeight(display, screen);
    x_ = screen_w / 4;
    y_ = screen_h * 3 / 8;
    width_ = screen_w / 2;
    height_ = screen_h / 4;
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                             ZPixmap, nullptr, &shm_, width_, height_);
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height_,
                        IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display, &shm_);
    XSync(display, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
  }
  ~ScreenReader() {
    XShmDetach(display_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  }
  // A sample of the band: every other pixel of every other row, as 32-bit values.
  std::vector<std::uint32_t> Grab() {
    XShmGetImage(display_, root_, image_, x_, y_, AllPlanes);
    std::vector<std::uint32_t> sample;
    sample.reserve(static_cast<std::size_t>(width_ / 2 + 1) * (height_ / 2 + 1));
    for (int y = 0; y < height_; y += 2)
      for (int x = 0; x < width_; x += 2)
        sample.push_back(static_cast<std::uint32_t>(XGetPixel(image_, x, y)));
    return sample;
  }

 private:
  Display* display_;
  Window root_;
  int x_, y_, width_, height_;
  XImage* image_;
  XShmSegmentInfo shm_{};
};

std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

// utime + stime of a process in seconds, all its threads.
double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
    if (index == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Program {
  pid_t pid = 0;
  int out = -1;  // its stdout, non-blocking
  std::string pending;
  std::vector<double> fps;  // from its --stats lines, while counting

  void Start(char** argv) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::exit(1);
    pid = fork();
    if (pid == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      execv(argv[0], argv);
      std::perror("exec");
      _exit(127);
    }
    close(pipe_fds[1]);
    out = pipe_fds[0];
    fcntl(out, F_SETFL, O_NONBLOCK);
  }
  // Reads what it printed; `counting`: frame-rate lines are kept.
  void Read(bool counting) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(out, buffer, sizeof buffer)) > 0)
      pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      double rate = 0;
      if (counting && std::sscanf(line.c_str(), "%lf fps", &rate) == 1) fps.push_back(rate);
    }
  }
  void Stop() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    pid = 0;
  }
};

// Polls until `done` says yes or `limit` passes; false on time-out.
template <typename Done>
bool PollUntil(Clock::duration limit, Done done) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Until the screen stays the same for 100 ms.
bool WaitForStill(ScreenReader& screen) {
  auto last = screen.Grab();
  auto since = Clock::now();
  return PollUntil(std::chrono::seconds(3), [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto now = screen.Grab();
    if (Differing(now, last) != 0) {
      last = std::move(now);
      since = Clock::now();
    }
    return Clock::now() - since >= std::chrono::milliseconds(100);
  });
}

void Report(const char* what, const std::vector<double>& values, const std::string& note) {
  std::printf("%-30s median %6.1f ms, p90 %6.1f ms (%zu%s)\n", what, Percentile(values, 50),
              Percentile(values, 90), values.size(), note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "latency-probe");
  int starts = 20, presses = 20, hold_seconds = 10, idle_seconds = 10;
  pid_t server = 0;
  const platform::CommandLine line{
      "latency-probe",
      "[OPTION]... PROGRAM [ARGUMENT]...",
      {
          {"starts", "N",
           "start the program N times, 0 to 1000 (default " + std::to_string(starts) + ")",
           platform::WholeNumber(starts, 0, 1000)},
          {"presses", "N",
           "press a key and move the mouse N times each, 0 to 1000\n(default " +
               std::to_string(presses) + ")",
           platform::WholeNumber(presses, 0, 1000)},
          {"hold", "SECONDS",
           "the CPU time with keys held over SECONDS, 0 to 3600\n(default " +
               std::to_string(hold_seconds) + ")",
           platform::WholeNumber(hold_seconds, 0, 3600)},
          {"idle", "SECONDS",
           "the CPU time of a still picture over SECONDS, 0 to 3600\n(default " +
               std::to_string(idle_seconds) + ")",
           platform::WholeNumber(idle_seconds, 0, 3600)},
          {"server-pid", "PID", "the X server's process, whose CPU time is counted too",
           [&server](const std::string& value, std::string& why) {
             long pid = 0;
             if (!platform::ReadWhole(value, 1, std::numeric_limits<pid_t>::max(), pid, why))
               return false;
             server = static_cast<pid_t>(pid);
             return true;
           }},
      },
      "PROGRAM is started with its ARGUMENTs and --stats on $DISPLAY.\n"
      "Exit status: 0 done, 1 no display with XTest and XShm, 2 a command line refused.\n",
      true,
  };
  std::vector<std::string> program_line;
  if (const std::optional<int> end = platform::ReadArguments(line, argc, argv, &program_line))
    return *end;
  if (program_line.empty()) return platform::Refuse(line, "wants a program to start");
  std::vector<char*> command;
  for (std::string& argument : program_line) command.push_back(argument.data());
  command.push_back(const_cast<char*>("--stats"));
  command.push_back(nullptr);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Display* display = XOpenDisplay(nullptr);
  int event_base, error_base, major, minor;
  if (display == nullptr ||
      !XTestQueryExtension(display, &event_base, &error_base, &major, &minor) ||
      !XShmQueryExtension(display)) {
    std::fprintf(stderr, "latency-probe: need an X display with XTest and XShm\n");
    return 1;
  }
  ScreenReader screen(display);
  const auto background = screen.Grab();
  // The room covers most of the screen; the window's first, blank picture does not count.
  const auto textured = [&](const std::vector<std::uint32_t>& shot) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < shot.size(); ++i)
      count += (shot[i] & 0xFFFFFF) != 0 && shot[i] != background[i];
    return count * 2 > shot.size();
  };

  Program program;
  std::vector<double> start_ms;
  for (int run = 0; run <= starts; ++run) {
    const auto began = Clock::now();
    program.Start(command.data());
    if (!PollUntil(std::chrono::seconds(10), [&] { return textured(screen.Grab()); })) {
      std::fprintf(stderr, "latency-probe: no textured picture within 10 s\n");
      program.Stop();
      return 1;
    }
    if (run == starts) break;  // this one stays for the input
    start_ms.push_back(Ms(Clock::now() - began));
    program.Stop();
    PollUntil(std::chrono::seconds(5), [&] { return Differing(screen.Grab(), background) == 0; });
  }
  if (starts > 0) Report("start to first textured frame:", start_ms, " runs");

  // A change of more than this many sampled pixels is a new picture.
  constexpr std::size_t kChanged = 50;
  const KeyCode keys[2] = {XKeysymToKeycode(display, XK_w), XKeysymToKeycode(display, XK_s)};
  std::vector<double> key_ms, mouse_ms;
  int lost[2] = {0, 0};
  // The first motion after the capture is taken for the pointer's jump and dropped.
  XTestFakeRelativeMotionEvent(display, 5, 0, 0);
  XFlush(display);
  for (int kind = 0; kind < 2; ++kind) {
    for (int i = 0; i < presses; ++i) {
      WaitForStill(screen);
      const auto before = screen.Grab();
      const auto sent = Clock::now();
      if (kind == 0)
        XTestFakeKeyEvent(display, keys[i % 2], True, 0);
      else
        XTestFakeRelativeMotionEvent(display, i % 2 ? -30 : 30, 0, 0);
      XFlush(display);
      const bool seen = PollUntil(std::chrono::milliseconds(500),
                                  [&] { return Differing(screen.Grab(), before) > kChanged; });
      const double latency = Ms(Clock::now() - sent);
      if (kind == 0) {
        XTestFakeKeyEvent(display, keys[i % 2], False, 0);
        XFlush(display);
      }
      if (!seen)
        ++lost[kind];
      else
        (kind == 0 ? key_ms : mouse_ms).push_back(latency);
      program.Read(false);
    }
  }
  if (presses > 0) {
    Report("key to picture:", key_ms, " presses, " + std::to_string(lost[0]) + " unseen in 500 ms");
    Report("mouse to picture:", mouse_ms,
           " moves, " + std::to_string(lost[1]) + " unseen in 500 ms");
  }

  // The CPU time of the program and of the X server a second of wall time over `seconds`,
  // without reading the screen; `step` runs every 20 ms. The program's --stats lines in that
  // time give its frame rate.
  struct Cpu {
    double program = 0, server = 0;
  };
  const auto measure_cpu = [&](int seconds, auto&& step) {
    program.Read(false);
    program.fps.clear();
    const double program_before = CpuSeconds(program.pid);
    const double server_before = server ? CpuSeconds(server) : 0;
    const auto began = Clock::now();
    const auto end = began + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      program.Read(true);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    return Cpu{(CpuSeconds(program.pid) - program_before) / wall,
               server ? (CpuSeconds(server) - server_before) / wall : 0};
  };
  const auto report_cpu = [&](const char* what, const Cpu& cpu) {
    std::printf(
        "%-30s program %.3f + X server %.3f = %.3f of a core at %.0f fps (median of %zu s)\n", what,
        cpu.program, cpu.server, cpu.program + cpu.server, Percentile(program.fps, 50),
        program.fps.size());
  };

  if (hold_seconds > 0) {
    // W and S in turn, half a second each, so that the walk stays inside the room.
    int held = 0;
    auto switched = Clock::now();
    XTestFakeKeyEvent(display, keys[held], True, 0);
    XFlush(display);
    const auto alternate = [&] {
      if (Clock::now() - switched < std::chrono::milliseconds(500)) return;
      XTestFakeKeyEvent(display, keys[held], False, 0);
      held ^= 1;
      XTestFakeKeyEvent(display, keys[held], True, 0);
      XFlush(display);
      switched = Clock::now();
    };
    std::vector<double> intervals;
    auto last = screen.Grab();
    auto last_change = Clock::now();
    bool first_change = true;
    const auto watch_end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < watch_end) {
      alternate();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      auto now = screen.Grab();
      if (Differing(now, last) > 0) {
        const auto at = Clock::now();
        if (!first_change) intervals.push_back(Ms(at - last_change));
        first_change = false;
        last_change = at;
        last = std::move(now);
      }
    }
    const Cpu cpu = measure_cpu(hold_seconds, alternate);
    XTestFakeKeyEvent(display, keys[held], False, 0);
    XFlush(display);
    std::printf("%-30s median %6.1f ms, p99 %6.1f ms, max %6.1f ms (%zu pictures in 3 s)\n",
                "picture interval, key held:", Percentile(intervals, 50), Percentile(intervals, 99),
                Percentile(intervals, 100), intervals.size());
    report_cpu("CPU, key held:", cpu);
  }
  if (idle_seconds > 0) {
    // Nothing held: what a still picture costs.
    WaitForStill(screen);
    report_cpu("CPU, idle:", measure_cpu(idle_seconds, [] {}));
  }
  program.Stop();
  return 0;
}
