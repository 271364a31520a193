// Device events on virtual time.
#pragma once
#include <functional>
#include <limits>
#include <vector>

#include "pc/types.h"

namespace pc {

class Scheduler {
 public:
  using EventId = std::uint64_t;
  static constexpr Ticks kNever = std::numeric_limits<Ticks>::max();

  // Runs fn when virtual time reaches `when`. Events due at the same time run in the
  // order they were scheduled.
  EventId at(Ticks when, std::function<void()> fn);
  void cancel(EventId id);

  Ticks next_due() const { return next_due_; }
  // Runs every event due at or before `limit`, in time order; `set_now` is called with each
  // event's time before it runs.
  template <typename SetNow>
  void run_until(Ticks limit, SetNow set_now) {
    while (next_due_ <= limit) {
      Event ev = pop_first();
      set_now(ev.when);
      ev.fn();
    }
  }

 private:
  struct Event {
    Ticks when;
    EventId id;
    std::function<void()> fn;
  };
  Event pop_first();
  void recompute();

  std::vector<Event> events_;
  EventId next_id_ = 1;
  Ticks next_due_ = kNever;
};

}  // namespace pc
