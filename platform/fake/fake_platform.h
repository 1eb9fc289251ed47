// fake_platform.h -- a recording platform for tests. Every call is logged as one line of plain
// text in order; any creation can be made to yield no object and any operation to fail; the
// tick count, keyboard, mouse, controller and close requests are scripted; ending the process
// throws platform::ProcessEnded, which the test catches.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/script.h"
#include "platform/system.h"

namespace platform::fake {

using Calls = std::vector<std::string>;

// What every fake object shares: the log, the rules and the scripts.
struct World {
  World() = default;
  World(const World&) = delete;  // the tick count refers to this world's script
  World& operator=(const World&) = delete;

  Calls log;
  // A rule matches a logged line that equals it or starts with it followed by a space.
  std::set<std::string> absent;   // creations that yield no object
  std::set<std::string> failing;  // operations that report failure

  std::string app_path = "/opt/walk";
  WindowHandle window = 42;
  // Keyboard and mouse reads play the script's frames; when they are used up, Escape is held,
  // so every loop a test starts comes to an end. The tick count is the script's clock unless
  // a test scripts it.
  ScriptedInput input;
  std::function<std::int32_t()> ticks = [this] { return input.TickCount(); };
  // The controllers' device is made only in a world given one, so that the logs of walks
  // without it stay as they are; each read takes the next state, the last one held.
  bool has_pad = false;
  std::deque<DIPADSTATE> pad;
  int close_at_yield = 0;  // the n-th DoEvents delivers a close request; 0 never
  int yields = 0;

  WindowEvents* events = nullptr;
  int next_buffer_id = 0;
  std::vector<std::string> panel;  // the lines last shown over the picture

  // Logs the call; raises FailureStatus if a failing rule matches it.
  void Call(const std::string& line);
  bool IsAbsent(const std::string& line) const;
  // Logs a creation; raises if failing, and returns false when it is to yield no object.
  bool Create(const std::string& line);
  // The log filtered to the lines that start with any of the given prefixes.
  Calls Only(std::initializer_list<std::string> prefixes) const;
};

// Logged name of a file: what follows the last backslash of its path.
std::string FileName(const std::string& path);

// Logs a buffer fill and copies the bytes in; a failing rule or a range outside the buffer
// is a failure status.
HRESULT FillFakeBytes(World& world, const std::string& name, std::vector<std::uint8_t>& bytes,
                      std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
                      const void* source);

// Keeps the bytes filled into it, so that a test can read them back.
template <class Interface>
class FakeBuffer : public Interface {
 public:
  FakeBuffer(std::shared_ptr<World> world, std::string name, std::uint32_t length)
      : world_(std::move(world)), name_(std::move(name)), bytes(length) {}
  HRESULT Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
               const void* source) override {
    return FillFakeBytes(*world_, name_, bytes, offset, byte_count, lock_flags, source);
  }
  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<World> world_;
  std::string name_;

 public:
  std::vector<std::uint8_t> bytes;
};

using FakeVertexBuffer = FakeBuffer<Direct3DVertexBuffer8>;
using FakeIndexBuffer = FakeBuffer<Direct3DIndexBuffer8>;

class FakeTexture : public Direct3DTexture8 {
 public:
  FakeTexture(std::shared_ptr<World> world, std::string name)
      : world_(std::move(world)), name(std::move(name)) {}
  ~FakeTexture() override { world_->log.push_back("Release " + name); }

 private:
  std::shared_ptr<World> world_;

 public:
  std::string name;
};

class FakeDevice : public Direct3DDevice8 {
 public:
  explicit FakeDevice(std::shared_ptr<World> world) : world_(std::move(world)) {}
  ~FakeDevice() override { world_->log.push_back("Release Device"); }
  void SetRenderState(std::uint32_t state, std::uint32_t value) override;
  void SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) override;
  void SetMaterial(const D3DMATERIAL8& material) override;
  Handle<Direct3DVertexBuffer8> CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                   std::uint32_t fvf, std::uint32_t pool) override;
  Handle<Direct3DIndexBuffer8> CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                                 std::uint32_t format, std::uint32_t pool) override;
  void SetVertexShader(std::uint32_t fvf) override;
  void SetTransform(std::uint32_t state, const D3DMATRIX& matrix) override;
  void Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR color,
             float z, std::uint32_t stencil) override;
  void BeginScene() override;
  void EndScene() override;
  void SetTexture(std::uint32_t stage, const Handle<Direct3DBaseTexture8>& texture) override;
  void SetStreamSource(std::uint32_t stream, const Handle<Direct3DVertexBuffer8>& buffer,
                       std::uint32_t stride) override;
  void SetIndices(const Handle<Direct3DIndexBuffer8>& buffer,
                  std::int32_t base_vertex_index) override;
  void DrawIndexedPrimitive(std::uint32_t primitive_type, std::uint32_t min_index,
                            std::uint32_t vertex_count, std::uint32_t start_index,
                            std::uint32_t primitive_count) override;
  void Present(const D3DRECT* source, const D3DRECT* dest, WindowHandle override_window,
               const void* dirty_region) override;

  std::map<std::uint32_t, D3DMATRIX> transforms;
  std::map<std::uint32_t, std::uint32_t> render_states;
  D3DMATERIAL8 material{};

 private:
  std::shared_ptr<World> world_;
};

// The fake system: the window system, time and the root objects of the fake platform.
class FakeSystem : public System {
 public:
  FakeSystem() : world(std::make_shared<World>()) {}

  void Run(WindowEvents& window) override;
  void ShowWindow() override;
  void DoEvents() override;
  void MsgBox(const std::string& text) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess() override;
  WindowHandle hWnd() override { return world->window; }
  std::string AppPath() override { return world->app_path; }
  std::int32_t GetTickCount() override { return world->ticks(); }
  Handle<DirectX8> CreateDirectX8() override;
  Handle<D3DX8> CreateD3DX8() override;
  // Logged as "SetFrameKeys F12,PrintScreen F3 F11": screenshot, frame rate, window mode.
  void SetFrameKeys(const FrameKeyBindings& keys) override;
  void SetVolume(float gain) override;
  void GrabMouse(bool grab) override;
  void SetFrameCap(const FrameCap& cap) override;
  void ShowPanel(std::vector<std::string> lines) override;

  // Runs the window's Load event to the end of the process; returns the exit status.
  int RunToEnd(WindowEvents& window);

  std::shared_ptr<World> world;
};

}  // namespace platform::fake
