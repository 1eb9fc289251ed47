// form1.cpp -- start-up, the frame loop with its timing, shutdown, and the small builders.
#include "app/form1.h"

#include <cstdlib>
#include <iostream>

#include "camera/module1.h"
#include "platform/checked.h"
#include "platform/resume_next.h"

namespace app {

using platform::ResumeNext;
namespace checked = platform::checked;

void Form1::Form_Load() {
  camera::BuildTrigTables();
  camera::SetStartPose(Camera);
  Init();
  system_.ShowWindow();
  MainLoop();
  // Raises Unload, whose CleanUp ends the process: nothing after this line runs.
  system_.UnloadWindow();
}

void Form1::Form_Unload(std::int16_t& /*cancel*/) {
  CleanUp();
}

void Form1::MainLoop() {
  // Outside the error mode: a start sound that fails to play ends the program. A sound that
  // is absent has already been reported by Init and is simply not played.
  if (StartSound) StartSound->Play(0);

  // Both stamps start now, so the first measured frame is a real frame and not the machine's
  // uptime (which the second frame's camera step would multiply into a jump across the room).
  FPS_tLastFrame = system_.GetTickCount();
  FPS_tLastFPSdisplay = FPS_tLastFrame;

  for (;;) {
    ResumeNext([&] { system_.DoEvents(); });
    ResumeNext([&] { KeyboardDevice->GetDeviceStateKeyboard(KeyState); });
    ResumeNext([&] { MouseDevice->GetDeviceStateMouse(MouseState); });
    if (PadDevice) ResumeNext([&] { PadDevice->GetDeviceStatePad(PadState); });
    if (KeyState[platform::DIK_ESCAPE] == 0) escape_taken_ = false;
    if (!PadState.back) back_taken_ = false;
    const bool paused = SettingsFrame();
    const bool escape = KeyState[platform::DIK_ESCAPE] != 0 && !escape_taken_;
    if (!paused && (escape || (PadState.back && !back_taken_))) return;
    if (!paused) ResumeNext([&] { MoveCamera(); });
    Render();
    UpdateFrameTiming();
    last_keys_ = KeyState;
    last_pad_ = PadState;
  }
}

void Form1::ApplySettings() {
  MouseLook = {Settings.mouse_sensitivity, Settings.invert_mouse};
  Sticks = {Settings.stick_dead_zone / 100, Settings.stick_turn_speed, Settings.stick_curve,
            Settings.invert_stick};
  SolidWalls = Settings.solid_walls;
  FieldOfView = scene::FieldOfViewRadians(Settings.field_of_view);
  SoundWanted = Settings.sound;  // read once, by Init
  SetKeyBindings(Settings.keys);
  system_.SetVolume(static_cast<float>(Settings.volume) / 100.0f);
  system_.GrabMouse(Settings.grab_mouse);
  system_.SetFrameCap(Settings.frame_cap);
}

bool Form1::SettingsFrame() {
  const auto pressed = [&](std::uint8_t key) { return KeyState[key] != 0 && last_keys_[key] == 0; };
  using Pad = platform::DIPADSTATE;
  const auto pad_pressed = [&](bool Pad::*button) {
    return PadState.*button && !(last_pad_.*button);
  };
  if (!settings_screen_.is_open()) {
    if (!pressed(platform::DIK_F1) && !pad_pressed(&Pad::start)) return false;
    settings_screen_.Open();
    if (ConfigPath.empty()) {
#if defined(__EMSCRIPTEN__)
      settings_screen_.SetStatus("A page saves no settings: they last until it closes");
#else
      settings_screen_.SetStatus("No config folder is known: the settings are not saved");
#endif
    } else {
      settings_screen_.SetStatus("Changes are saved in " + ConfigPath);
    }
    system_.ShowPanel(settings_screen_.Lines(Settings));
    return true;
  }
  if (settings_screen_.waiting_for_key()) {
    for (std::size_t key = 1; key < KeyState.key.size(); ++key) {
      const auto code = static_cast<std::uint8_t>(key);
      if (!pressed(code)) continue;
      // Refused or bound, this key does nothing more while it is held.
      if (code == platform::DIK_ESCAPE) escape_taken_ = true;
      if (settings_screen_.Bind(code, Settings)) {
        ApplySettings();
        SaveSettings();
      }
      system_.ShowPanel(settings_screen_.Lines(Settings));
      break;
    }
    return true;
  }
  // Back is the controller's Escape: it closes the screen, then ends nothing until let go.
  const bool escape = KeyState[platform::DIK_ESCAPE] != 0 && !escape_taken_;
  const bool back = PadState.back && !back_taken_;
  if (escape || back || pressed(platform::DIK_F1) || pad_pressed(&Pad::start)) {
    settings_screen_.Close();
    system_.ShowPanel({});
    escape_taken_ = escape;
    back_taken_ = back;
    // The next step counts from now: the time the screen was open is no walking time.
    FPS_tLastFrame = system_.GetTickCount();
    return true;
  }
  struct ScreenKeyOf {
    std::uint8_t scan_code;
    bool Pad::*dpad;
    ScreenKey key;
  };
  static constexpr ScreenKeyOf kScreenKeys[] = {
      {platform::DIK_UP, &Pad::dpad_up, ScreenKey::kUp},
      {platform::DIK_DOWN, &Pad::dpad_down, ScreenKey::kDown},
      {platform::DIK_LEFT, &Pad::dpad_left, ScreenKey::kLeft},
      {platform::DIK_RIGHT, &Pad::dpad_right, ScreenKey::kRight}};
  bool acted = false, changed = false;
  for (const ScreenKeyOf& screen_key : kScreenKeys) {
    if (!pressed(screen_key.scan_code) && !pad_pressed(screen_key.dpad)) continue;
    acted = true;
    changed = settings_screen_.Press(screen_key.key, Settings) || changed;
  }
  constexpr std::int32_t kNotch = 120;  // DirectInput's count for one notch of the wheel
  if (const int notches = MouseState.lZ / kNotch; notches != 0) {
    acted = true;
    changed = settings_screen_.Wheel(notches, Settings) || changed;
  }
  if (changed) {
    ApplySettings();
    SaveSettings();
  }
  if (acted) system_.ShowPanel(settings_screen_.Lines(Settings));
  return true;
}

// At each change: the walk is paused, so the write's wait shows nowhere, and what the user
// chose is kept even if the program is ended before the screen is closed.
void Form1::SaveSettings() {
  if (ConfigPath.empty()) return;
  std::string error;
  if (SaveConfigSettings(ConfigPath, settings_screen_.Changed(Settings), error)) {
    settings_screen_.SetStatus("Saved in " + ConfigPath);
    return;
  }
  std::cerr << "walkthrough: the settings are not saved: " << error << '\n';
  settings_screen_.SetStatus("Not saved: " + error);
}

void Form1::UpdateFrameTiming() {
  ResumeNext([&] { FPS_timefactor = checked::Sub(system_.GetTickCount(), FPS_tLastFrame); });
  FPS_tLastFrame = system_.GetTickCount();
  // When the tick count wraps between the readings, the subtraction overflows and the window
  // closes, so that counting starts afresh on the far side of the wrap.
  bool window_closes = true;
  const std::int32_t now = system_.GetTickCount();
  ResumeNext([&] { window_closes = checked::Sub(now, FPS_tLastFPSdisplay) >= 1000; });
  if (window_closes) {
    ResumeNext([&] { FPS_Current = checked::Add(FPS_Counter, 1); });
    FPS_Counter = 0;
    FPS_tLastFPSdisplay = system_.GetTickCount();
  } else {
    ResumeNext([&] { FPS_Counter = checked::Add(FPS_Counter, 1); });
  }
}

void Form1::SetKeyBindings(const KeyBindings& bindings) {
  Bindings = bindings;
  stale_keys_ = KeyState;
  system_.SetFrameKeys(Bindings.FrameKeys());
}

void Form1::MoveCamera() {
  struct Walking {
    Action action;
    camera::WalkKey key;
  };
  static constexpr Walking kWalks[] = {{Action::kForward, camera::WalkKey::W},
                                       {Action::kBack, camera::WalkKey::S},
                                       {Action::kLeft, camera::WalkKey::A},
                                       {Action::kRight, camera::WalkKey::D}};
  platform::DIKEYBOARDSTATE held = KeyState;
  for (std::size_t code = 0; code < held.key.size(); ++code) {
    if (held[code] == 0) stale_keys_[code] = 0;
    if (stale_keys_[code] != 0) held[code] = 0;
  }
  const camera::Vector3 before = Camera.CamPos;
  for (const Walking& walk : kWalks) {
    if (!Bindings.Held(walk.action, held)) continue;
    // Without a sound device the walk goes on silently; a sound that fails to play still
    // abandons this frame's update.
    if (StepSound) StepSound->Play(0);
    camera::Walk(Camera, walk.key, FPS_timefactor);
  }
  if (camera::WalkStick(Camera, PadState.left_x, PadState.left_y, Sticks, FPS_timefactor) &&
      StepSound)
    StepSound->Play(0);
  if (SolidWalls) camera::KeepOutOfSolids(Camera, before);
  camera::Look(Camera, MouseState.lX, MouseState.lY, MouseLook);
  camera::LookStick(Camera, PadState.right_x, PadState.right_y, Sticks, FPS_timefactor);
  camera::Aim(Camera);
  const camera::Vector3 up = MakeVector(0.0, 1.0, 0);
  platform::D3DXMatrixLookAtLH(MatView, Camera.CamPos, Camera.CamTarget, up);
  Device->SetTransform(platform::D3DTS_VIEW, MatView);
}

scene::FrameObjects Form1::Frame() const {
  // Width over height: its inverse would stretch the picture 1.78 times across the screen at
  // 800 x 600 and flatten the cube into a box.
  const float aspect = static_cast<float>(BackBufferWidth) / static_cast<float>(BackBufferHeight);
  return {Device, Texture1, Texture2,  Texture3, CubeVB,     RoomVB,
          CubeIB, RoomIB,   RoomDraws, aspect,   FieldOfView};
}

void Form1::Render() {
  scene::RenderFrame(MatProj, Frame());
}

void Form1::DrawRoom() {
  scene::DrawRoom(Frame());
}

void Form1::DrawCube() {
  scene::DrawCube(Frame());
}

void Form1::CleanUp() {
  // A failed release is skipped; the end of the process is always reached.
  ResumeNext([&] { PadDevice.Release(); });
  for (auto* release :
       {+[](Form1& f) { f.KeyboardDevice.Release(); }, +[](Form1& f) { f.MouseDevice.Release(); },
        +[](Form1& f) { f.DInput.Release(); }, +[](Form1& f) { f.StartSound.Release(); },
        +[](Form1& f) { f.DSound.Release(); }, +[](Form1& f) { f.Texture1.Release(); },
        +[](Form1& f) { f.Texture2.Release(); }, +[](Form1& f) { f.Texture3.Release(); },
        +[](Form1& f) { f.Device.Release(); }, +[](Form1& f) { f.D3DXUtil.Release(); },
        +[](Form1& f) { f.D3D.Release(); }}) {
    ResumeNext([&] { release(*this); });
  }
  system_.EndProcess();
  std::abort();  // a backend whose EndProcess returned: stop rather than run on half released
}

void Form1::InitError(const std::string& errorname) {
  system_.MsgBox("Error initialising: " + errorname);
}

camera::Vector3 Form1::MakeVector(double x, double y, float z) const {
  return {checked::ToSingle(x), checked::ToSingle(y), z};
}

scene::MeshVertex Form1::MakeVertex(float x, float y, float z, float nx, float ny, float nz,
                                    float tu, float tv) const {
  return {x, y, z, nx, ny, nz, tu, tv};
}

namespace {

// Copies position for position; a list longer than the target raises after the entries that
// fit are copied, and an entry outside 16 bits raises where it stands.
template <std::size_t N>
void CopyIndices(std::span<const int> indices, std::array<std::int16_t, N>& target) {
  for (std::size_t position = 0; position < indices.size(); ++position) {
    if (position >= N) {
      throw platform::OutOfRangeError("index list of " + std::to_string(indices.size()) +
                                      " entries is longer than its array of " + std::to_string(N));
    }
    target[position] = checked::ToInt16(indices[position]);
  }
}

}  // namespace

void Form1::MakeIndices(std::span<const int> indices) {
  CopyIndices(indices, CubeIndices);
}

void Form1::MakeIndices2(std::span<const int> indices) {
  CopyIndices(indices, RoomIndices);
}

}  // namespace app
