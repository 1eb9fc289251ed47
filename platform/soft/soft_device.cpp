// soft_device.cpp -- the device's state, its checks, vertex processing and drawing.
#include "platform/soft/soft_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/media/colour.h"

namespace platform::soft {
namespace {

constexpr std::uint32_t kMaxBufferBytes = 64u << 20;  // far beyond any mesh of the program
// No target is wider than RenderQueue::kTileWidth (4096), so at the default tile width one tile
// spans whole rows of the picture.
constexpr int kMaxTargetSide = 4096;
constexpr std::uint32_t kD3DFVF_DIFFUSE = 0x040;
constexpr std::uint32_t kD3DFVF_SPECULAR = 0x080;
constexpr std::uint32_t kD3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr std::uint32_t kD3DFVF_POSITION_MASK = 0x00E;
constexpr std::uint32_t kD3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr std::uint32_t kD3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr std::uint32_t kD3DCLEAR_STENCIL = 4;

// Throws rather than returning a status, so the lines after a failed check do not run. The setters
// call it before they assign, so a refused call leaves the device's state as it was.
[[noreturn]] void Fail(const char* operation, const std::string& why) {
  throw FailureStatus(D3DERR_INVALIDCALL, std::string(operation) + ": " + why);
}

D3DMATRIX Identity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// Plain row-by-column product. Direct3D multiplies row vectors from the left, so the transform in
// `a` takes effect before the one in `b`.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

// Clamping keeps a channel inside its own bits; without it a value above 1 would spill into its
// neighbour. Halves round away from zero: 0.5 gives 16 of 31 and 32 of 63, so mid grey packs to
// (16 << 11) | (32 << 5) | 16 = 0x8410.
std::uint16_t To565(float r, float g, float b) {
  auto channel = [](float value, int levels) {
    return static_cast<unsigned>(std::lround(std::clamp(value, 0.0f, 1.0f) * levels));
  };
  return static_cast<std::uint16_t>((channel(r, 31) << 11) | (channel(g, 63) << 5) |
                                    channel(b, 31));
}

// Byte layout of the flexible vertex formats the device draws: a position of three floats,
// then the optional normal, colours and texture coordinate sets.
struct VertexLayout {
  std::uint32_t size = 0;
  std::uint32_t texcoord_offset = 0;
  bool has_texcoord = false;
};

// Walks the optional parts in the order they lie in a vertex, adding up their sizes. A position, a
// normal and one texture coordinate set give 12 + 12 = 24 for texcoord_offset and 24 + 8 = 32 for
// size. On false, `layout` is left untouched.
bool LayoutOf(std::uint32_t fvf, VertexLayout& layout) {
  if ((fvf & kD3DFVF_POSITION_MASK) != D3DFVF_XYZ) return false;
  // A bit outside this set may stand for data of unknown size, which would put the offsets below
  // out of step with the vertex, so the format is refused.
  const std::uint32_t known = kD3DFVF_POSITION_MASK | D3DFVF_NORMAL | kD3DFVF_DIFFUSE |
                              kD3DFVF_SPECULAR | kD3DFVF_TEXCOUNT_MASK;
  if ((fvf & ~known) != 0) return false;
  std::uint32_t size = 12;
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & kD3DFVF_DIFFUSE) size += 4;
  if (fvf & kD3DFVF_SPECULAR) size += 4;
  // The field has four bits and could say 15; eight sets is Direct3D's limit.
  const std::uint32_t sets = (fvf & kD3DFVF_TEXCOUNT_MASK) >> 8;
  if (sets > 8) return false;
  layout.texcoord_offset = size;
  layout.has_texcoord = sets > 0;
  // A set is two floats. Draws read the first set alone, but the others must count here, because
  // the stride and the buffer's range are checked against this size.
  layout.size = size + 8 * sets;
  return true;
}

// Shared by vertex and index buffers. The end of the range is summed in 64 bits: in 32, offset
// 0xFFFFFFF0 plus 32 bytes would wrap to 16 and pass the check.
HRESULT FillBytes(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t byte_count,
                  const void* source) {
  // Refused unless the whole range lies inside the buffer; nothing is written then.
  if (source == nullptr || std::uint64_t{offset} + byte_count > bytes.size()) {
    return D3DERR_INVALIDCALL;
  }
  // A fill of no bytes succeeds and changes nothing, even with an offset just at the buffer's end.
  if (byte_count > 0) std::memcpy(bytes.data() + offset, source, byte_count);
  return D3D_OK;
}

}  // namespace

