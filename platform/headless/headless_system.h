// headless_system.h -- the program's platform with no display: the software device presenting
// into a target of the caller's, scripted keyboard, mouse and time, and silent sound.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/soft/present_target.h"
#include "platform/system.h"

namespace platform::headless {

// One frame of a scripted walk: how long the frame takes, the keys held, the mouse motion.
struct ScriptFrame {
  std::int32_t ms = 16;
  std::vector<std::uint8_t> keys;  // PC set-1 scan codes
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// Virtual time and the scripted input, shared by the system and its input devices.
struct Script {
  std::deque<ScriptFrame> frames;  // when they run out, Escape is held
  std::int32_t now = 0;
  ScriptFrame current;
};

class HeadlessSystem : public System {
 public:
  // The device draws on `render_threads` threads; the pictures are the same for any number.
  HeadlessSystem(std::string media_dir, soft::PresentTarget& target, int render_threads = 1);

  void Run(WindowEvents& window) override;
  void ShowWindow() override {}
  void DoEvents() override {}
  void MsgBox(const std::string& text) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess() override;
  WindowHandle hWnd() override { return kWindow; }
  std::string AppPath() override { return media_dir_; }
  std::int32_t GetTickCount() override { return script_->now; }
  Handle<DirectX8> CreateDirectX8() override;
  Handle<D3DX8> CreateD3DX8() override;

  Script& script() { return *script_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static constexpr WindowHandle kWindow = 1;
  std::string media_dir_;
  soft::PresentTarget& target_;
  int render_threads_;
  std::shared_ptr<Script> script_;
  WindowEvents* window_ = nullptr;
  std::vector<std::string> messages_;
};

}  // namespace platform::headless
