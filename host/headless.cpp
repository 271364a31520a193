/*
 * Runs a program with scripted input and writes its pictures and sound to files. Before the
 * program starts, each script event becomes a callback on the machine's virtual clock, which then
 * feeds input devices or asks for output. Picture requests queue up until a retrace, a timeout or
 * the end of the run renders them, while sound gathers in one growing buffer that a Wav event
 * writes out.
 */
#include "host/headless.h"

#include <iostream>

#include "host/png_file.h"
#include "host/wav_file.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/mixer.h"
#include "pc/video.h"

namespace host {

namespace {

// Output files may name folders that do not exist yet.
std::filesystem::path output_file(const std::filesystem::path& dir, const std::string& name) {
  std::filesystem::path p = dir / name;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  return p;
}

}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptEvent> script, std::filesystem::path out_dir)
    : script_(std::move(script)), out_dir_(std::move(out_dir)) {
  // Decided before the run, because a Wav event writes the sound from the very start, not just
  // from its own time.
  for (const ScriptEvent& ev : script_) keep_audio_ |= ev.kind == EventKind::Wav;
}

void HeadlessHost::start(pc::Machine& m) {
  ran_.assign(script_.size(), false);
  for (size_t i = 0; i < script_.size(); ++i) {
    const ScriptEvent& ev = script_[i];
    // An event whose time has already passed runs at the current time instead.
    pc::Ticks when = ev.at < m.now() ? m.now() : ev.at;
    // The callback keeps a reference into script_, so the script must not change and the host must
    // outlive the scheduled events.
    m.scheduler().at(when, [this, &m, &ev, i] {
      // Marked before the event runs, so that a Stop, which leaves by an exception, still counts
      // as run.
      ran_[i] = true;
      ++events_run_;
      run_event(m, ev);
    });
  }
}

void HeadlessHost::run_event(pc::Machine& m, const ScriptEvent& ev) {
  switch (ev.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
      m.keyboard().host_key(ev.key, ev.kind == EventKind::KeyDown);
      break;
    case EventKind::KeyPress:
      m.keyboard().host_key(ev.key, true);
      m.scheduler().at(m.now() + kKeyStepTicks, [&m, key = ev.key] { m.keyboard().host_key(key, false); });
      break;
    case EventKind::Type: {
      pc::Ticks when = m.now();
      // Key changes are spaced kKeyStepTicks apart, the first one at once; the event returns
      // before the text has been typed.
      for (char c : ev.text)
        for (auto [key, down] : pc::keys_for_char(c)) {
          m.scheduler().at(when, [&m, key = key, down = down] { m.keyboard().host_key(key, down); });
          when += kKeyStepTicks;
        }
      break;
    }
    case EventKind::Stick:
      m.gameport().set_stick(ev.index, ev.x, ev.y);
      break;
    case EventKind::Button:
      m.gameport().set_button(ev.index, ev.on);
      break;
    case EventKind::Joystick:
      m.gameport().set_connected(ev.index, ev.on);
      break;
    case EventKind::Frame:
      waiting_.push_back({output_file(out_dir_, ev.text), m.now()});
      m.scheduler().at(m.now() + kFrameWaitTicks, [this, &m] {
        // A retrace may have served this request already, leaving a newer one in front. With a 50
        // ms wait, a request made at 0 and served at 10 must not make its callback at 50 take one
        // made at 40.
        if (!waiting_.empty() && m.now() - waiting_.front().asked >= kFrameWaitTicks) take_frames(m);
      });
      break;
    case EventKind::Wav:
      m.mixer().flush();  // every sample finished by now
      write_wav(output_file(out_dir_, ev.text), audio_);
      break;
    case EventKind::Stop:
      throw pc::ProgramExit{ev.status, true};
  }
}

void HeadlessHost::take_frames(pc::Machine& m) {
  // One render serves all waiting requests, so they get identical pictures.
  m.video().render(frame_);
  for (const WaitingFrame& w : waiting_) write_png(w.file, frame_);
  waiting_.clear();
}

void HeadlessHost::retrace(pc::Machine& m) {
  if (!waiting_.empty()) take_frames(m);
}

void HeadlessHost::finish(pc::Machine& m) {
  // The frames the script asks for after the end show the program's last picture.
  for (size_t i = 0; i < script_.size() && i < ran_.size(); ++i)
    if (!ran_[i] && script_[i].kind == EventKind::Frame) waiting_.push_back({output_file(out_dir_, script_[i].text), m.now()});
  if (!waiting_.empty()) take_frames(m);
}

void HeadlessHost::audio(std::span<const std::int16_t> samples) {
  if (keep_audio_) audio_.insert(audio_.end(), samples.begin(), samples.end());
}

void HeadlessHost::silence(std::size_t samples) {
  if (keep_audio_) audio_.insert(audio_.end(), samples, 0);
}

int run_headless(pc::ProgramMain program, const std::vector<std::string>& args,
                 const HeadlessConfig& config) {
  HeadlessHost host(parse_script(config.script), config.out);
  pc::MachineConfig mc = config.machine;
  // The machine holds a plain pointer to the host, which is declared first and so destroyed last.
  mc.host = &host;
  pc::Machine m(mc);
  host.start(m);
  int status = pc::run_program(m, program, args);
  host.finish(m);
  if (size_t left = host.event_count() - host.events_run())
    std::cerr << "headless: the program ended before " << left
              << " script event(s); frames among them show its last picture\n";
  return status;
}

}  // namespace host
