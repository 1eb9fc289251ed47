// sound_pacer.h -- how long the audio callback waits before it mixes, so that an output that
// takes samples as fast as they come (ALSA's null device) does not make the audio thread spin.
// An output that waits for its samples itself is never waited for.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform::sdl {

class SoundPacer {
 public:
  // What one callback hands the output: `frames` at `rate` frames a second.
  SoundPacer(int frames, int rate)
      : period_ns_(static_cast<std::int64_t>(frames) * 1'000'000'000 / std::max(rate, 1)) {}

  // Mixing may run this far ahead of the output's rate: an output's own buffer fills at once
  // at the start, and only a sink that paces nothing keeps it up for long.
  static constexpr std::int64_t kLeadNs = 100'000'000;

  // The callback begins at `now`: how long to sleep before mixing. Only when the output took
  // the previous buffer without waiting (well under a period since the callback last
  // returned) and what was handed over runs further ahead of the clock than the lead. An
  // output that waited paces itself, whatever its clock, and one that fell behind (a stall)
  // is not made up for by a burst: either way the count starts again from now.
  std::int64_t Wait(std::int64_t now) {
    if (!started_) {
      started_ = true;
      last_return_ = now;
    }
    const bool output_waited = now - last_return_ >= period_ns_ / 16;
    if (output_waited || anchor_ + handed_ns_ < now) anchor_ = now - handed_ns_;
    const std::int64_t ahead = anchor_ + handed_ns_ - now;
    handed_ns_ += period_ns_;
    return ahead <= kLeadNs ? 0 : ahead - kLeadNs;
  }
  // The callback returns at `now`.
  void Returned(std::int64_t now) { last_return_ = now; }

  std::int64_t period_ns() const { return period_ns_; }

 private:
  std::int64_t period_ns_;
  bool started_ = false;
  std::int64_t last_return_ = 0;
  std::int64_t anchor_ = 0;     // when the handed-over sound began, on the clock
  std::int64_t handed_ns_ = 0;  // the sound handed over so far, in time
};

}  // namespace platform::sdl
