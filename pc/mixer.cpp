#include "pc/mixer.h"

#include <algorithm>
#include <limits>

#include "pc/dsp.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/opl.h"
#include "pc/speaker.h"

namespace pc {

namespace {

// Most samples rendered in one go; a longer stretch goes out in several pieces.
constexpr std::uint64_t kMaxBlock = 4096;

}  // namespace

Mixer::Mixer(Machine& m) : m_(m) { schedule_push(); }

Mixer::~Mixer() { m_.scheduler().cancel(push_event_); }

void Mixer::schedule_push() {
  push_event_ = m_.scheduler().at(m_.now() + kPushPeriod, [this] {
    schedule_push();
    flush();
  });
}

void Mixer::flush() {
  if (flushing_) return;  // a host that flushes from inside audio() gets nothing twice
  flushing_ = true;
  std::uint64_t end = samples_complete(m_.now());
  while (next_sample_ < end) render(std::min(end - next_sample_, kMaxBlock));
  flushing_ = false;
}

void Mixer::render(std::uint64_t count) {
  Host* host = m_.host();
  if (!host || !host->wants_audio()) {
    // Nobody listens: the devices only catch up with what was written to them.
    next_sample_ += count;
    m_.speaker().skip(next_sample_);
    m_.dsp().skip(next_sample_);
    m_.opl().skip(next_sample_);
    return;
  }
  sum_.assign(count, 0);
  MixBuffer sum(sum_);
  const bool speaker = m_.speaker().render(next_sample_, sum);
  const bool dsp = m_.dsp().render(next_sample_, sum);
  const bool opl = m_.opl().render(next_sample_, sum);
  next_sample_ += count;
  if (!speaker && !dsp && !opl) {
    host->silence(count);
    return;
  }

  out_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    out_[i] = std::int16_t(std::clamp<std::int32_t>(sum_[i], std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
  }
  host->audio(out_);
}

}  // namespace pc
