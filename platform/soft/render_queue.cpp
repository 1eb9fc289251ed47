#include "platform/soft/render_queue.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform::soft {
namespace {

// Fills with wide stores: the clear runs every frame over two buffers.
void Fill16(std::uint16_t* out, std::size_t count, std::uint16_t value) {
  if ((value >> 8) == (value & 0xFF)) {  // the far depth 0xFFFF, black
    std::memset(out, value & 0xFF, count * sizeof *out);
    return;
  }
  // Blocks of 32 bytes from a pattern: fixed-size copies the compiler turns into wide stores.
  std::uint16_t pattern[16];
  for (std::uint16_t& p : pattern) p = value;
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) std::memcpy(out + i, pattern, sizeof pattern);
  for (; i < count; ++i) out[i] = value;
}

// log2 of a power of two, else -1.
int ShiftOf(int size) {
  return (size & (size - 1)) == 0 ? std::countr_zero(static_cast<unsigned>(size)) : -1;
}

}  // namespace

int DefaultRenderThreads() {
  if (const char* setting = std::getenv("WALKTHROUGH_RENDER_THREADS")) {
    const int threads = std::atoi(setting);
    if (threads >= 1 && threads <= 64) return threads;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

RenderQueue::RenderQueue(int threads, int tile_width, int tile_height)
    : tile_height_setting_(tile_height == kTileHeightForThreads ? tile_height
                                                                : std::max(tile_height, 1)),
      tile_width_(std::max(tile_width, 1)),
      tile_height_(std::max(tile_height, 1)),
      tile_width_shift_(ShiftOf(tile_width_)),
      tile_height_shift_(ShiftOf(tile_height_)),
      shares_(new Share[static_cast<std::size_t>(std::clamp(threads, 1, 64))]) {
  for (int i = 1; i < std::clamp(threads, 1, 64); ++i) {
    workers_.emplace_back([this, i] { Worker(i); });
  }
}

RenderQueue::~RenderQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

RenderQueue::Command& RenderQueue::Next() {
  if (used_ == commands_.size()) commands_.emplace_back();
  Command& command = commands_[used_++];
  command.draw.texture.Release();
  command.draw.texture_version = 0;
  command.draw.vertices.clear();
  command.draw.model_to_clip.reset();
  command.draw.corners.clear();
  return command;
}

void RenderQueue::Clear(bool colour, bool depth, std::uint16_t colour16, std::uint16_t depth16,
                        D3DRECT rect) {
  Command& command = Next();
  command.is_draw = false;
  command.clear_colour = colour;
  command.clear_depth = depth;
  command.colour16 = colour16;
  command.depth16 = depth16;
  command.rect = rect;
}

RenderQueue::Draw& RenderQueue::AddDraw() {
  Command& command = Next();
  command.is_draw = true;
  return command.draw;
}

void RenderQueue::DropLastDraw() {
  if (used_ > 0 && commands_[used_ - 1].is_draw) {
    commands_[used_ - 1].draw.texture.Release();
    --used_;
  }
}

void RenderQueue::PrepareRun(const VertexRun& run) {
  Draw& draw = commands_[run.command].draw;
  // Into a copy of their own: the recording stays as it was made, to be compared with the next.
  if (draw.model_to_clip) {
    const D3DMATRIX& m = *draw.model_to_clip;
    for (std::size_t k = run.first; k < run.end; ++k) {
      const ClipVertex& v = draw.vertices[k];
      ClipVertex& out = draw.clip[k];
      out.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
      out.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
      out.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
      out.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
      out.u = v.u;
      out.v = v.v;
    }
  }
  PrepareVertices(target_, draw.state, draw.clip_vertices() + run.first, run.end - run.first,
                  draw.prepared.data() + run.first);
}

void RenderQueue::SetUpBatch(Batch& batch) {
  const Command& command = commands_[batch.command];
  batch.set_up = 0;
  batch.entries.clear();
  batch.tile_begin.assign(static_cast<std::size_t>(tiles_x_) * tiles_y_ + 1, 0);
  if (!command.is_draw) return;
  const Draw& draw = command.draw;
  // Set up in place, not into a copy that is then appended: room for the most that one
  // triangle can leave is made before each, and kept from frame to frame.
  if (batch.triangles.size() < batch.end - batch.first + kMaxClippedTriangles) {
    batch.triangles.resize(batch.end - batch.first + kMaxClippedTriangles);
  }
  for (std::size_t i = batch.first; i < batch.end; ++i) {
    if (batch.triangles.size() < batch.set_up + kMaxClippedTriangles) {
      batch.triangles.resize(2 * batch.triangles.size());
    }
    const std::uint32_t* at = &draw.corners[3 * i];
    // Most of a finely cut scene's triangles lie off the target or behind the eye.
    if (DroppedAtOnce(draw.prepared[at[0]], draw.prepared[at[1]], draw.prepared[at[2]])) continue;
    const ClipVertex* vertices = draw.clip_vertices();
    const ClipVertex* const corner[3] = {&vertices[at[0]], &vertices[at[1]], &vertices[at[2]]};
    const PreparedVertex* const prepared[3] = {&draw.prepared[at[0]], &draw.prepared[at[1]],
                                               &draw.prepared[at[2]]};
    batch.set_up += static_cast<std::size_t>(
        SetUp(target_, draw.state, corner, prepared, batch.triangles.data() + batch.set_up));
  }
  // Tiles of a power-of-two size, as the queue's own, are found by shifts: a division for each
  // end of every triangle, twice, measured as much as a tenth of the set-up.
  const auto tile_x = [this](int column) {
    return tile_width_shift_ >= 0 ? column >> tile_width_shift_ : column / tile_width_;
  };
  const auto tile_y = [this](int row) {
    return tile_height_shift_ >= 0 ? row >> tile_height_shift_ : row / tile_height_;
  };
  auto for_each_tile = [&](const SetUpTriangle& t, auto&& visit) {
    const int tx_end = tile_x(t.column_end - 1), ty_end = tile_y(t.row_end - 1);
    for (int ty = tile_y(t.row_begin); ty <= ty_end; ++ty) {
      for (int tx = tile_x(t.column_begin); tx <= tx_end; ++tx) visit(ty * tiles_x_ + tx);
    }
  };
  // Counted, then placed: every tile's triangles in the order drawn.
  for (std::size_t i = 0; i < batch.set_up; ++i) {
    for_each_tile(batch.triangles[i], [&](int tile) { ++batch.tile_begin[tile + 1]; });
  }
  for (std::size_t tile = 1; tile < batch.tile_begin.size(); ++tile) {
    batch.tile_begin[tile] += batch.tile_begin[tile - 1];
  }
  batch.entries.resize(batch.tile_begin.back());
  std::vector<std::uint32_t>& cursor = batch.tile_begin;  // advanced, then moved back below
  for (std::uint32_t i = 0; i < batch.set_up; ++i) {
    for_each_tile(batch.triangles[i], [&](int tile) { batch.entries[cursor[tile]++] = i; });
  }
  // Each tile's cursor now stands at the next one's start.
  for (std::size_t tile = cursor.size() - 1; tile > 0; --tile) cursor[tile] = cursor[tile - 1];
  cursor[0] = 0;
}

void RenderQueue::DrawTile(int tile) {
  const int x0 = tile % tiles_x_ * tile_width_, y0 = tile / tiles_x_ * tile_height_;
  const PixelRect rect{x0, y0, std::min(x0 + tile_width_, target_.width),
                       std::min(y0 + tile_height_, target_.height)};
  for (std::size_t b = 0; b < batches_used_; ++b) {
    const Batch& batch = batches_[b];
    const Command& command = commands_[batch.command];
    if (!command.is_draw) {
      // While the tile is drawn it stays in the cache: its clear costs no extra pass.
      const D3DRECT& r = command.rect;
      const int x1 = std::max(r.x1, rect.x0), x2 = std::min(r.x2, rect.x1);
      if (x1 >= x2) continue;
      for (int y = std::max(r.y1, rect.y0); y < std::min(r.y2, rect.y1); ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * target_.width + x1;
        const auto count = static_cast<std::size_t>(x2 - x1);
        if (command.clear_colour) Fill16(target_.color + row, count, command.colour16);
        if (command.clear_depth) Fill16(target_.depth + row, count, command.depth16);
      }
      continue;
    }
    const std::uint32_t end = batch.tile_begin[tile + 1];
    for (std::uint32_t i = batch.tile_begin[tile]; i < end; ++i) {
      // A frame's set-up triangles are far more than the caches hold, and a tile takes them
      // out of order: asking for one a few ahead hides most of the wait for memory.
      constexpr std::uint32_t kAhead = 4;
      if (i + kAhead < end) {
        const char* ahead =
            reinterpret_cast<const char*>(&batch.triangles[batch.entries[i + kAhead]]);
        for (std::size_t line = 0; line < sizeof(SetUpTriangle); line += 64) {
          __builtin_prefetch(ahead + line);
        }
      }
      Rasterize(target_, command.draw.state, batch.triangles[batch.entries[i]], rect);
    }
  }
}

namespace {

constexpr std::uint64_t TileRange(std::uint32_t first, std::uint32_t end) {
  return std::uint64_t{end} << 32 | first;
}
constexpr std::uint32_t First(std::uint64_t range) {
  return static_cast<std::uint32_t>(range);
}
constexpr std::uint32_t End(std::uint64_t range) {
  return static_cast<std::uint32_t>(range >> 32);
}

}  // namespace

int RenderQueue::TakeTile(int self) {
  std::atomic<std::uint64_t>& own = shares_[self].tiles;
  for (std::uint64_t range = own.load(std::memory_order_relaxed); First(range) < End(range);) {
    if (own.compare_exchange_weak(range, TileRange(First(range) + 1, End(range)),
                                  std::memory_order_relaxed)) {
      return static_cast<int>(First(range));
    }
  }
  for (;;) {
    const int threads = this->threads();
    int largest = -1;
    std::uint64_t range = 0;
    std::uint32_t most = 0;
    for (int i = 0; i < threads; ++i) {
      const std::uint64_t r = shares_[i].tiles.load(std::memory_order_relaxed);
      if (End(r) - First(r) > most) {
        largest = i;
        range = r;
        most = End(r) - First(r);
      }
    }
    if (largest < 0) return -1;
    // The second half, the first of it to draw now: its owner keeps the tiles next to its own.
    const std::uint32_t first = End(range) - (most + 1) / 2;
    if (shares_[largest].tiles.compare_exchange_strong(range, TileRange(First(range), first),
                                                       std::memory_order_relaxed)) {
      // Its own share is empty, and nobody takes from an empty share: a plain store is safe.
      own.store(TileRange(first + 1, End(range)), std::memory_order_relaxed);
      return static_cast<int>(first);
    }
  }
}

void RenderQueue::Run(int self) {
  const std::size_t runs = vertex_runs_.size();
  for (std::size_t v; (v = next_vertex_run_.fetch_add(1, std::memory_order_relaxed)) < runs;) {
    PrepareRun(vertex_runs_[v]);
    vertex_runs_done_.fetch_add(1, std::memory_order_release);
  }
  // Triangles take their corners from any run of their draw.
  while (vertex_runs_done_.load(std::memory_order_acquire) < runs) std::this_thread::yield();
  for (std::size_t b; (b = next_batch_.fetch_add(1, std::memory_order_relaxed)) < batches_used_;) {
    SetUpBatch(batches_[b]);
    batches_done_.fetch_add(1, std::memory_order_release);
  }
  // A tile needs every batch: the last ones may still be in other threads' hands.
  while (batches_done_.load(std::memory_order_acquire) < batches_used_) std::this_thread::yield();
  for (int tile; (tile = TakeTile(self)) >= 0;) DrawTile(tile);
}

void RenderQueue::Worker(int self) {
  // Frames follow each other closely: watching for the next one a little while before going
  // to sleep spares most of them a sleep and a wake-up, which cost as much as a tile's work.
  constexpr auto kWatch = std::chrono::microseconds(200);
  std::uint64_t seen = 0;
  for (;;) {
    const auto watch_end = std::chrono::steady_clock::now() + kWatch;
    while (generation_.load(std::memory_order_acquire) == seen && !stop_.load() &&
           std::chrono::steady_clock::now() < watch_end) {
      std::this_thread::yield();
    }
    if (generation_.load(std::memory_order_acquire) == seen && !stop_.load()) {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_.load() || generation_.load() != seen; });
    }
    if (stop_.load()) return;
    // Joined without the mutex, which fifteen threads waking at once queue for: the frame's
    // end closes it before it counts those joined, and a worker counts itself before it looks.
    const std::uint64_t generation = generation_.load(std::memory_order_acquire);
    active_.fetch_add(1);
    if (!open_.load()) {  // finished without this thread
      active_.fetch_sub(1, std::memory_order_release);
      seen = generation;
      continue;
    }
    seen = generation_.load(std::memory_order_acquire);
    Run(self);
    active_.fetch_sub(1, std::memory_order_release);
  }
}

