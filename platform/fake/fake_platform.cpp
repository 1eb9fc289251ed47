// fake_platform.cpp -- the recording platform's objects.
#include "platform/fake/fake_platform.h"

#include <cstring>

namespace platform::fake {
namespace {

// The space goes in only once the line holds text, so the parts "Play", "step.wav" and "0" give
// "Play step.wav 0". The rules in Matches rely on this single space between parts.
std::string Join(std::initializer_list<std::string> parts) {
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += ' ';
    line += part;
  }
  return line;
}

std::string N(std::int64_t value) {
  return std::to_string(value);
}

// A rule must end where a word of the line ends: "SetTransform 2" matches "SetTransform 2" but not
// "SetTransform 256". The size test comes before the comparison so that line[rule.size()] is a
// real character of the line.
bool Matches(const std::string& rule, const std::string& line) {
  return line == rule || (line.size() > rule.size() && line.compare(0, rule.size(), rule) == 0 &&
                          line[rule.size()] == ' ');
}

// Logs its release when the last reference goes, so a test sees the order of CleanUp.
class Released {
 public:
  // Holding a share of the world keeps its log alive for the release line, even when the object
  // outlives the system that made it.
  Released(std::shared_ptr<World> world, std::string name)
      : world_(std::move(world)), name_(std::move(name)) {}
  // Written straight to the log and not through Call, which can throw; an exception leaving a
  // destructor would end the test program.
  ~Released() { world_->log.push_back("Release " + name_); }
  // A copy would log a second release for the same object.
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;

 protected:
  std::shared_ptr<World> world_;
  std::string name_;
};

// The name is the one passed to CreateDevice, so a rule can fail Acquire for one device and leave
// the others working.
class FakeInputDevice : public DirectInputDevice8, Released {
 public:
  using Released::Released;
  void SetCommonDataFormat(std::int32_t format) override {
    world_->Call(Join({"SetCommonDataFormat", name_, N(format)}));
  }
  void SetCooperativeLevel(WindowHandle window, std::int32_t flags) override {
    world_->Call(Join({"SetCooperativeLevel", name_, N(window), N(flags)}));
  }
  void Acquire() override { world_->Call(Join({"Acquire", name_})); }
  void GetDeviceStateKeyboard(DIKEYBOARDSTATE& state) override {
    // Logged first: a failing rule throws here, before the script is read, and the caller's state
    // stays as it was.
    world_->Call("GetDeviceStateKeyboard");
    world_->input.ReadKeyboard(state);
  }
  void GetDeviceStateMouse(DIMOUSESTATE& state) override {
    world_->Call("GetDeviceStateMouse");
    world_->input.ReadMouse(state);
  }
  void GetDeviceStatePad(DIPADSTATE& state) override {
    world_->Call("GetDeviceStatePad");
    // With no scripted states the read gives a default state. A state is dropped only while
    // another follows it, so a script of A, B reads as A, B, B and so on.
    state = world_->pad.empty() ? DIPADSTATE{} : world_->pad.front();
    if (world_->pad.size() > 1) world_->pad.pop_front();
  }
};

class FakeDirectInput : public DirectInput8, Released {
 public:
  using Released::Released;
  Handle<DirectInputDevice8> CreateDevice(const std::string& device_name) override {
    // Tested before Create, so asking for a controller in a world without one leaves no line in
    // the log.
    if (device_name == "GUID_GameController" && !world_->has_pad) return {};
    // A failing rule raises out of Create; an absent rule makes it return false, which becomes the
    // empty handle. The other creations here follow the same pattern.
    if (!world_->Create(Join({"CreateDevice", device_name}))) return {};
    return MakeHandle<FakeInputDevice>(world_, device_name);
  }
};

class FakeSoundBuffer : public DirectSoundSecondaryBuffer8, Released {
 public:
  using Released::Released;
  void Play(std::int32_t flags) override { world_->Call(Join({"Play", name_, N(flags)})); }
  void SetVolume(std::int32_t hundredths_db) override {
    world_->Call(Join({"SetVolume", name_, N(hundredths_db)}));
  }
  void SetFrequency(std::int32_t samples_per_second) override {
    world_->Call(Join({"SetFrequency", name_, N(samples_per_second)}));
  }
};

class FakeDirectSound : public DirectSound8, Released {
 public:
  using Released::Released;
  void SetCooperativeLevel(WindowHandle window, std::int32_t level) override {
    world_->Call(Join({"SetCooperativeLevel DSound", N(window), N(level)}));
  }
  Handle<DirectSoundSecondaryBuffer8> CreateSoundBufferFromFile(const std::string& path,
                                                                const DSBUFFERDESC& desc) override {
    // The creation is logged with its full path, but the buffer carries only the file name. A rule
    // against loading therefore needs the path, while one against playing reads like "Play
    // step.wav".
    if (!world_->Create(Join({"CreateSoundBufferFromFile", path, N(desc.lFlags)}))) return {};
    return MakeHandle<FakeSoundBuffer>(world_, FileName(path));
  }
};

class FakeD3D : public Direct3D8, Released {
 public:
  using Released::Released;
  Handle<Direct3DDevice8> CreateDevice(std::uint32_t adapter, std::uint32_t device_type,
                                       WindowHandle focus_window, std::uint32_t behaviour_flags,
                                       D3DPRESENT_PARAMETERS&) override {
    // DirectInput's CreateDevice logs the same first word, so the bare rule "CreateDevice" matches
    // both; add the adapter number or the device name to hit just one. The presentation parameters
    // are neither logged nor changed.
    if (!world_->Create(Join(
            {"CreateDevice", N(adapter), N(device_type), N(focus_window), N(behaviour_flags)})))
      return {};
    return MakeHandle<FakeDevice>(world_);
  }
};

class FakeD3DX : public D3DX8, Released {
 public:
  using Released::Released;
  Handle<Direct3DTexture8> CreateTextureFromFile(const Handle<Direct3DDevice8>& device,
                                                 const std::string& path) override {
    // Checked before anything is logged, so a call without a device shows up as NoObjectError and
    // not as a line in the log.
    if (!device) throw NoObjectError("CreateTextureFromFile without a device");
    if (!world_->Create(Join({"CreateTextureFromFile", path}))) return {};
    return MakeHandle<FakeTexture>(world_, FileName(path));
  }
};

// Not derived from Released, so letting go of this root leaves no line in the log, unlike the
// input, sound and Direct3D objects it hands out.
class FakeDirectX : public DirectX8 {
 public:
  explicit FakeDirectX(std::shared_ptr<World> world) : world_(std::move(world)) {}
  Handle<DirectInput8> DirectInputCreate() override {
    if (!world_->Create("DirectInputCreate")) return {};
    return MakeHandle<FakeDirectInput>(world_, "DInput");
  }
  Handle<DirectSound8> DirectSoundCreate(const std::string& device_id) override {
    // The quotes keep the empty identifier visible: the default device is logged as
    // DirectSoundCreate "".
    if (!world_->Create("DirectSoundCreate \"" + device_id + "\"")) return {};
    return MakeHandle<FakeDirectSound>(world_, "DSound");
  }
  Handle<Direct3D8> Direct3DCreate() override {
    if (!world_->Create("Direct3DCreate")) return {};
    return MakeHandle<FakeD3D>(world_, "D3D");
  }