// Unlike Rewrite, this does not check the number of texels. BuildTexelPairs gets only a pointer
// and the two log2 sizes, so the caller must pass a full width x height of them.
SoftTexture::SoftTexture(int log2_width, int log2_height, const std::vector<std::uint32_t>& texels)
    : log2_width_(log2_width),
      log2_height_(log2_height),
      pairs_(TexelPairCount(log2_width, log2_height)) {
  BuildTexelPairs(texels.data(), log2_width, log2_height, pairs_.data());
}

// The size is fixed for the texture's life and the pairs are rebuilt in the same storage. Texels
// are read when the queue runs, so a draw recorded earlier but not yet run samples the new ones.
void SoftTexture::Rewrite(const std::vector<std::uint32_t>& texels) {
  if (texels.size() != static_cast<std::size_t>(width()) * height()) {
    Fail("Rewrite", std::to_string(texels.size()) + " texels for a texture of " +
                        std::to_string(width()) + " x " + std::to_string(height()));
  }
  BuildTexelPairs(texels.data(), log2_width_, log2_height_, pairs_.data());
  // RepeatsLastFrame copies this number into the draws. Without the step, a frame with the same
  // commands but new texels would pass for the last one and not be drawn.
  ++version_;
}

// Draws copy their vertices and indices as they are recorded, so filling a buffer again changes
// later draws only. The flags argument is ignored.
HRESULT SoftVertexBuffer::Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t,
                               const void* source) {
  return FillBytes(bytes, offset, byte_count, source);
}

HRESULT SoftIndexBuffer::Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t,
                              const void* source) {
  return FillBytes(bytes, offset, byte_count, source);
}

// An empty depth_ is how the device knows it has no depth buffer: Clear, the draws and Run all
// test for that. Depth starts at 0xFFFF, the value that clearing to z = 1 gives.
SoftDevice::SoftDevice(PresentTarget& target, int width, int height, bool depth_buffer, int threads)
    : target_(target),
      width_(width),
      height_(height),
      color_(static_cast<std::size_t>(width) * height),
      depth_(depth_buffer ? static_cast<std::size_t>(width) * height : 0, 0xFFFF),
      world_(Identity()),
      view_(Identity()),
      projection_(Identity()),
      queue_(threads) {
  // The device's defaults: depth test on when there is a depth buffer, counter-clockwise
  // culling, solid fill, lighting on, no ambient light, point filtering.
  render_states_[D3DRS_ZENABLE] = depth_buffer ? 1 : 0;
  render_states_[D3DRS_CULLMODE] = 3;
  render_states_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  render_states_[D3DRS_LIGHTING] = 1;
  for (auto& stage : stage_states_) {
    stage[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    stage[D3DTSS_MINFILTER] = D3DTEXF_POINT;
  }
}

// Only the state's number is checked; the value is stored as it comes. Draws read the states when
// they are recorded, so a change does not reach draws already in the queue.
void SoftDevice::SetRenderState(std::uint32_t state, std::uint32_t value) {
  if (state >= render_states_.size())
    Fail("SetRenderState", "no render state " + std::to_string(state));
  render_states_[state] = value;
}

void SoftDevice::SetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                      std::uint32_t value) {
  if (stage >= stage_states_.size() || state >= stage_states_[0].size()) {
    Fail("SetTextureStageState",
         "no state " + std::to_string(state) + " on stage " + std::to_string(stage));
  }
  stage_states_[stage][state] = value;
}