void RenderQueue::Flush(const RenderTarget& target) {
  if (used_ == 0) return;
  target_ = target;
  if (tile_height_setting_ == kTileHeightForThreads) {
    constexpr int kStripsEach = 5, kFewestRows = 4;
    tile_height_ = kTileHeight;
    while (tile_height_ > kFewestRows &&
           (target.height + tile_height_ - 1) / tile_height_ < kStripsEach * threads()) {
      tile_height_ /= 2;
    }
    tile_height_shift_ = ShiftOf(tile_height_);
  }
  tiles_x_ = (target.width + tile_width_ - 1) / tile_width_;
  tiles_y_ = (target.height + tile_height_ - 1) / tile_height_;
  // Runs of this many triangles are set up by one thread: enough to share a heavy frame
  // among the threads, few enough that a tile's lists stay short.
  constexpr std::size_t kBatchTriangles = 1024;
  // Runs of this many vertices are prepared by one thread.
  constexpr std::size_t kRunVertices = 2048;
  batches_used_ = 0;
  vertex_runs_.clear();
  auto add_batch = [&](std::size_t command, std::size_t first, std::size_t end) {
    if (batches_used_ == batches_.size()) batches_.emplace_back();
    Batch& batch = batches_[batches_used_++];
    batch.command = command;
    batch.first = first;
    batch.end = end;
  };
  for (std::size_t i = 0; i < used_; ++i) {
    if (!commands_[i].is_draw) {
      add_batch(i, 0, 0);
      continue;
    }
    Draw& draw = commands_[i].draw;
    if (draw.model_to_clip) draw.clip.resize(draw.vertices.size());
    draw.prepared.resize(draw.vertices.size());
    for (std::size_t first = 0; first < draw.vertices.size(); first += kRunVertices) {
      vertex_runs_.push_back({i, first, std::min(first + kRunVertices, draw.vertices.size())});
    }
    const std::size_t triangles = draw.corners.size() / 3;
    for (std::size_t first = 0; first < triangles; first += kBatchTriangles) {
      add_batch(i, first, std::min(first + kBatchTriangles, triangles));
    }
  }
  next_vertex_run_.store(0, std::memory_order_relaxed);
  vertex_runs_done_.store(0, std::memory_order_relaxed);
  next_batch_.store(0, std::memory_order_relaxed);
  batches_done_.store(0, std::memory_order_relaxed);
  const int tiles = tiles_x_ * tiles_y_, threads = this->threads();
  for (int i = 0; i < threads; ++i) {
    const auto share = [&](int k) {
      return static_cast<std::uint32_t>(static_cast<std::int64_t>(tiles) * k / threads);
    };
    shares_[i].tiles.store(TileRange(share(i), share(i + 1)), std::memory_order_relaxed);
  }
  if (!workers_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
      generation_.fetch_add(1, std::memory_order_release);
    }
    start_.notify_all();
  }
  Run(0);
  if (!workers_.empty()) {
    open_.store(false);
    // Every tile has been taken; those still being drawn are in the hands of joined workers.
    // Sequentially consistent, as the worker's count and look are: an acquire load may be
    // served before the store above is seen (ARM's ldapr), missing a worker that saw it open.
    while (active_.load() != 0) std::this_thread::yield();
  }
  KeepAsLast();
}

