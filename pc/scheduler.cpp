/*
 * Keeps pending callbacks in an unsorted vector and caches the earliest due time, so asking for
 * due work costs one comparison while taking or cancelling an event costs a scan.
 */
#include "pc/scheduler.h"

#include <algorithm>

namespace pc {

Scheduler::EventId Scheduler::at(Ticks when, std::function<void()> fn) {
  EventId id = next_id_++;
  events_.push_back(Event{when, id, std::move(fn)});
  if (when < next_due_) next_due_ = when;
  return id;
}

void Scheduler::cancel(EventId id) {
  auto it = std::find_if(events_.begin(), events_.end(), [id](const Event& e) { return e.id == id; });
  if (it == events_.end()) return;
  events_.erase(it);
  recompute();
}

Scheduler::Event Scheduler::pop_first() {
  // Earliest time first; the lower id (scheduled earlier) wins a tie.
  auto best = events_.begin();
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->when < best->when || (it->when == best->when && it->id < best->id)) best = it;
  }
  // Moved out and erased before run_until calls it, so the callback may itself schedule or cancel
  // events.
  Event ev = std::move(*best);
  events_.erase(best);
  recompute();
  return ev;
}

void Scheduler::recompute() {
  next_due_ = kNever;
  for (const Event& e : events_) next_due_ = std::min(next_due_, e.when);
}

}  // namespace pc
