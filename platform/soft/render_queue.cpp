#include "platform/soft/render_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::soft {
namespace {

// Fills with whole 64-bit words where it can: the clear runs every frame over two buffers.
void Fill16(std::uint16_t* out, std::size_t count, std::uint16_t value) {
  if ((value >> 8) == (value & 0xFF)) {  // the far depth 0xFFFF, black
    std::memset(out, value & 0xFF, count * sizeof *out);
    return;
  }
  const std::uint64_t word = value * 0x0001000100010001ull;
  while (count > 0 && reinterpret_cast<std::uintptr_t>(out) % 8 != 0) {
    *out++ = value;
    --count;
  }
  auto* words = reinterpret_cast<std::uint64_t*>(out);
  for (std::size_t i = 0; i < count / 4; ++i) words[i] = word;
  for (std::size_t i = count / 4 * 4; i < count; ++i) out[i] = value;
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

RenderQueue::RenderQueue(int threads) {
  for (int band = 1; band < std::clamp(threads, 1, 64); ++band) {
    workers_.emplace_back([this, band] { Worker(band); });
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
  command.draw.vertices.clear();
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

void RenderQueue::RunBand(int band) {
  RenderTarget target = target_;
  const int bands = threads();
  target.row_begin = target.height * band / bands;
  target.row_end = target.height * (band + 1) / bands;
  for (std::size_t i = 0; i < used_; ++i) {
    const Command& command = commands_[i];
    if (!command.is_draw) {
      const D3DRECT& r = command.rect;
      for (int y = std::max(r.y1, target.row_begin); y < std::min(r.y2, target.row_end); ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * target.width + r.x1;
        const auto count = static_cast<std::size_t>(r.x2 - r.x1);
        if (command.clear_colour) Fill16(target.color + row, count, command.colour16);
        if (command.clear_depth) Fill16(target.depth + row, count, command.depth16);
      }
      continue;
    }
    const Draw& draw = command.draw;
    for (std::size_t c = 0; c + 2 < draw.corners.size(); c += 3) {
      DrawTriangle(target, draw.state, draw.vertices[draw.corners[c]],
                   draw.vertices[draw.corners[c + 1]], draw.vertices[draw.corners[c + 2]]);
    }
  }
}

void RenderQueue::Worker(int band) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    RunBand(band);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--pending_ == 0) done_.notify_one();
  }
}

void RenderQueue::Flush(const RenderTarget& target) {
  if (used_ == 0) return;
  target_ = target;
  if (!workers_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = static_cast<int>(workers_.size());
      ++generation_;
    }
    start_.notify_all();
  }
  RunBand(0);
  if (!workers_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
  }
  used_ = 0;
}

}  // namespace platform::soft
