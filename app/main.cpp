// main.cpp -- reads the user's options, puts the SDL platform and the software device together
// and raises Form1's Load event.
#include <iostream>
#include <memory>

#include "app/form1.h"
#include "app/options.h"
#include "platform/program_start.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/signal_watch.h"
#include "platform/soft/render_queue.h"
#include "platform/soft/soft_graphics.h"

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "walkthrough");
  app::Options options;
  std::string options_error;
  switch (app::LoadOptions({argv + (argc > 0 ? 1 : 0), argv + argc}, options, options_error)) {
    case app::Parsed::kHelp:
      std::cout << app::Usage();
      return 0;
    case app::Parsed::kVersion:
      std::cout << app::kVersion << '\n';
      return 0;
    case app::Parsed::kBadUsage:
      std::cerr << "walkthrough: " << options_error << '\n' << app::Usage();
      return 2;
    case app::Parsed::kBadConfig:
      std::cerr << "walkthrough: " << options_error << '\n';
      return 2;
    case app::Parsed::kRun:
      break;
  }
#if !defined(__EMSCRIPTEN__)  // a page gets no signals, and has no thread to wait for them on
  // Before anything else starts a thread.
  platform::sdl::signal_watch::Start();
#endif
  platform::sdl::SdlSystem system(
      std::make_shared<platform::soft::SoftGraphics>(platform::soft::DefaultRenderThreads()));
  if (options.stats) system.ShowStats();
  if (options.show_fps) system.ShowFrameRate();
  std::string error;
  if (!system.Open(error)) {
    std::cerr << "walkthrough: " << error
              << "; without one, scripts/run writes pictures of a walk\n";
    return 2;
  }
  platform::sdl::WindowChoice window{options.window_mode == app::WindowMode::kWindow,
                                     options.display};
  if (!system.ChooseWindow(window, error)) {
    std::cerr << "walkthrough: " << error << '\n';
    return 2;
  }
  app::Form1 form(system);
  if (options.native_resolution) {
    const platform::sdl::DisplaySize native = system.NativeSize();
    form.BackBufferWidth = static_cast<std::uint32_t>(native.width);
    form.BackBufferHeight = static_cast<std::uint32_t>(native.height);
  } else {
    form.BackBufferWidth = static_cast<std::uint32_t>(options.width);
    form.BackBufferHeight = static_cast<std::uint32_t>(options.height);
  }
  form.Settings = options;
  form.ApplySettings();
#if !defined(__EMSCRIPTEN__)  // a page has no file to keep them in
  form.ConfigPath = app::ConfigFilePath();
#endif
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