void RenderQueue::KeepAsLast() {
  commands_.swap(last_);
  last_used_ = used_;
  last_width_ = target_.width;
  last_height_ = target_.height;
  used_ = 0;
}

namespace {

// Bit for bit: a coordinate that differs in its last bit, or a NaN, is drawn anew.
template <typename T>
bool SameBits(const UninitialisedVector<T>& a, const UninitialisedVector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every field of a draw's state; one added to DrawState or ClipVertex changes these sizes and
// must be compared here too.
static_assert(sizeof(ClipVertex) == 6 * sizeof(float), "a vertex is compared as its bytes");
static_assert(sizeof(DrawState) == sizeof(TextureView) + 8, "compare every field of DrawState");
bool SameState(const DrawState& a, const DrawState& b) {
  return a.texture.pairs == b.texture.pairs && a.texture.log2_width == b.texture.log2_width &&
         a.texture.log2_height == b.texture.log2_height &&
         a.texture.bilinear == b.texture.bilinear && a.color == b.color &&
         a.depth_test == b.depth_test && a.cull == b.cull;
}

bool SameTransform(const RenderQueue::Draw& a, const RenderQueue::Draw& b) {
  if (a.model_to_clip.has_value() != b.model_to_clip.has_value()) return false;
  return !a.model_to_clip ||
         std::memcmp(&*a.model_to_clip, &*b.model_to_clip, sizeof(D3DMATRIX)) == 0;
}

}  // namespace

bool RenderQueue::SameAsLast(int width, int height) const {
  if (used_ != last_used_ || width != last_width_ || height != last_height_) return false;
  for (std::size_t i = 0; i < used_; ++i) {
    const Command& a = commands_[i];
    const Command& b = last_[i];
    if (a.is_draw != b.is_draw) return false;
    if (!a.is_draw) {
      if (a.clear_colour != b.clear_colour || a.clear_depth != b.clear_depth ||
          a.colour16 != b.colour16 || a.depth16 != b.depth16 || a.rect.x1 != b.rect.x1 ||
          a.rect.y1 != b.rect.y1 || a.rect.x2 != b.rect.x2 || a.rect.y2 != b.rect.y2)
        return false;
      continue;
    }
    const Draw& da = a.draw;
    const Draw& db = b.draw;
    if (!SameState(da.state, db.state) || da.texture.get() != db.texture.get() ||
        da.texture_version != db.texture_version || !SameTransform(da, db) ||
        !SameBits(da.vertices, db.vertices) || !SameBits(da.corners, db.corners))
      return false;
  }
  return true;
}

}  // namespace platform::soft
