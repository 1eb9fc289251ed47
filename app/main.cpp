// main.cpp -- builds the SDL platform with the software device and raises Form1's Load event.
#include <iostream>

#include "app/form1.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/signal_watch.h"

int main() {
  // Before anything else starts a thread.
  platform::sdl::signal_watch::Start();
  platform::sdl::SdlSystem system;
  std::string error;
  if (!system.Open(error)) {
    std::cerr << "walkthrough: " << error
              << "; without one, scripts/run writes pictures of a walk\n";
    return 2;
  }
  app::Form1 form(system);
  try {
    try {
      system.Run(form);
    } catch (const platform::Error& failure) {
      // A set-up step that failed outright: say what and why, on the screen and the terminal.
      system.MsgBox(std::string("walkthrough: start-up failed: ") + failure.what());
      return 1;
    }
  } catch (const platform::ProcessEnded& ended) {
    return ended.status;  // the Unload path, or a signal
  }
  return 0;
}