// Kept whole, though a draw uses just the ambient and emissive colours.
void SoftDevice::SetMaterial(const D3DMATERIAL8& material) {
  material_ = material;
}

// Format 0 means that none is stated, and is accepted. Otherwise the layout is worked out only to
// refuse unsupported formats: draws go by the format given to SetVertexShader, not the buffer's.
// Usage and pool are ignored.
Handle<Direct3DVertexBuffer8> SoftDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t,
                                                             std::uint32_t fvf, std::uint32_t) {
  VertexLayout layout;
  if (fvf != 0 && !LayoutOf(fvf, layout)) {
    Fail("CreateVertexBuffer", "vertex format " + std::to_string(fvf) + " is not supported");
  }
  if (length == 0 || length > kMaxBufferBytes) {
    Fail("CreateVertexBuffer", "length " + std::to_string(length) + " bytes is out of range");
  }
  return MakeHandle<SoftVertexBuffer>(length, fvf);
}

Handle<Direct3DIndexBuffer8> SoftDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t,
                                                           std::uint32_t format, std::uint32_t) {
  if (format != D3DFMT_INDEX16) {
    Fail("CreateIndexBuffer",
         "index format " + std::to_string(format) + " is not supported (16-bit only)");
  }
  // An odd length would end in half an index.
  if (length == 0 || length > kMaxBufferBytes || length % 2 != 0) {
    Fail("CreateIndexBuffer", "length " + std::to_string(length) + " bytes is out of range");
  }
  return MakeHandle<SoftIndexBuffer>(length);
}

// Takes a vertex format code. A refused one leaves the former format in force; the draw works out
// the layout again for its offsets.
void SoftDevice::SetVertexShader(std::uint32_t fvf) {
  VertexLayout layout;
  if (!LayoutOf(fvf, layout)) {
    Fail("SetVertexShader", "vertex format " + std::to_string(fvf) + " is not supported");
  }
  fvf_ = fvf;
}

// The three matrices are kept apart and multiplied at each draw, so they may be set in any order,
// and setting one does not move geometry already recorded.
void SoftDevice::SetTransform(std::uint32_t state, const D3DMATRIX& matrix) {
  switch (state) {
    case D3DTS_WORLD:
      world_ = matrix;
      break;
    case D3DTS_VIEW:
      view_ = matrix;
      break;
    case D3DTS_PROJECTION:
      projection_ = matrix;
      break;
    default:
      Fail("SetTransform", "transform " + std::to_string(state) + " is not supported");
  }
}

// Records the clear; no pixel changes until the queue runs. It may be called outside BeginScene
// and EndScene, and no rectangles means the whole target.
void SoftDevice::Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                       D3DCOLOR color, float z, std::uint32_t) {
  if (rect_count > 0 && rects == nullptr) Fail("Clear", "rectangle count without rectangles");
  if (flags & kD3DCLEAR_STENCIL) Fail("Clear", "the device has no stencil buffer");
  if ((flags & D3DCLEAR_ZBUFFER) && depth_.empty()) Fail("Clear", "the device has no depth buffer");
  const std::uint16_t colour16 = media::ArgbTo565(color);
  // Scales 0 ... 1 to the full 16 bits, rounding: 0.5 gives 32767.5 and so 32768.
  const auto depth16 =
      static_cast<std::uint16_t>(std::lround(std::clamp(z, 0.0f, 1.0f) * 65535.0f));
  const D3DRECT whole{0, 0, width_, height_};
  const std::uint32_t count = rect_count == 0 ? 1 : rect_count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const D3DRECT& r = rect_count == 0 ? whole : rects[i];
    // On a target 800 wide, x from -10 to 50 becomes 0 to 50, while 900 to 1000 becomes 800 to
    // 800, which is empty.
    const D3DRECT clamped{std::clamp(r.x1, 0, width_), std::clamp(r.y1, 0, height_),
                          std::clamp(r.x2, 0, width_), std::clamp(r.y2, 0, height_)};
    // Rectangles that are empty, reversed or wholly outside are skipped here, so they put no
    // command in the queue.
    if (clamped.x1 >= clamped.x2 || clamped.y1 >= clamped.y2) continue;
    queue_.Clear((flags & D3DCLEAR_TARGET) != 0, (flags & D3DCLEAR_ZBUFFER) != 0, colour16, depth16,
                 clamped);
  }
}

