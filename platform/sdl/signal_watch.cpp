#include "platform/sdl/signal_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform::sdl::signal_watch {
namespace {

std::atomic<int> pending{0};
std::atomic<bool> box_open{false};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

// The parent of a process, from /proc/PID/stat ("pid (name) state ppid ..."); the name may
// hold spaces and parentheses, so the fields are read after its last ')'.
pid_t ParentOf(const char* pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char stat[512];
  const ssize_t size = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (size <= 0) return -1;
  stat[size] = '\0';
  const char* fields = std::strrchr(stat, ')');
  char state;
  int parent;
  if (fields == nullptr || std::sscanf(fields + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

// The program's only child is the process that SDL forks to show a message box. It inherits
// the blocked signals, so only SIGKILL ends it.
void KillChildren() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (ParentOf(entry->d_name) == self)
      kill(static_cast<pid_t>(std::atoi(entry->d_name)), SIGKILL);
  }
  closedir(proc);
}

void Watch(sigset_t set) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (pending.exchange(signal) != 0) {
      // A second signal: the user insists, whatever the program is doing.
      KillChildren();
      _exit(StatusFor(signal));
    }
    // The box's process may not have been forked yet when the signal comes.
    while (box_open.load()) {
      KillChildren();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

pid_t program = 0;

// In the box's process, right after SDL forks it: it must not outlive the program, or a box
// of a program that was killed or crashed would stay on the screen with no one to answer it;
// and Ctrl+C at a terminal, which signals the whole process group, should end it too.
void InForkedChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(1);  // the program ended before the line above ran
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void Start() {
  program = getpid();
  pthread_atfork(nullptr, nullptr, InForkedChild);
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Watch, set).detach();
}

int Pending() {
  return pending.load();
}

void SetBoxOpen(bool open) {
  box_open.store(open);
}

}  // namespace platform::sdl::signal_watch
