#include "tools/harness.h"

#include <stdexcept>

#include "camera/module1.h"

namespace tools {

Harness::Harness(std::string media_dir, int render_threads, platform::soft::PresentTarget* target)
    : system_(std::move(media_dir), target ? *target : capture_, render_threads),
      form_(std::make_unique<app::Form1>(system_)) {
  camera::BuildTrigTables();
}

Harness::Harness(DeviceOnly size, int render_threads) : system_("", capture_, render_threads) {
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
  if (!device_) throw platform::NoObjectError("the software device refused the back buffer");
}

app::Form1& Harness::form() {
  if (!form_) throw std::logic_error("a device-only harness has no program");
  return *form_;
}

void Harness::Init() {
  form().Init();
}

const platform::soft::Frame& Harness::Render(const CameraPose& pose) {
  ShowPose(form(), pose);
  form().Render();
  return capture_.last();
}

int Harness::Walk(std::vector<platform::ScriptFrame> frames) {
  app::Form1& program = form();
  system_.script().frames.assign(std::make_move_iterator(frames.begin()),
                                 std::make_move_iterator(frames.end()));
  try {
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
  auto* soft = dynamic_cast<platform::soft::SoftDevice*>(device().get());
  if (!soft) throw platform::NoObjectError("no software device yet");
  return *soft;
}

}  // namespace tools