// The scene is just a flag that draws require. Neither call runs the queue; Flush and Present do.
void SoftDevice::BeginScene() {
  if (in_scene_) Fail("BeginScene", "already inside BeginScene");
  in_scene_ = true;
}

void SoftDevice::EndScene() {
  if (!in_scene_) Fail("EndScene", "no BeginScene to end");
  in_scene_ = false;
}

void SoftDevice::SetTexture(std::uint32_t stage, const Handle<Direct3DBaseTexture8>& texture) {
  if (stage >= stage_states_.size()) Fail("SetTexture", "no stage " + std::to_string(stage));
  // The queue needs this device's own texel layout, so foreign textures are turned away here. A
  // null handle is allowed and unbinds the texture.
  if (texture && dynamic_cast<SoftTexture*>(texture.get()) == nullptr) {
    Fail("SetTexture", "the texture does not belong to this device");
  }
  // Other stages are checked but not kept, since a draw samples stage 0 alone.
  if (stage == 0) texture_ = texture;
}

void SoftDevice::SetStreamSource(std::uint32_t stream, const Handle<Direct3DVertexBuffer8>& buffer,
                                 std::uint32_t stride) {
  if (stream >= 16) Fail("SetStreamSource", "no stream " + std::to_string(stream));
  if (buffer && dynamic_cast<SoftVertexBuffer*>(buffer.get()) == nullptr) {
    Fail("SetStreamSource", "the vertex buffer does not belong to this device");
  }
  // Only zero is refused here. Whether the stride holds a whole vertex depends on the format,
  // which may be set later, so the draw checks that.
  if (buffer && stride == 0) Fail("SetStreamSource", "stride 0");
  if (stream == 0) {
    stream_ = buffer;
    stride_ = stride;
  }
}

void SoftDevice::SetIndices(const Handle<Direct3DIndexBuffer8>& buffer,
                            std::int32_t base_vertex_index) {
  if (buffer && dynamic_cast<SoftIndexBuffer*>(buffer.get()) == nullptr) {
    Fail("SetIndices", "the index buffer does not belong to this device");
  }
  indices_ = buffer;
  // Not checked here, and it may be negative: what counts is its sum with the draw's min_index,
  // which the draw checks.
  base_vertex_index_ = base_vertex_index;
}

