// A file operation stopped at each of its DOS calls in turn, as a closed window, a killed process
// or a power cut would stop it. With interrupts off only the calls move the clock, so a stop
// scheduled one tick past the k-th call's start comes just before that call does anything.
// After every stop each file named holds what it held before the operation or what a whole
// run leaves, never a part; and the operation, run again, still ends as a whole run does.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace rysa::test {

struct CutShort {
  std::filesystem::path drive;
  std::vector<std::string> files;   // host names below the drive
  std::function<void()> prepare;    // the files and the program's state as they are before
  std::function<void()> operation;  // what is stopped
};

using FileStates = std::map<std::string, std::optional<std::string>>;

inline FileStates file_states(const CutShort& c) {
  FileStates out;
  for (const std::string& name : c.files) {
    const std::filesystem::path p = c.drive / name;
    if (!std::filesystem::is_regular_file(p)) {
      out[name] = std::nullopt;
      continue;
    }
    std::ifstream in(p, std::ios::binary);
    out[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// Runs the operation with interrupts off, stopped when `stop_after` ticks have passed (0: not
// stopped). What the stopped program held is given back, as the end of the process would. The
// ticks the operation took, or nullopt when it was stopped.
inline std::optional<pc::Ticks> run_cut_short(pc::Machine& m, const std::function<void()>& operation,
                                              pc::Ticks stop_after) {
  const pc::Dos::Holdings held = m.dos().holdings();
  pc::disable();
  const pc::Ticks start = m.now();
  constexpr int kStopped = 254;
  pc::Scheduler::EventId stop = 0;
  if (stop_after > 0) stop = m.scheduler().at(start + stop_after, [] { throw pc::ProgramExit{kStopped, true}; });
  bool stopped = false;
  try {
    operation();
  } catch (const pc::ProgramExit& e) {
    if (e.status != kStopped) throw;
    stopped = true;
  }
  if (!stopped && stop) m.scheduler().cancel(stop);
  const pc::Ticks took = m.now() - start;
  pc::enable();
  m.dos().release_since(held);
  if (stopped) return std::nullopt;
  return took;
}

// Stops the operation at every moment of its run; the number of stops made.
inline int stop_at_each_call(pc::Machine& m, const CutShort& c) {
  c.prepare();
  const FileStates before = file_states(c);
  const std::optional<pc::Ticks> took = run_cut_short(m, c.operation, 0);
  if (!took) {
    ADD_FAILURE() << "the whole run stopped";
    return 0;
  }
  const FileStates after = file_states(c);
  EXPECT_NE(before, after) << "the operation changed nothing";
  int stops = 0;
  for (pc::Ticks t = 1; t < *took; ++t) {
    c.prepare();
    if (run_cut_short(m, c.operation, t)) continue;  // the moment fell after the last call
    ++stops;
    const FileStates now = file_states(c);
    for (const std::string& name : c.files) {
      const bool kept = now.at(name) == before.at(name);
      const bool made = now.at(name) == after.at(name);
      EXPECT_TRUE(kept || made) << name << " is neither its old file nor the new one after a stop at tick " << t;
    }
    // Whatever the stop left beside the files does not keep the next run from its end.
    run_cut_short(m, c.operation, 0);
    EXPECT_EQ(file_states(c), after) << "a run after a stop at tick " << t;
  }
  return stops;
}

}  // namespace rysa::test
