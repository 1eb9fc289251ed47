// render_queue.h -- the device's draws and clears, recorded as they are called and carried
// out when the picture is needed. Each triangle is clipped and set up once and binned into
// the tiles of the target it may touch; then each thread runs the clears and triangles of a
// share of neighbouring tiles in order, straight into the target, and of others' shares when
// its own is done. Each pixel belongs to one tile, and a triangle's pixels do not depend on
// the tiles, so the picture is the same whatever the number of threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/d3d8.h"
#include "platform/soft/rasterizer.h"

namespace platform::soft {

// Threads for a device: WALKTHROUGH_RENDER_THREADS when set (1 ... 64), otherwise as many as
// the machine has, at most 4: an 800 x 600 frame has little more to share out.
int DefaultRenderThreads();

// An allocator whose resize leaves new elements of a trivial type uninitialised: the device
// writes every vertex and corner of a draw after sizing them, and zeroing them first measured
// 2 to 3 % of a frame of 99,384 triangles.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using UninitialisedVector = std::vector<T, UninitialisedAllocator<T>>;

class RenderQueue {
 public:
  // Tiles are whole rows: a row's perspective divisions fall every sixteen pixels from its
  // first, so a row cut between tiles would be set up again in each (measured: with 64 x 64
  // tiles a frame took twice as long). Sixteen rows: a finely cut scene's triangles of a few
  // rows fall across fewer strips, each of which walks them again, than with eight (measured
  // about 4 % of a frame of 99,384 triangles on one thread). Many threads share out more
  // strips better: the rows are halved, down to four, until each thread has five strips
  // (measured at 800 x 600 on 15 threads, eight rows against sixteen: 8 % less a frame, and
  // 8 % less with 99,384 triangles; four rows no better).
  static constexpr int kTileWidth = 4096, kTileHeight = 16;
  // A tile height chosen each frame from the threads and the target's height, as above.
  static constexpr int kTileHeightForThreads = 0;
  explicit RenderQueue(int threads, int tile_width = kTileWidth,
                       int tile_height = kTileHeightForThreads);
  ~RenderQueue();
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // Rectangle already clamped to the target; an empty one clears nothing.
  void Clear(bool colour, bool depth, std::uint16_t colour16, std::uint16_t depth16, D3DRECT rect);
  // Records a draw; the caller fills in its vertices and its triangles' corners (three indices
  // into the vertices a triangle). The texture is held until the draw has run.
  struct Draw {
    DrawState state;
    Handle<Direct3DBaseTexture8> texture;
    // The texture's contents as the frame runs, set by the device: a texture rewritten in
    // place draws other pixels through the same view.
    std::uint64_t texture_version = 0;
    // Clip-space vertices; or, where `model_to_clip` is set, positions in the model's space (x,
    // y and z) that the queue's threads take through it before set-up, in parallel.
    UninitialisedVector<ClipVertex> vertices;
    std::optional<D3DMATRIX> model_to_clip;
    UninitialisedVector<std::uint32_t> corners;
    // The queue's own: the vertices in clip space where they were recorded in the model's,
    // and each vertex made ready once.
    std::vector<ClipVertex> clip;
    std::vector<PreparedVertex> prepared;
    const ClipVertex* clip_vertices() const {
      return model_to_clip ? clip.data() : vertices.data();
    }
  };
  Draw& AddDraw();
  // Takes back the draw just added, before anything else is recorded.
  void DropLastDraw();
  // The draws recorded so far, for the device to stamp before they run.
  template <typename Visit>
  void ForEachDraw(Visit&& visit) {
    for (std::size_t i = 0; i < used_; ++i)
      if (commands_[i].is_draw) visit(commands_[i].draw);
  }
  bool empty() const { return used_ == 0; }
  // Runs everything recorded on the target, then keeps it as the last run.
  void Flush(const RenderTarget& target);
  // The recording is the last run's, on a target of this size: every command the same, bit
  // for bit. Exact rather than a hash, so that no frame that differs is ever taken for the
  // last; the last run's textures are held, so the same address is the same texture.
  bool SameAsLast(int width, int height) const;
  // Drops the recording without running it.
  void Forget() { used_ = 0; }
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

 private:
  struct Command {
    bool is_draw = false;
    bool clear_colour = false, clear_depth = false;
    std::uint16_t colour16 = 0, depth16 = 0;
    D3DRECT rect{};
    Draw draw;  // storage kept from frame to frame, so that recording allocates nothing
  };
  // One command, or a run of a draw's triangles, set up by one thread: the set-up triangles
  // on tile t are triangles[entries[i]] for tile_begin[t] <= i < tile_begin[t + 1].
  struct Batch {
    std::size_t command = 0;
    std::size_t first = 0, end = 0;        // triangles of the draw, in threes of its corners
    std::vector<SetUpTriangle> triangles;  // the first set_up of them this frame's
    std::size_t set_up = 0;
    std::vector<std::uint32_t> tile_begin, entries;
  };
  // A run of a draw's vertices, prepared by one thread before any triangle is set up.
  struct VertexRun {
    std::size_t command = 0;
    std::size_t first = 0, end = 0;
  };
  Command& Next();
  void PrepareRun(const VertexRun& run);
  // The run's commands become the last run's; their storage and the next frame's take turns,
  // so keeping them copies nothing.
  void KeepAsLast();
  void SetUpBatch(Batch& batch);
  void DrawTile(int tile);
  // The next tile for thread `self`: its own share's first, else the first of the second half
  // that it takes from the largest share left. -1 when every tile has been taken.
  int TakeTile(int self);
  void Run(int self);
  void Worker(int self);

  std::vector<Command> commands_;
  std::size_t used_ = 0;
  std::vector<Command> last_;  // the last run: last_used_ commands on a target of this size
  std::size_t last_used_ = 0;
  int last_width_ = 0, last_height_ = 0;
  std::vector<Batch> batches_;  // kept from frame to frame, like the commands
  std::size_t batches_used_ = 0;
  std::vector<VertexRun> vertex_runs_;

  int tile_height_setting_;  // a height, or kTileHeightForThreads
  int tile_width_, tile_height_;
  int tile_width_shift_, tile_height_shift_;  // their log2 where they are powers of two, else -1
  int tiles_x_ = 0, tiles_y_ = 0;
  RenderTarget target_;
  std::atomic<std::size_t> next_vertex_run_{0}, vertex_runs_done_{0};
  std::atomic<std::size_t> next_batch_{0}, batches_done_{0};
  // Each thread's share of the tiles, (end << 32) | first, on a cache line of its own: one
  // thread draws neighbouring tiles, which share texels and triangles, and a thread that
  // joins late or draws faster takes from the others' ends.
  struct alignas(64) Share {
    std::atomic<std::uint64_t> tiles{0};
  };
  std::unique_ptr<Share[]> shares_;

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::atomic<std::uint64_t> generation_{0};  // written under the mutex, watched without it
  std::atomic<bool> stop_{false};
  // A worker joins a frame only while it is open, and the frame ends when those that joined
  // are done: one that wakes late, or not at all, holds nobody up.
  std::atomic<bool> open_{false};  // opened under the mutex, with the generation
  std::atomic<int> active_{0};
};

}  // namespace platform::soft
