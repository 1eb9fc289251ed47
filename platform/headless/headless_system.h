// headless_system.h -- the program's platform with no display: the caller's graphics presenting
// into a target of the caller's, scripted keyboard, mouse and time, and silent sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/present_target.h"
#include "platform/script.h"
#include "platform/system.h"

namespace platform::headless {

class HeadlessSystem : public System {
 public:
  // `graphics` makes the device, which presents the window's frames to `target`.
  HeadlessSystem(std::string media_dir, PresentTarget& target, std::shared_ptr<Graphics> graphics);

  void Run(WindowEvents& window) override;
  void ShowWindow() override {}
  void DoEvents() override {}
  void MsgBox(const std::string& text) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess() override;
  WindowHandle hWnd() override { return kWindow; }
  std::string AppPath() override { return media_dir_; }
  std::int32_t GetTickCount() override { return script_->TickCount(); }
  Handle<DirectX8> CreateDirectX8() override;
  Handle<D3DX8> CreateD3DX8() override;
  // Pictures of a walk: no sound, no pointer, and the picture alone.
  void SetVolume(float) override {}
  void GrabMouse(bool) override {}
  void SetFrameCap(const FrameCap&) override {}  // the script's clock paces its frames
  void ShowPanel(std::vector<std::string>) override {}

  // The walk and its clock.
  ScriptedInput& script() { return *script_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static constexpr WindowHandle kWindow = 1;
  std::string media_dir_;
  PresentTarget& target_;
  std::shared_ptr<Graphics> graphics_;
  std::shared_ptr<ScriptedInput> script_;
  WindowEvents* window_ = nullptr;
  std::vector<std::string> messages_;
};

}  // namespace platform::headless
