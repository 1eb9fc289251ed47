// form1.h -- the program's one window object. It owns every field of the walk-through; its
// Load event runs start-up and the frame loop, its Unload event shuts down.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "app/key_bindings.h"
#include "app/options.h"
#include "app/settings_screen.h"
#include "camera/camera.h"
#include "platform/picture_size.h"
#include "platform/system.h"
#include "scene/mesh_vertex.h"
#include "scene/render.h"

namespace app {

class Form1 : public platform::WindowEvents {
 public:
  explicit Form1(platform::System& system) : system_(system) {}

  // Frame timing, 32-bit signed like every counter of the program.
  std::int32_t FPS_tLastFrame = 0;       // tick of the second reading of the last timing
  std::int32_t FPS_timefactor = 0;       // ms the previous frame took; the camera's step
  std::int32_t FPS_tLastFPSdisplay = 0;  // tick at which the current one-second window began
  std::int32_t FPS_Counter = 0;          // frames of the current window before its last
  std::int32_t FPS_Current = 0;          // frames of the last closed window

  void Init();
  camera::Vector3 MakeVector(double x, double y, float z) const;
  scene::MeshVertex MakeVertex(float x, float y, float z, float nx, float ny, float nz, float tu,
                               float tv) const;
  void MakeIndices(std::span<const int> indices);   // into CubeIndices
  void MakeIndices2(std::span<const int> indices);  // into RoomIndices
  void MainLoop();
  void DrawCube();
  void DrawRoom();
  [[noreturn]] void CleanUp();
  void InitError(const std::string& errorname);

  void Form_Load() override;
  void Form_Unload(std::int16_t& cancel) override;

  // Platform objects: created once by Init, released by CleanUp.
  platform::Handle<platform::DirectX8> DxRoot;
  platform::Handle<platform::DirectInput8> DInput;
  platform::Handle<platform::DirectInputDevice8> KeyboardDevice;
  platform::Handle<platform::DirectInputDevice8> MouseDevice;
  platform::Handle<platform::DirectInputDevice8> PadDevice;  // the game controllers, if any
  platform::Handle<platform::DirectSound8> DSound;
  platform::DSBUFFERDESC SoundDesc{};
  platform::Handle<platform::DirectSoundSecondaryBuffer8> StartSound;
  platform::Handle<platform::DirectSoundSecondaryBuffer8> StepSound;
  platform::Handle<platform::Direct3D8> D3D;
  // The back buffer Init asks for; the projection's aspect follows it. Tools draw at others.
  std::uint32_t BackBufferWidth = platform::kDefaultWidth;
  std::uint32_t BackBufferHeight = platform::kDefaultHeight;
  platform::D3DPRESENT_PARAMETERS PresentParams{};
  platform::Handle<platform::Direct3DDevice8> Device;
  platform::D3DMATERIAL8 Material{};
  platform::Handle<platform::D3DX8> D3DXUtil;
  platform::Handle<platform::Direct3DTexture8> Texture1;  // the cube
  platform::Handle<platform::Direct3DTexture8> Texture2;  // floor and ceiling
  platform::Handle<platform::Direct3DTexture8> Texture3;  // the walls
  platform::Handle<platform::Direct3DVertexBuffer8> CubeVB, RoomVB;
  platform::Handle<platform::Direct3DIndexBuffer8> CubeIB, RoomIB;

  // Geometry, filled once by Init and copied into the buffers.
  std::array<scene::MeshVertex, scene::kMeshVertexCount> CubeVertices{};
  std::array<scene::MeshVertex, scene::kMeshVertexCount> RoomVertices{};
  std::array<std::int16_t, scene::kMeshIndexCount> CubeIndices{};
  std::array<std::int16_t, scene::kMeshIndexCount> RoomIndices{};
  // False: the user asked for no sound, so none of its set-up runs (no device, no message).
  bool SoundWanted = true;
  // How the room's buffers are drawn; the benchmark puts finer rooms in them.
  scene::RoomDraws RoomDraws = scene::kRoomDraws;

  // Input, read once per frame.
  platform::DIKEYBOARDSTATE KeyState{};
  platform::DIMOUSESTATE MouseState{};
  platform::DIPADSTATE PadState{};

  camera::Camera Camera;
  camera::MouseLook MouseLook;  // the user's choice of rate and direction
  camera::Sticks Sticks;        // the user's choice of dead zone, rate, curve and direction
  KeyBindings Bindings;         // the user's keys; changed through SetKeyBindings
  bool SolidWalls = false;      // the user's choice; the position is unbounded unless asked
  float FieldOfView = scene::kFieldOfView;  // the user's choice, vertical, in radians
  platform::D3DMATRIX MatView{};
  platform::D3DMATRIX MatProj{};

  // The user's settings: main() sets them at the start and the settings screen (F1) changes
  // them; ApplySettings is the one way they reach the walk and the platform.
  Options Settings;
  void ApplySettings();
  // Where the settings screen saves what it changes; empty: nowhere (a page, no config folder).
  std::string ConfigPath;
  // The settings the screen lists: SettingEntries() unless a test gives its own.
  void SetSettingEntries(std::span<const SettingEntry> entries) {
    settings_screen_ = SettingsScreen(entries);
  }

  // The camera update and the render step of one frame; public so that tools and tests can
  // draw a frame without the loop.
  void MoveCamera();
  void Render();

  // The user's keys, from the options or the settings, at any time: the walk's and the
  // window system's. A key held as they change acts again only once released.
  void SetKeyBindings(const KeyBindings& bindings);

 private:
  scene::FrameObjects Frame() const;
  void UpdateFrameTiming();
  void BuildGeometry();
  void InitSound(platform::WindowHandle window);
  std::string MediaPath(const char* literal);
  // This frame's part of the settings screen; true while the walk is paused for it.
  bool SettingsFrame();
  void SaveSettings();

  SettingsScreen settings_screen_;
  platform::DIKEYBOARDSTATE last_keys_{};  // the previous frame's, for the keys pressed since
  // The screen took the Escape held (to close, or refused as a key to bind): until it is let
  // go, it does nothing more.
  bool escape_taken_ = false;
  platform::DIPADSTATE last_pad_{};  // the previous frame's controller, as last_keys_
  bool back_taken_ = false;          // Back closed the screen: as escape_taken_

  platform::System& system_;
  // Keys held when the bindings last changed, not read until released: a key just bound
  // (pressed in the settings) must not walk by itself.
  platform::DIKEYBOARDSTATE stale_keys_{};
};

}  // namespace app
