// render_queue.h -- the device's draws and clears, recorded as they are called and carried
// out when the picture is needed: the target is cut into bands of rows, one a thread, and
// every band runs the commands in order. Each pixel belongs to one band, so the picture is
// the same whatever the number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d8.h"
#include "platform/soft/rasterizer.h"

namespace platform::soft {

// Threads for a device: WALKTHROUGH_RENDER_THREADS when set (1 ... 64), otherwise as many as
// the machine has, at most 4: an 800 x 600 frame has little more to share out.
int DefaultRenderThreads();

class RenderQueue {
 public:
  explicit RenderQueue(int threads);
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
    std::vector<ClipVertex> vertices;
    std::vector<std::uint32_t> corners;
  };
  Draw& AddDraw();
  // Runs everything recorded on the target, then forgets it.
  void Flush(const RenderTarget& target);
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

 private:
  struct Command {
    bool is_draw = false;
    bool clear_colour = false, clear_depth = false;
    std::uint16_t colour16 = 0, depth16 = 0;
    D3DRECT rect{};
    Draw draw;  // storage kept from frame to frame, so that recording allocates nothing
  };
  Command& Next();
  void RunBand(int band);
  void Worker(int band);

  std::vector<Command> commands_;
  std::size_t used_ = 0;

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool stop_ = false;
  RenderTarget target_;
};

}  // namespace platform::soft