// Works in three steps: check the arguments against the bound buffers, record a draw with its
// corners and vertices copied, then fix its colour, texture and tests from the current states.
// Nothing is transformed or drawn here.
void SoftDevice::DrawIndexedPrimitive(std::uint32_t primitive_type, std::uint32_t min_index,
                                      std::uint32_t vertex_count, std::uint32_t start_index,
                                      std::uint32_t primitive_count) {
  constexpr const char* kOp = "DrawIndexedPrimitive";
  // Everything is checked before anything is read: a bad draw is a status, never a stray read.
  if (!in_scene_) Fail(kOp, "outside BeginScene and EndScene");
  if (primitive_type != D3DPT_TRIANGLELIST) {
    Fail(kOp, "primitive type " + std::to_string(primitive_type) + " is not supported");
  }
  if (primitive_count == 0) Fail(kOp, "no primitives");
  VertexLayout layout;
  if (!LayoutOf(fvf_, layout)) Fail(kOp, "no vertex format set");
  const auto* vb = dynamic_cast<const SoftVertexBuffer*>(stream_.get());
  const auto* ib = dynamic_cast<const SoftIndexBuffer*>(indices_.get());
  if (vb == nullptr) Fail(kOp, "no vertex buffer on stream 0");
  if (ib == nullptr) Fail(kOp, "no index buffer");
  // A longer stride is fine: the extra bytes of each record are passed over.
  if (stride_ < layout.size)
    Fail(kOp, "stride " + std::to_string(stride_) + " is shorter than a vertex");
  // Summed in 64 bits because the product can pass 32: 1,431,655,766 triangles would wrap to 2
  // indices and look harmless.
  const std::uint64_t index_end = std::uint64_t{start_index} + 3ull * primitive_count;
  if (index_end > ib->count()) Fail(kOp, "index range beyond the index buffer");
  // Signed, since a negative base is valid as long as the sum is not: base -10 with min_index 12
  // starts at record 2. With base 100, min_index 4 and 24 vertices the records are 104 to 127, and
  // end_record is 128.
  const std::int64_t first_record = std::int64_t{base_vertex_index_} + min_index;
  const std::int64_t end_record = first_record + vertex_count;
  // The last vertex needs its own bytes but not a full stride: three records of stride 40 and size
  // 32 need 2 * 40 + 32 = 112 bytes. The tests for no vertices and a negative start come first, so
  // the cast does not meet a negative number.
  if (vertex_count == 0 || first_record < 0 ||
      static_cast<std::uint64_t>(end_record - 1) * stride_ + layout.size > vb->bytes.size()) {
    Fail(kOp, "vertex range beyond the vertex buffer");
  }
  // The reference points into the queue's vector of commands, so it is good only until another
  // command is recorded.
  RenderQueue::Draw& draw = queue_.AddDraw();
  // The corners, checked as they are copied: a draw refused here is taken back unrecorded.
  // One pass that the compiler vectorises, the largest corner checked after it; the first one
  // out of range is looked for only to name it.
  const auto corner_count = static_cast<std::size_t>(index_end - start_index);
  // The new elements are uninitialised; the loop below writes each of them.
  draw.corners.resize(corner_count);
  const std::uint8_t* index_bytes = ib->bytes.data() + 2 * std::size_t{start_index};
  std::uint32_t* corners = draw.corners.data();
  std::uint32_t largest = 0;
  for (std::size_t i = 0; i < corner_count; ++i) {
    // Put together from bytes, low byte first, so neither the buffer's alignment nor the machine's
    // byte order matters: 0x34, 0x12 reads as 0x1234.
    const std::uint32_t index = index_bytes[2 * i] | (std::uint32_t{index_bytes[2 * i + 1]} << 8);
    // Corners count from the draw's first copied vertex. With min_index 10, index 12 becomes
    // corner 2, and index 7 becomes 4294967293, so the one comparison with vertex_count catches
    // indices on both sides of the range.
    corners[i] = index - min_index;  // an index below min_index wraps to a large corner
    largest = std::max(largest, corners[i]);
  }
  if (largest >= vertex_count) {
    const std::uint32_t* bad =
        std::find_if(corners, corners + corner_count,
                     [&](std::uint32_t corner) { return corner >= vertex_count; });
    // Adding min_index back undoes the wrap, so the message names the index as it stands in the
    // buffer. It is read before the draw is dropped, because `bad` points into the draw's corners.
    const std::uint32_t index = *bad + min_index;
    // This must come before Fail throws, or a draw without vertices or state would stay in the
    // queue and be run.
    queue_.DropLastDraw();
    Fail(kOp, "index " + std::to_string(index) + " outside the vertex range");
  }
  // The range's positions and texture coordinates as they are now (the buffer may be filled
  // again before the picture is drawn); the queue's threads transform them.
  draw.model_to_clip = Multiply(Multiply(world_, view_), projection_);
  draw.vertices.resize(vertex_count);
  for (std::uint32_t k = 0; k < vertex_count; ++k) {
    const std::uint8_t* record =
        vb->bytes.data() + static_cast<std::size_t>(first_record + k) * stride_;
    ClipVertex& out = draw.vertices[k];
    // Copies x, y and z in one go, so ClipVertex must keep them as three floats in a row. memcpy,
    // because a record may start at any byte.
    std::memcpy(&out.x, record, 3 * sizeof(float));
    // The storage comes uninitialised and SameAsLast compares recordings bit for bit. What the
    // buffer does not supply therefore gets fixed values, here and for u and v below; leftovers
    // could make equal frames differ.
    out.w = 1.0f;
    if (layout.has_texcoord) {
      std::memcpy(&out.u, record + layout.texcoord_offset, 2 * sizeof(float));
    } else {
      out.u = out.v = 0.0f;
    }
  }

  // No light can be set on this device, so a lit vertex gets the ambient term alone, the
  // same for every vertex: the material's ambient times the ambient state, plus emissive.
  DrawState& state = draw.state;
  // The queue reuses its commands' storage, so without this reset an untextured or unlit draw
  // could inherit the texture or colour of an older one.
  state = DrawState{};
  if (render_states_[D3DRS_LIGHTING] != 0) {
    const D3DCOLOR ambient = render_states_[D3DRS_AMBIENT];
    // The shift picks the channel of the ambient colour: 16 red, 8 green, 0 blue. Material 0.8
    // under ambient 128 with emissive 0.1 gives 0.8 * 128 / 255 + 0.1, about 0.50. The sum may
    // exceed 1; To565 clamps it.
    auto lit = [&](float material_channel, float emissive, int shift) {
      return material_channel * static_cast<float>((ambient >> shift) & 0xFF) / 255.0f + emissive;
    };
    state.color = To565(lit(material_.Ambient.r, material_.Emissive.r, 16),
                        lit(material_.Ambient.g, material_.Emissive.g, 8),
                        lit(material_.Ambient.b, material_.Emissive.b, 0));
  }
  if (const auto* texture = dynamic_cast<const SoftTexture*>(texture_.get())) {
    // Without mip levels minification samples the one level too; magnification's filter rules.
    state.texture = texture->view(stage_states_[0][D3DTSS_MAGFILTER] == D3DTEXF_LINEAR);
    // RepeatsLastFrame also reads the texture's version through this handle.
    draw.texture = texture_;
  }
  // The state can be switched on for a device without a depth buffer. Run then passes a null depth
  // pointer, so the test must be off.
  state.depth_test = render_states_[D3DRS_ZENABLE] != 0 && !depth_.empty();
  state.cull = static_cast<int>(render_states_[D3DRS_CULLMODE]);
}

