/*
 * Wires the headless system to the software device in one of two forms: with a Form1 that makes
 * its own device in Init, or with a bare device made in the constructor. Calls that drive the
 * program reach it through form(), which throws in the bare form, while device() serves both. Init
 * has to come before CutRoom and Render; Walk instead hands the form to the system's Run.
 */
#include "tools/harness.h"

#include <stdexcept>

#include "camera/module1.h"
#include "platform/checked.h"
#include "platform/soft/soft_graphics.h"
#include "tools/room_grid.h"

namespace tools {

// The members are built in declaration order: system_ takes capture_ and form_ takes system_, so
// reordering them in the class would pass on objects not yet built.
Harness::Harness(std::string media_dir, int render_threads, platform::PresentTarget* target)
    : system_(std::move(media_dir), target ? *target : capture_,
              std::make_shared<platform::soft::SoftGraphics>(render_threads)),
      form_(std::make_unique<app::Form1>(system_)) {
  camera::BuildTrigTables();
}

Harness::Harness(DeviceOnly size, int render_threads)
    : system_("", capture_, std::make_shared<platform::soft::SoftGraphics>(render_threads)) {
  platform::D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = size.width;
  params.BackBufferHeight = size.height;
  params.BackBufferFormat = platform::D3DFMT_R5G6B5;
  params.BackBufferCount = 1;
  params.SwapEffect = platform::D3DSWAPEFFECT_DISCARD;
  params.EnableAutoDepthStencil = 1;
  params.AutoDepthStencilFormat = platform::D3DFMT_D16;
  d3d_ = system_.CreateDirectX8()->Direct3DCreate();
  device_ =
      d3d_->CreateDevice(platform::D3DADAPTER_DEFAULT, platform::D3DDEVTYPE_HAL, system_.hWnd(),
                         platform::D3DCREATE_SOFTWARE_VERTEXPROCESSING, params);
  // A refused size comes back as an empty handle, turned into an exception here so that no bare
  // harness exists without a device.
  if (!device_) throw platform::NoObjectError("the software device refused the back buffer");
}

app::Form1& Harness::form() {
  if (!form_) throw std::logic_error("a device-only harness has no program");
  return *form_;
}

void Harness::SetBackBuffer(std::uint32_t width, std::uint32_t height) {
  form().BackBufferWidth = width;
  form().BackBufferHeight = height;
}

void Harness::Init() {
  form().Init();
}

long Harness::CutRoom(int cells) {
  app::Form1& program = form();
  if (!program.Device) throw platform::NoObjectError("no device to cut the room for: Init first");
  const RoomGrid grid = tools::CutRoom(program.RoomVertices, cells);
  const auto vertex_bytes =
      static_cast<std::uint32_t>(grid.vertices.size() * sizeof(scene::MeshVertex));
  const auto index_bytes = static_cast<std::uint32_t>(grid.indices.size() * sizeof(std::uint16_t));
  auto vb = program.Device->CreateVertexBuffer(vertex_bytes, 0, scene::kMeshVertexFormat,
                                               platform::D3DPOOL_DEFAULT);
  auto ib = program.Device->CreateIndexBuffer(index_bytes, 0, platform::D3DFMT_INDEX16,
                                              platform::D3DPOOL_DEFAULT);
  if (!vb || !ib) throw platform::NoObjectError("no buffers for the cut room");
  // Both buffers are filled before the form is touched, so a failure up to here leaves the old
  // room whole.
  if (vb->Fill(0, vertex_bytes, 0, grid.vertices.data()) != platform::D3D_OK ||
      ib->Fill(0, index_bytes, 0, grid.indices.data()) != platform::D3D_OK)
    throw platform::NoObjectError("the cut room's buffers refused their contents");
  program.RoomVB = vb;
  program.RoomIB = ib;
  // The draws belong to the new buffers, so all three are replaced together.
  program.RoomDraws = grid.draws;
  return SceneTriangles(cells);
}

const platform::soft::Frame& Harness::Render(const CameraPose& pose) {
  ShowPose(form(), pose);
  form().Render();
  // With an outside target the frame went there, and this picture is not the one just drawn.
  return capture_.last();
}

int Harness::Walk(std::vector<platform::ScriptFrame> frames) {
  app::Form1& program = form();
  system_.script().frames.assign(std::make_move_iterator(frames.begin()),
                                 std::make_move_iterator(frames.end()));
  try {
    // The program's exit arrives as an exception carrying its status; a plain return from Run
    // counts as 0.
    system_.Run(program);
  } catch (const platform::ProcessEnded& ended) {
    return ended.status;
  }
  return 0;
}

const platform::Handle<platform::Direct3DDevice8>& Harness::device() {
  return form_ ? form_->Device : device_;
}

platform::soft::SoftDevice& Harness::soft_device() {
  // The cast gives null for an empty handle too, so one test covers both cases.
  auto* soft = dynamic_cast<platform::soft::SoftDevice*>(device().get());
  if (!soft) throw platform::NoObjectError("no software device yet");
  return *soft;
}

}  // namespace tools
