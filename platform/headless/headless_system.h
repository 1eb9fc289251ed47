// headless_system.h -- the program's platform with no display: the software device presenting
// into a target of the caller's, scripted keyboard, mouse and time, and silent sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/script.h"
#include "platform/soft/present_target.h"
#include "platform/system.h"

namespace platform::headless {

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
  std::int32_t GetTickCount() override { return script_->TickCount(); }
  Handle<DirectX8> CreateDirectX8() override;
  Handle<D3DX8> CreateD3DX8() override;

  // The walk and its clock.
  ScriptedInput& script() { return *script_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static constexpr WindowHandle kWindow = 1;
  std::string media_dir_;
  soft::PresentTarget& target_;
  int render_threads_;
  std::shared_ptr<ScriptedInput> script_;
  WindowEvents* window_ = nullptr;
  std::vector<std::string> messages_;
};

}  // namespace platform::headless
