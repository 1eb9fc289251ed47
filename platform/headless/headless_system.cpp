/*
 * Runs the program without a real window, input device or audible sound: keys and motion come from
 * a script, and drawing goes to the Graphics object and target given at construction. Run
 * remembers the window and calls Form_Load, inside which the program does its work until
 * EndProcess throws ProcessEnded back through it. The root from CreateDirectX8 passes the system's
 * one script to its input devices and asks the Graphics object for Direct3D.
 */
#include "platform/headless/headless_system.h"

#include <iostream>

#include "platform/media/wave.h"
#include "platform/paths.h"

namespace platform::headless {
namespace {

class ScriptedDevice : public DirectInputDevice8 {
 public:
  explicit ScriptedDevice(std::shared_ptr<ScriptedInput> script) : script_(std::move(script)) {}
  void SetCommonDataFormat(std::int32_t) override {}
  void SetCooperativeLevel(WindowHandle, std::int32_t) override {}
  void Acquire() override {}
  // Devices share one script object, so keyboard and mouse reads draw on the same scripted input
  // whichever device they go through.
  void GetDeviceStateKeyboard(DIKEYBOARDSTATE& state) override { script_->ReadKeyboard(state); }
  void GetDeviceStateMouse(DIMOUSESTATE& state) override { script_->ReadMouse(state); }
  void GetDeviceStatePad(DIPADSTATE& state) override { state = {}; }

 private:
  std::shared_ptr<ScriptedInput> script_;
};

class ScriptedDirectInput : public DirectInput8 {
 public:
  explicit ScriptedDirectInput(std::shared_ptr<ScriptedInput> script)
      : script_(std::move(script)) {}
  // A script holds keys and motion only: no controller.
  Handle<DirectInputDevice8> CreateDevice(const std::string& device_name) override {
    if (device_name == "GUID_GameController") return {};
    return MakeHandle<ScriptedDevice>(script_);
  }

 private:
  std::shared_ptr<ScriptedInput> script_;
};

class SilentBuffer : public DirectSoundSecondaryBuffer8 {
 public:
  void Play(std::int32_t) override {}
  void SetVolume(std::int32_t) override {}
  void SetFrequency(std::int32_t) override {}
};

// Plays nothing, but decodes and refuses a sound file exactly as the program's own sound does.
class SilentSound : public DirectSound8 {
 public:
  void SetCooperativeLevel(WindowHandle, std::int32_t) override {}
  Handle<DirectSoundSecondaryBuffer8> CreateSoundBufferFromFile(const std::string& path,
                                                                const DSBUFFERDESC&) override {
    // The loaded sound is dropped; the call is made for its refusal of a bad file, which leaves
    // here before a buffer is made.
    media::LoadWaveFile(NativePath(path));
    return MakeHandle<SilentBuffer>();
  }
};

class HeadlessDirectX : public DirectX8 {
 public:
  HeadlessDirectX(std::shared_ptr<ScriptedInput> script, std::shared_ptr<Graphics> graphics,
                  TargetLookup lookup)
      : script_(std::move(script)), graphics_(std::move(graphics)), lookup_(std::move(lookup)) {}
  Handle<DirectInput8> DirectInputCreate() override {
    return MakeHandle<ScriptedDirectInput>(script_);
  }
  Handle<DirectSound8> DirectSoundCreate(const std::string&) override {
    return MakeHandle<SilentSound>();
  }
  // The lookup is passed as a copy, so the root can create Direct3D more than once.
  Handle<Direct3D8> Direct3DCreate() override { return graphics_->Direct3DCreate(lookup_); }

 private:
  std::shared_ptr<ScriptedInput> script_;
  std::shared_ptr<Graphics> graphics_;
  TargetLookup lookup_;
};

}  // namespace

HeadlessSystem::HeadlessSystem(std::string media_dir, PresentTarget& target,
                               std::shared_ptr<Graphics> graphics)
    : media_dir_(std::move(media_dir)),
      target_(target),
      graphics_(std::move(graphics)),
      script_(std::make_shared<ScriptedInput>()) {}

void HeadlessSystem::Run(WindowEvents& window) {
  window_ = &window;
  window.Form_Load();
}

// Returns at once, as there is nobody to press a button; the text is kept in messages_ as well as
// printed.
void HeadlessSystem::MsgBox(const std::string& text) {
  messages_.push_back(text);
  std::cerr << text << '\n';
}

void HeadlessSystem::UnloadWindow() {
  std::int16_t cancel = 0;
  // Before Run has stored a window this does nothing. The cancel value is ignored.
  if (window_) window_->Form_Unload(cancel);
}

void HeadlessSystem::EndProcess() {
  throw ProcessEnded{0};
}

Handle<DirectX8> HeadlessSystem::CreateDirectX8() {
  // The lookup holds a plain pointer, so the target must outlive whatever may still call it.
  // Handles other than kWindow find no target.
  PresentTarget* target = &target_;
  return MakeHandle<HeadlessDirectX>(script_, graphics_, [target](WindowHandle window) {
    return window == kWindow ? target : nullptr;
  });
}

Handle<D3DX8> HeadlessSystem::CreateD3DX8() {
  return graphics_->CreateD3DX8();
}

}  // namespace platform::headless