 private:
  std::shared_ptr<World> world_;
};

std::string NameOf(const Handle<Direct3DBaseTexture8>& texture) {
  // The cast of a null pointer is null, so an empty handle and a texture of some other class are
  // both logged as "Nothing".
  const auto* fake = dynamic_cast<const FakeTexture*>(texture.get());
  return fake ? fake->name : "Nothing";
}

}  // namespace

// Just the backslash separates: "media\wall.bmp" gives "wall.bmp", while a path with forward
// slashes alone comes back whole.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void World::Call(const std::string& line) {
  // Logged before the rules are tried, so a failed operation is still seen in the log at its place
  // in the order.
  log.push_back(line);
  for (const std::string& rule : failing) {
    if (Matches(rule, line)) throw FailureStatus(E_FAIL, line + ": failed (scripted)");
  }
}

bool World::IsAbsent(const std::string& line) const {
  for (const std::string& rule : absent) {
    if (Matches(rule, line)) return true;
  }
  return false;
}

bool World::Create(const std::string& line) {
  // Failing rules come first: a line that is both failing and absent raises and never gets as far
  // as returning false.
  Call(line);
  return !IsAbsent(line);
}

Calls World::Only(std::initializer_list<std::string> prefixes) const {
  Calls kept;
  for (const std::string& line : log) {
    for (const std::string& prefix : prefixes) {
      // A plain prefix test, looser than Matches: "Set" keeps "SetTexture 0 Nothing" too.
      if (line.compare(0, prefix.size(), prefix) == 0) {
        kept.push_back(line);
        // Stops at the first hit, so a line that fits two prefixes is kept once.
        break;
      }
    }
  }
  return kept;
}

