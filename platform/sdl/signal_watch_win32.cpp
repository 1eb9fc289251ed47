// Windows: Ctrl+C, Ctrl+Break and the console's close, log-off and shut-down events come to a
// handler that the system runs on a thread of its own; they become the same pending state
// that the yield turns into the Unload event. There are no POSIX signals to block and no
// forked box process to end.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/sdl/signal_watch.h"

namespace platform::sdl::signal_watch {
namespace {

std::atomic<int> pending{0};
std::atomic<bool> box_open{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  if (pending.exchange(signal) != 0 || box_open.load()) {
    // A second request, or a message box that keeps the main thread waiting: end now.
    ExitProcess(static_cast<UINT>(StatusFor(signal)));
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Returning ends the process at once; the main loop ends it first, by the Unload path,
    // within the few seconds the system waits.
    Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

void Start() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int Pending() {
  return pending.load();
}

void SetBoxOpen(bool open) {
  box_open.store(open);
}

}  // namespace platform::sdl::signal_watch