// Running part of a frame early leaves only the rest in the queue for Present. That rest no longer
// describes the whole picture, so the frame must not be compared with another. An empty queue
// changes nothing.
void SoftDevice::Flush() {
  if (!queue_.empty()) frame_whole_ = false;
  Run();
}

void SoftDevice::Run() {
  // A null depth or coverage pointer tells the queue that the device has no such buffer.
  const RenderTarget target{color_.data(), depth_.empty() ? nullptr : depth_.data(), width_,
                            height_, coverage_.empty() ? nullptr : coverage_.data()};
  queue_.Flush(target);
}

// The swap chain discards, so a frame's picture is its commands' alone. Counted coverage is
// always drawn.
bool SoftDevice::RepeatsLastFrame() {
  // Where no frame is ever shown again, neither is a frame's contents stamped nor compared.
  if (!target_.ShowsFramesAgain() || !coverage_.empty()) return false;
  // Stamping must come before the comparison, and it is done even when that fails, because this
  // recording becomes the one the next frame is compared with. A texture gone from version 3 to 4
  // makes otherwise equal frames differ.
  queue_.ForEachDraw([](RenderQueue::Draw& draw) {
    const auto* texture = dynamic_cast<const SoftTexture*>(draw.texture.get());
    draw.texture_version = texture != nullptr ? texture->version() : 0;
  });
  // Both recordings must stand for complete pictures: this frame had no early Flush, and the last
  // one was whole and reached the target.
  return frame_whole_ && last_whole_ && queue_.SameAsLast(width_, height_);
}

