// signal_watch.h -- Ctrl+C, SIGTERM and SIGHUP as a state the program polls. A thread of its
// own waits for them, so no handler runs in the middle of SDL or the X library, and a modal box
// that keeps the main thread waiting can still be ended.
#pragma once

namespace platform::sdl::signal_watch {

// Call first in main, before any thread exists: the threads made later inherit the blocked
// signals, so only the watching thread ever receives them. Also ignores SIGPIPE, so that a
// write to a closed X connection, sound server or pipe is an error the program reports
// instead of a silent death.
void Start();

// The signal that asked the program to end, or 0.
int Pending();

// While a message box is up, the main thread waits inside SDL for the box's process; a signal
// then ends that process, so the wait returns and the program can end.
void SetBoxOpen(bool open);

// The conventional status of a process ended by `signal`.
constexpr int StatusFor(int signal) {
  return 128 + signal;
}

}  // namespace platform::sdl::signal_watch
