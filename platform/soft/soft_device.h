// soft_device.h -- Direct3D 8 in our own software rasterizer: the device, its buffers and
// textures, and the Direct3D object that creates devices on a window's presentation target.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d8.h"
#include "platform/graphics.h"
#include "platform/soft/rasterizer.h"
#include "platform/soft/render_queue.h"

namespace platform::soft {

// A texture of power-of-two size in the rasterizer's paired, expanded R5G6B5 layout.
class SoftTexture : public Direct3DTexture8 {
 public:
  // `texels`: rows of expanded texels, top to bottom.
  SoftTexture(int log2_width, int log2_height, const std::vector<std::uint32_t>& texels);
  TextureView view(bool bilinear) const {
    return {pairs_.data(), log2_width_, log2_height_, bilinear};
  }
  int width() const { return 1 << log2_width_; }
  int height() const { return 1 << log2_height_; }
  // New texels in place, as many as before (a locked and rewritten texture): draws not yet
  // run take them. The version counts the rewrites, so that a frame is never taken for one
  // drawn with the old texels.
  void Rewrite(const std::vector<std::uint32_t>& texels);
  std::uint64_t version() const { return version_; }

 private:
  int log2_width_, log2_height_;
  std::vector<std::uint64_t> pairs_;
  std::uint64_t version_ = 0;
};

class SoftVertexBuffer : public Direct3DVertexBuffer8 {
 public:
  SoftVertexBuffer(std::uint32_t length, std::uint32_t fvf) : fvf(fvf), bytes(length) {}
  HRESULT Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
               const void* source) override;
  std::uint32_t fvf;
  std::vector<std::uint8_t> bytes;
};

class SoftIndexBuffer : public Direct3DIndexBuffer8 {
 public:
  explicit SoftIndexBuffer(std::uint32_t length) : bytes(length) {}
  HRESULT Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
               const void* source) override;
  std::uint32_t count() const { return static_cast<std::uint32_t>(bytes.size() / 2); }
  std::uint16_t at(std::uint32_t i) const {
    return static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  std::vector<std::uint8_t> bytes;  // 16-bit little-endian indices
};

class SoftDevice : public Direct3DDevice8 {
 public:
  // Draws are carried out at Present (or when the picture is read) on `threads` threads.
  SoftDevice(PresentTarget& target, int width, int height, bool depth_buffer, int threads = 1);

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

  int width() const { return width_; }
  int height() const { return height_; }
  // The picture so far: what has been drawn is carried out first.
  const std::vector<std::uint16_t>& back_buffer() {
    Flush();
    return color_;
  }
  const std::vector<std::uint16_t>& depth_buffer() {
    Flush();
    return depth_;
  }
  int threads() const { return queue_.threads(); }
  // Test hook: from now on, counts per pixel how many triangles cover it, depth test or not.
  // What was drawn before is carried out first, uncounted.
  void CountCoverage() {
    Flush();
    coverage_.assign(color_.size(), 0);
  }
  // The counts so far: what has been drawn is carried out first.
  const std::vector<std::uint16_t>& coverage() {
    Flush();
    return coverage_;
  }

 private:
  PresentTarget& target_;
  int width_, height_;
  std::vector<std::uint16_t> color_, depth_;
  std::vector<std::uint16_t> coverage_;  // empty unless counted

  std::array<std::uint32_t, 256> render_states_{};
  std::array<std::array<std::uint32_t, 32>, 8> stage_states_{};
  D3DMATERIAL8 material_{};
  D3DMATRIX world_, view_, projection_;
  std::uint32_t fvf_ = 0;
  bool in_scene_ = false;

  Handle<Direct3DBaseTexture8> texture_;
  Handle<Direct3DVertexBuffer8> stream_;
  std::uint32_t stride_ = 0;
  Handle<Direct3DIndexBuffer8> indices_;
  std::int32_t base_vertex_index_ = 0;

  RenderQueue queue_;
  // A frame whose commands are the last presented frame's, with the same texture contents, is
  // not drawn again when the target still shows it. The frame being recorded has had nothing
  // run yet (no picture read mid-frame), and the queue's last run is the whole of the frame
  // the target was given.
  bool frame_whole_ = true;
  bool last_whole_ = false;

  // Runs what is recorded; a picture read mid-frame leaves the frame out of the comparison.
  void Flush();
  void Run();
  bool RepeatsLastFrame();
};

class SoftDirect3D8 : public Direct3D8 {
 public:
  explicit SoftDirect3D8(TargetLookup lookup, int threads = 1)
      : lookup_(std::move(lookup)), threads_(threads) {}
  Handle<Direct3DDevice8> CreateDevice(std::uint32_t adapter, std::uint32_t device_type,
                                       WindowHandle focus_window, std::uint32_t behaviour_flags,
                                       D3DPRESENT_PARAMETERS& params) override;

 private:
  TargetLookup lookup_;
  int threads_;
};

}  // namespace platform::soft
