// init.cpp -- set-up of every device and resource, in one fixed order.
//
// Each creation is tested at once and an absent object is reported by name; set-up then goes
// on. What a later step does about an absent object: input and sound steps are skipped, so
// the walk goes on without that device (a machine with no sound card still walks). Steps that
// need the display device end set-up with a message instead, since without it nothing can be
// drawn. An absent texture or buffer is not used again during set-up.
#include "app/form1.h"
#include "platform/checked.h"
#include "scene/meshes.h"

namespace app {

using namespace platform;

namespace {

// The display device is the one object the program cannot do without.
template <class T>
T& Require(const Handle<T>& object, const char* name) {
  if (!object) {
    throw NoObjectError(std::string(name) +
                        " is missing, so the walk-through has nothing to draw with");
  }
  return *object;
}

}  // namespace

std::string Form1::MediaPath(const char* literal) {
  return system_.AppPath() + literal;
}

void Form1::Init() {
  const WindowHandle window = system_.hWnd();

  // Input.
  if (!DxRoot) DxRoot = system_.CreateDirectX8();
  DInput = DxRoot->DirectInputCreate();
  if (!DInput) InitError("Direct Input DI");
  if (DInput) {
    KeyboardDevice = DInput->CreateDevice("GUID_SysKeyboard");
    MouseDevice = DInput->CreateDevice("guid_SysMouse");
  }
  if (!KeyboardDevice) InitError("Keyboard");
  if (!MouseDevice) InitError("Mouse");
  if (KeyboardDevice) KeyboardDevice->SetCommonDataFormat(DIFORMAT_KEYBOARD);
  if (MouseDevice) MouseDevice->SetCommonDataFormat(DIFORMAT_MOUSE);
  constexpr std::int32_t kInputSharing = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  if (KeyboardDevice) KeyboardDevice->SetCooperativeLevel(window, kInputSharing);
  if (MouseDevice) MouseDevice->SetCooperativeLevel(window, kInputSharing);
  if (KeyboardDevice) KeyboardDevice->Acquire();
  if (MouseDevice) MouseDevice->Acquire();
  // Game controllers are a choice of the user's, not a need: a platform without them says
  // nothing.
  if (DInput) PadDevice = DInput->CreateDevice("GUID_GameController");
  if (PadDevice) {
    PadDevice->SetCommonDataFormat(DIFORMAT_PAD);
    PadDevice->SetCooperativeLevel(window, kInputSharing);
    PadDevice->Acquire();
  }

  // Sound.
  if (SoundWanted) InitSound(window);

  // The full-screen display device.
  if (!DxRoot) DxRoot = system_.CreateDirectX8();
  D3D = DxRoot->Direct3DCreate();
  if (!D3D) InitError("Direct 3D D3D");
  PresentParams.BackBufferWidth = BackBufferWidth;
  PresentParams.BackBufferHeight = BackBufferHeight;
  PresentParams.BackBufferFormat = D3DFMT_R5G6B5;
  PresentParams.BackBufferCount = 1;
  PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  PresentParams.Windowed = 0;
  PresentParams.EnableAutoDepthStencil = 1;
  PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
  Device = Require(D3D, "Direct3D")
               .CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, PresentParams);
  if (!Device) InitError("D3Ddevice");
  Direct3DDevice8& device = Require(Device, "The display device");
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device.SetRenderState(D3DRS_LIGHTING, static_cast<std::uint32_t>(-1));
  device.SetRenderState(D3DRS_AMBIENT, 0xFFFFFF);
  device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  Material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};

  // Textures.
  if (!D3DXUtil) D3DXUtil = system_.CreateD3DX8();
  Texture1 = D3DXUtil->CreateTextureFromFile(Device, MediaPath("\\UVMAP.bmp"));
  if (!Texture1) InitError("Texture1");
  Texture2 = D3DXUtil->CreateTextureFromFile(Device, MediaPath("\\floor.bmp"));
  if (!Texture2) InitError("Texture2");
  Texture3 = D3DXUtil->CreateTextureFromFile(Device, MediaPath("\\stucco8.bmp"));
  if (!Texture3) InitError("Texture3");
  device.SetMaterial(Material);

  // Buffers.
  using scene::kIndexBufferBytes;
  using scene::kMeshVertexFormat;
  using scene::kVertexBufferBytes;
  CubeVB = device.CreateVertexBuffer(kVertexBufferBytes, 0, kMeshVertexFormat, D3DPOOL_DEFAULT);
  if (!CubeVB) InitError("Vertex Buffer");
  RoomVB = device.CreateVertexBuffer(kVertexBufferBytes, 0, kMeshVertexFormat, D3DPOOL_DEFAULT);
  if (!RoomVB) InitError("Vertex Buffer2");
  CubeIB = device.CreateIndexBuffer(kIndexBufferBytes, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  if (!CubeIB) InitError("Index Buffer");
  RoomIB = device.CreateIndexBuffer(kIndexBufferBytes, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  if (!RoomIB) InitError("Index Buffer2");

  BuildGeometry();
  device.SetVertexShader(kMeshVertexFormat);
}

// The start sound gets the all-zero description: no volume or rate control.
void Form1::InitSound(platform::WindowHandle window) {
  if (!DxRoot) DxRoot = system_.CreateDirectX8();
  DSound = DxRoot->DirectSoundCreate("");
  if (!DSound) InitError("Direct Sound DS");
  if (DSound) DSound->SetCooperativeLevel(window, DSSCL_NORMAL);
  if (DSound) StartSound = DSound->CreateSoundBufferFromFile(MediaPath("\\logoff.wav"), SoundDesc);
  if (!StartSound) InitError("Sound");
  SoundDesc.lFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
  if (DSound) StepSound = DSound->CreateSoundBufferFromFile(MediaPath("\\step.wav"), SoundDesc);
  if (!StepSound) InitError("StepSound");
  if (StepSound) {
    StepSound->SetVolume(-1000);  // -10 dB
    StepSound->SetFrequency(7540);
  }
}

void Form1::BuildGeometry() {
  auto build = [this](const auto& rows, auto& vertices) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const scene::VertexRow& r = rows[k];
      vertices[k] = MakeVertex(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    }
  };
  build(scene::kCubeRows, CubeVertices);
  build(scene::kRoomRows, RoomVertices);
  // The fills' statuses are not examined: a failed fill leaves a buffer the device draws
  // whatever it holds from.
  FillVertexBuffer(CubeVB, 0, scene::kVertexBufferBytes, 0, CubeVertices.data());
  FillVertexBuffer(RoomVB, 0, scene::kVertexBufferBytes, 0, RoomVertices.data());
  MakeIndices(scene::kCubeIndexList);
  MakeIndices2(scene::kRoomIndexList);
  FillIndexBuffer(CubeIB, 0, scene::kIndexBufferBytes, 0, CubeIndices.data());
  FillIndexBuffer(RoomIB, 0, scene::kIndexBufferBytes, 0, RoomIndices.data());
}

}  // namespace app
