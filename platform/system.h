// system.h -- the window system and runtime the program sits on: its one window with Load
// and Unload events, the yield, the message box, time, and the creation of the root objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx8.h"
#include "platform/dx8.h"
#include "platform/key_names.h"
#include "platform/frame_cap.h"

namespace platform {

// Thrown by EndProcess and by nothing else. It is not an Error, so no ignore-and-continue
// statement swallows it; main() catches it and exits with its status.
struct ProcessEnded {
  int status = 0;
};

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Form_Load() = 0;
  // `cancel` is the window system's flag; the program leaves it unchanged.
  virtual void Form_Unload(std::int16_t& cancel) = 0;
};

class System {
 public:
  virtual ~System() = default;

  // Creates the window hidden and raises its Load event. Returns when Load returns, or ends
  // by ProcessEnded when the process ends inside it.
  virtual void Run(WindowEvents& window) = 0;
  virtual void ShowWindow() = 0;
  // Dispatches every pending message; a close request raises the Unload event in here.
  virtual void DoEvents() = 0;
  // Modal, OK only; returns when the user has closed it.
  virtual void MsgBox(const std::string& text) = 0;
  virtual void UnloadWindow() = 0;
  [[noreturn]] virtual void EndProcess() = 0;
  virtual WindowHandle hWnd() = 0;
  // The directory that holds the media files, with no trailing separator: the executable's,
  // or ../share/walkthrough from it for an installed program. Paths are formed as this
  // directory followed by a literal such as "\step.wav".
  virtual std::string AppPath() = 0;
  // Milliseconds since an origin of the platform's, as a 32-bit value taken as signed.
  virtual std::int32_t GetTickCount() = 0;

  virtual Handle<DirectX8> CreateDirectX8() = 0;
  virtual Handle<D3DX8> CreateD3DX8() = 0;
  // The keys that act on the picture rather than the walk, at any time; a system without
  // such keys ignores them.
  virtual void SetFrameKeys(const FrameKeyBindings& /*keys*/) {}

  // The user's settings that the platform carries out, at any time, before the window too:
  // every sound at `gain` (0 ... 1) times its own level; the pointer held in the window.
  virtual void SetVolume(float gain) = 0;
  virtual void GrabMouse(bool grab) = 0;
  virtual void SetFrameCap(const FrameCap& cap) = 0;
  // Lines of text in a panel over the picture from the next frame on; none: the picture alone.
  virtual void ShowPanel(std::vector<std::string> lines) = 0;
};

}  // namespace platform