void SoftDevice::Present(const D3DRECT* source, const D3DRECT* dest, WindowHandle override_window,
                         const void* dirty_region) {
  if (source || dest || override_window || dirty_region) {
    Fail("Present", "rectangles, window overrides and dirty regions are not supported");
  }
  // Where the target still shows the same picture nothing is drawn nor handed on; where it
  // does not (a window exposed, a screenshot asked for), the frame is drawn as any other.
  if (RepeatsLastFrame() && target_.PresentAgain(width_, height_)) {
    // The last run stays in place for the next frame's comparison. Both flags were true to get
    // here and stay so.
    queue_.Forget();
    return;
  }
  // Taken now, because frame_whole_ is reset for the next frame before the queue runs. A frame
  // without commands does not count: its picture is whatever the back buffer held.
  const bool whole = frame_whole_ && !queue_.empty();
  // Stays false until the target has the picture, so if running or presenting throws, the next
  // frame is drawn and not taken for a repeat.
  last_whole_ = false;
  frame_whole_ = true;
  Run();
  // The swap chain discards: after a present the back buffer may hold anything.
  if (!target_.TakeFrame(color_, width_, height_)) target_.Present(color_.data(), width_, height_);
  last_whole_ = whole;
}

// Checks the whole request before making anything, and only reads `params`. What the device cannot
// do is refused, not replaced by something near it.
Handle<Direct3DDevice8> SoftDirect3D8::CreateDevice(std::uint32_t adapter,
                                                    std::uint32_t device_type,
                                                    WindowHandle focus_window,
                                                    std::uint32_t behaviour_flags,
                                                    D3DPRESENT_PARAMETERS& params) {
  constexpr const char* kOp = "CreateDevice";
  if (adapter != D3DADAPTER_DEFAULT)
    Fail(kOp, "adapter " + std::to_string(adapter) + " does not exist");
  if (device_type != D3DDEVTYPE_HAL) Fail(kOp, "only the default device type is available");
  // Any of the three kinds will do, and the choice is not passed on: the device processes vertices
  // the same way for all.
  if (!(behaviour_flags &
        (D3DCREATE_SOFTWARE_VERTEXPROCESSING | kD3DCREATE_HARDWARE_VERTEXPROCESSING |
         kD3DCREATE_MIXED_VERTEXPROCESSING))) {
    Fail(kOp, "no vertex processing asked for");
  }
  if (params.Windowed != 0) Fail(kOp, "windowed devices are not supported; full screen only");
  if (params.BackBufferFormat != D3DFMT_R5G6B5) {
    Fail(kOp, "back-buffer format " + std::to_string(params.BackBufferFormat) +
                  " is not supported (R5G6B5 only)");
  }
  if (params.BackBufferCount > 1) Fail(kOp, "one back buffer only");
  if (params.MultiSampleType != 0) Fail(kOp, "multisampling is not supported");
  // Zero is refused, not taken from the window. The upper limit also keeps the sizes well within
  // the int they are cast to below.
  if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 ||
      params.BackBufferWidth > kMaxTargetSide || params.BackBufferHeight > kMaxTargetSide) {
    Fail(kOp, "back buffer of " + std::to_string(params.BackBufferWidth) + " x " +
                  std::to_string(params.BackBufferHeight) + " is not supported");
  }
  // The depth format matters only when a depth buffer is asked for.
  if (params.EnableAutoDepthStencil && params.AutoDepthStencilFormat != D3DFMT_D16) {
    Fail(kOp, "depth format " + std::to_string(params.AutoDepthStencilFormat) +
                  " is not supported (D16 only)");
  }
  // Window 0 is not looked up. The device is given its target by reference, so a window without
  // one must be refused before the device is made.
  PresentTarget* target = focus_window != 0 ? lookup_(focus_window) : nullptr;
  if (target == nullptr) {
    Fail(kOp, "window " + std::to_string(focus_window) + " has no display to present to");
  }
  return MakeHandle<SoftDevice>(*target, static_cast<int>(params.BackBufferWidth),
                                static_cast<int>(params.BackBufferHeight),
                                params.EnableAutoDepthStencil != 0, threads_);
}

}  // namespace platform::soft