// Does the work of Call by hand because Fill reports failure through its returned status, where
// Call would throw.
HRESULT FillFakeBytes(World& world, const std::string& name, std::vector<std::uint8_t>& bytes,
                      std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
                      const void* source) {
  const std::string line = Join({"Fill", name, N(offset), N(byte_count), N(lock_flags)});
  world.log.push_back(line);
  for (const std::string& rule : world.failing) {
    if (Matches(rule, line)) return E_FAIL;
  }
  // The sum is taken in 64 bits; in 32 bits an offset of 0xFFFFFFF0 plus 32 bytes would wrap to 16
  // and pass. A range ending exactly at the buffer's end is accepted.
  if (std::uint64_t{offset} + byte_count > bytes.size()) return D3DERR_INVALIDCALL;
  std::memcpy(bytes.data() + offset, source, byte_count);
  return D3D_OK;
}

void FakeDevice::SetRenderState(std::uint32_t state, std::uint32_t value) {
  world_->Call(Join({"SetRenderState", N(state), N(value)}));
  // Stored after Call returns, so a failing rule leaves the earlier value in place. The material
  // and the transforms are kept the same way.
  render_states[state] = value;
}
void FakeDevice::SetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                      std::uint32_t value) {
  world_->Call(Join({"SetTextureStageState", N(stage), N(state), N(value)}));
}
void FakeDevice::SetMaterial(const D3DMATERIAL8& new_material) {
  world_->Call("SetMaterial");
  material = new_material;
}
Handle<Direct3DVertexBuffer8> FakeDevice::CreateVertexBuffer(std::uint32_t length,
                                                             std::uint32_t usage, std::uint32_t fvf,
                                                             std::uint32_t pool) {
  if (!world_->Create(Join({"CreateVertexBuffer", N(length), N(usage), N(fvf), N(pool)})))
    return {};
  // The number advances only when a buffer is really made, and index buffers share the counter: a
  // vertex buffer followed by an index buffer gives vb1 and ib2.
  return MakeHandle<FakeVertexBuffer>(world_, "vb" + N(++world_->next_buffer_id), length);
}
Handle<Direct3DIndexBuffer8> FakeDevice::CreateIndexBuffer(std::uint32_t length,
                                                           std::uint32_t usage,
                                                           std::uint32_t format,
                                                           std::uint32_t pool) {
  if (!world_->Create(Join({"CreateIndexBuffer", N(length), N(usage), N(format), N(pool)})))
    return {};
  return MakeHandle<FakeIndexBuffer>(world_, "ib" + N(++world_->next_buffer_id), length);
}
void FakeDevice::SetVertexShader(std::uint32_t fvf) {
  world_->Call(Join({"SetVertexShader", N(fvf)}));
}
void FakeDevice::SetTransform(std::uint32_t state, const D3DMATRIX& matrix) {
  // The log names just the transform's number; a test reads the matrix itself from transforms,
  // where the latest one per number is kept.
  world_->Call(Join({"SetTransform", N(state)}));
  transforms[state] = matrix;
}
void FakeDevice::Clear(std::uint32_t rect_count, const D3DRECT*, std::uint32_t flags,
                       D3DCOLOR color, float z, std::uint32_t stencil) {
  // The depth is cut to a whole number to keep the line short: 1.0 is logged as 1, but 0.5 as 0.
  world_->Call(
      Join({"Clear", N(rect_count), N(flags), N(color), N(static_cast<int>(z)), N(stencil)}));
}
void FakeDevice::BeginScene() {
  world_->Call("BeginScene");
}
void FakeDevice::EndScene() {
  world_->Call("EndScene");
}
void FakeDevice::SetTexture(std::uint32_t stage, const Handle<Direct3DBaseTexture8>& texture) {
  world_->Call(Join({"SetTexture", N(stage), NameOf(texture)}));
}
void FakeDevice::SetStreamSource(std::uint32_t stream, const Handle<Direct3DVertexBuffer8>& buffer,
                                 std::uint32_t stride) {
  const auto* fake = dynamic_cast<const FakeVertexBuffer*>(buffer.get());
  world_->Call(Join({"SetStreamSource", N(stream), fake ? fake->name() : "Nothing", N(stride)}));
}
void FakeDevice::SetIndices(const Handle<Direct3DIndexBuffer8>& buffer,
                            std::int32_t base_vertex_index) {
  const auto* fake = dynamic_cast<const FakeIndexBuffer*>(buffer.get());
  world_->Call(Join({"SetIndices", fake ? fake->name() : "Nothing", N(base_vertex_index)}));
}
void FakeDevice::DrawIndexedPrimitive(std::uint32_t primitive_type, std::uint32_t min_index,
                                      std::uint32_t vertex_count, std::uint32_t start_index,
                                      std::uint32_t primitive_count) {
  world_->Call(Join({"DrawIndexedPrimitive", N(primitive_type), N(min_index), N(vertex_count),
                     N(start_index), N(primitive_count)}));
}
void FakeDevice::Present(const D3DRECT*, const D3DRECT*, WindowHandle, const void*) {
  world_->Call("Present");
}

