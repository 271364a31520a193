// The headless host: no display and no sound card; virtual time runs as fast as it can, input
// comes from a script (host/script.h), frames go to PNG files and audio to WAV files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/script.h"
#include "pc/frame.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace host {

// A frame asked for is taken at the first retrace at or after its time; if no retrace comes
// within this long (a display that is off), it is taken at once.
inline constexpr pc::Ticks kFrameWaitTicks = pc::ticks_from_ms(50);

class HeadlessHost : public pc::Host {
 public:
  // Output files named by the script are relative to out_dir; missing folders are made.
  HeadlessHost(std::vector<ScriptEvent> script, std::filesystem::path out_dir);

  // Schedules the script on the machine's virtual time; call once, before the program runs.
  void start(pc::Machine& m);
  // Takes the frames still waiting for a retrace, and those the script asks for after the
  // program's end, from the display as it is now: the program's last picture.
  void finish(pc::Machine& m);

  void retrace(pc::Machine& m) override;
  void audio(std::span<const std::int16_t> samples) override;
  void silence(std::size_t samples) override;
  // Audio is only mixed when the script writes a WAV file.
  bool wants_audio() const override { return keep_audio_; }

  // Script events that have run so far.
  size_t events_run() const { return events_run_; }
  size_t event_count() const { return script_.size(); }

 private:
  struct WaitingFrame {
    std::filesystem::path file;
    pc::Ticks asked;
  };
  void run_event(pc::Machine& m, const ScriptEvent& ev);
  void take_frames(pc::Machine& m);

  std::vector<ScriptEvent> script_;
  std::filesystem::path out_dir_;
  std::vector<WaitingFrame> waiting_;
  std::vector<bool> ran_;  // per script event
  std::vector<std::int16_t> audio_;  // kept only when the script writes a WAV file
  bool keep_audio_ = false;
  pc::Frame frame_;
  size_t events_run_ = 0;
};

struct HeadlessConfig {
  pc::MachineConfig machine;  // drive, printer, ...; the host is filled in
  std::string script;         // script text
  std::filesystem::path out = ".";
};

// Builds a machine with a headless host, runs the program with the DOS command line args
// (args[0] the program name) and returns its exit status. Throws ScriptError for a bad script
// and std::runtime_error when an output file cannot be written.
int run_headless(pc::ProgramMain program, const std::vector<std::string>& args,
                 const HeadlessConfig& config);

}  // namespace host