void FakeSystem::Run(WindowEvents& window) {
  // Set before Form_Load, because DoEvents and UnloadWindow may be called from inside it and reach
  // the window through this pointer.
  world->events = &window;
  window.Form_Load();
}
void FakeSystem::ShowWindow() {
  world->Call("ShowWindow");
}
void FakeSystem::DoEvents() {
  world->Call("DoEvents");
  // Counted before the comparison, so the first call is number 1 and a setting of 0 never matches.
  // Equality makes the request come once, not on each later call.
  if (++world->yields == world->close_at_yield) {
    world->log.push_back("CloseRequest");
    std::int16_t cancel = 0;
    world->events->Form_Unload(cancel);
  }
}
void FakeSystem::MsgBox(const std::string& text) {
  world->Call("MsgBox " + text);
}
void FakeSystem::UnloadWindow() {
  world->Call("UnloadWindow");
  std::int16_t cancel = 0;
  // Runs the unload handler before returning, so whatever it throws, ProcessEnded included, passes
  // out through this call. The cancel value is not looked at.
  world->events->Form_Unload(cancel);
}
void FakeSystem::EndProcess() {
  // Bypasses Call so that a failing rule cannot replace the end of the process with a
  // FailureStatus, which the ignore-and-continue helper would swallow.
  world->log.push_back("EndProcess");
  throw ProcessEnded{0};
}
Handle<DirectX8> FakeSystem::CreateDirectX8() {
  // Both root objects are logged with Call and not Create, so a failing rule works on them but an
  // absent rule has no effect.
  world->Call("New DirectX8");
  return MakeHandle<FakeDirectX>(world);
}
Handle<D3DX8> FakeSystem::CreateD3DX8() {
  world->Call("New D3DX8");
  return MakeHandle<FakeD3DX>(world, "D3DXUtil");
}

void FakeSystem::SetFrameKeys(const FrameKeyBindings& keys) {
  std::string line = "SetFrameKeys";
  for (const auto* action : {&keys.screenshot, &keys.frame_rate, &keys.window_mode}) {
    line += ' ';
    // Keys of one action are joined by commas and actions by spaces; an action without keys leaves
    // just its space.
    for (std::size_t i = 0; i < action->size(); ++i)
      line += (i == 0 ? "" : ",") + std::string(NameOfKey((*action)[i]));
  }
  world->Call(line);
}
void FakeSystem::SetVolume(float gain) {
  // std::to_string writes six decimals, so a gain of 0.5 is logged as "Volume 0.500000".
  world->Call("Volume " + std::to_string(gain));
}
void FakeSystem::GrabMouse(bool grab) {
  world->Call(grab ? "GrabMouse yes" : "GrabMouse no");
}
void FakeSystem::SetFrameCap(const FrameCap& cap) {
  using Kind = FrameCap::Kind;
  // The number is read for kRate alone: a rate of 60 gives "FrameCap 60".
  world->Call(cap.kind == Kind::kDisplay ? "FrameCap display"
              : cap.kind == Kind::kOff   ? "FrameCap off"
                                         : "FrameCap " + std::to_string(cap.per_second));
}
void FakeSystem::ShowPanel(std::vector<std::string> lines) {
  // The count is taken before the lines are moved away. If a failing rule throws here, the earlier
  // panel stays.
  world->Call("ShowPanel " + std::to_string(lines.size()));
  world->panel = std::move(lines);
}

// Gives the status carried by ProcessEnded, or -1 with a "LoadReturned" line when Form_Load comes
// back without ending the process. Other exceptions pass through to the test.
int FakeSystem::RunToEnd(WindowEvents& window) {
  try {
    Run(window);
  } catch (const ProcessEnded& ended) {
    return ended.status;
  }
  world->log.push_back("LoadReturned");
  return -1;
}

}  // namespace platform::fake
