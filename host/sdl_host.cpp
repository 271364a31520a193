#include "host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "host/audio_backlog.h"
#include "host/letterbox.h"
#include "host/png_file.h"
#include "host/sdl_display.h"
#include "host/sdl_keys.h"
#include "host/sdl_settle.h"
#include "pc/frame.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/program.h"
#include "pc/video.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// Virtual time is held to the wall clock at retraces. A new picture waits until its moment
// comes and is shown then; while the picture stays the same, virtual time may run this far
// ahead before the host waits (while something sounds, less, so the device gets its samples
// in time).
constexpr auto kIdleAhead = std::chrono::milliseconds(250);
constexpr auto kIdleAheadWithSound = std::chrono::milliseconds(20);
// Input is read at least this often while the host does not wait.
constexpr auto kPollPeriod = std::chrono::milliseconds(10);
// A wait that input cannot end sleeps, without watching the window's events, up to this long.
constexpr auto kLongestSleep = std::chrono::milliseconds(50);
// Behind the wall clock by more than this, the clock starts afresh rather than rush.
constexpr auto kMaxLag = std::chrono::milliseconds(100);

std::chrono::nanoseconds virtual_ns(pc::Ticks t) {
  return std::chrono::nanoseconds(std::int64_t(t / pc::kPitHz * 1000000000 + (t % pc::kPitHz) * 1000000000 / pc::kPitHz));
}

double axis_value(Sint16 v) { return std::clamp(v / 32767.0, -1.0, 1.0); }

}  // namespace

struct SdlHost::State {
  HostOptions options;
  SDL_Window* window = nullptr;
  std::unique_ptr<SdlDisplay> display;
  SDL_AudioDeviceID audio = 0;
  SDL_GameController* pad = nullptr;
  SDL_Joystick* joystick = nullptr;  // the pad's own joystick, or a plain one
  SDL_JoystickID joystick_id = -1;
  std::array<bool, 0x200> held{};
  pc::Frame frame;
  pc::Frame shown;  // the picture in the window now
  std::uint64_t shown_changes = 0;  // the adapter's change count when it was taken
  bool redraw = true;
  Clock::time_point wall_base;
  pc::Ticks virtual_base = 0;
  Clock::time_point last_present;
  pc::Machine* machine = nullptr;
  bool sounding = false;     // the last samples mixed were sound, not silence
  bool audio_held = false;   // the device's lock is held: its thread sleeps on it
  Clock::time_point last_poll;
  Clock::duration present_period = std::chrono::microseconds(16667);
  pc::Ticks quit_at = pc::Scheduler::kNever;
  bool shot_saved = false;
  bool stopped = false;  // the host ended the program

  Clock::duration ahead(pc::Machine& m, Clock::time_point wall) const {
    return virtual_ns(m.now() - virtual_base) - (wall - wall_base);
  }
  // Samples of sound that virtual time is ahead of the wall clock.
  Uint32 ahead_samples() const {
    if (!machine) return 0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ahead(*machine, Clock::now())).count();
    return ns > 0 ? Uint32(ns * pc::kAudioRate / 1000000000) : 0;
  }
  void release_audio() {
    if (!audio_held) return;
    audio_held = false;
    SDL_UnlockAudioDevice(audio);
  }
  void rebase(pc::Machine& m, Clock::time_point wall) {
    virtual_base = m.now();
    wall_base = wall;
  }
  bool wait(pc::Machine& m, bool catch_up);
  void poll(pc::Machine& m);
  bool draw(pc::Machine& m);
  void present(pc::Machine& m);
  void save_shot();
  [[noreturn]] void stop(pc::Machine& m);
  void wait_for_key(pc::Machine& m);
  // True for input for the program (keys, the joystick).
  bool handle(pc::Machine& m, const SDL_Event& ev);
  void key(pc::Machine& m, const SDL_KeyboardEvent& ev);
  void open_joystick(pc::Machine& m, int device);
  void close_joystick(pc::Machine& m);
  void update_stick(pc::Machine& m);
  void release_keys(pc::Machine& m);
};

SdlHost::SdlHost(const HostOptions& options, const std::string& title) : s_(std::make_unique<State>()) {
  s_->options = options;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             " (PC_HOST=headless runs without one)");
  // With no display SDL falls back on drivers that draw nowhere; only take them if asked.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_Quit();
    throw std::runtime_error("cannot open a window: no display (PC_HOST=headless runs without one)");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  int scale = options.sdl_scale;
  s_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                240 * scale, SDL_WINDOW_RESIZABLE);
  std::string error = SDL_GetError();
  if (s_->window) {
    try {
      s_->display = SdlDisplay::open(s_->window);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  }
  if (!s_->display) {
    if (s_->window) SDL_DestroyWindow(s_->window);
    SDL_Quit();
    throw std::runtime_error("cannot open a window: " + error + " (PC_HOST=headless runs without one)");
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(s_->window, &mode) == 0 && mode.refresh_rate > 0)
    s_->present_period = std::chrono::microseconds(1000000 / mode.refresh_rate);
  s_->display->show(s_->shown, {}, true);

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = pc::kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(kAudioBlock);
    s_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (s_->audio) {
    SDL_PauseAudioDevice(s_->audio, 0);
  } else {
    std::cerr << "host: no sound (" << SDL_GetError() << ")\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // nor its thread watching for devices
  }
}

SdlHost::~SdlHost() {
  s_->release_audio();
  if (s_->audio) SDL_CloseAudioDevice(s_->audio);
  if (s_->pad) SDL_GameControllerClose(s_->pad);
  else if (s_->joystick) SDL_JoystickClose(s_->joystick);
  s_->display.reset();
  settle_before_destroy(s_->window);
  SDL_DestroyWindow(s_->window);
  SDL_Quit();
}

void SdlHost::start(pc::Machine& m) {
  s_->machine = &m;
  s_->virtual_base = m.now();
  s_->wall_base = Clock::now();
  if (s_->options.sdl_quit_ms) s_->quit_at = m.now() + pc::ticks_from_ms(*s_->options.sdl_quit_ms);
  if (SDL_NumJoysticks() > 0) s_->open_joystick(m, 0);
  else m.gameport().set_connected(0, false);
}

void SdlHost::finish(pc::Machine& m) {
  s_->redraw = true;
  s_->draw(m);
  s_->save_shot();
  // A program that ends on a text screen with something on it (a report, a message) leaves the
  // window on it; a cleared screen closes at once.
  const pc::Video& v = m.video();
  if (!s_->stopped && v.layout() == pc::VideoLayout::Text && !v.text_screen_blank()) s_->wait_for_key(m);
}

bool SdlHost::wants_audio() const { return s_->audio != 0; }

// Everything the window does happens at retraces: pacing, input and the picture.
void SdlHost::retrace(pc::Machine& m) {
  State& s = *s_;
  if (m.now() >= s.quit_at) s.stop(m);
  const auto wall = Clock::now();
  const auto ahead = s.ahead(m, wall);
  if (ahead < -kMaxLag) s.rebase(m, wall);
  const bool changed = s.redraw || m.video().picture_changes() != s.shown_changes;
  const Clock::duration limit = changed ? Clock::duration::zero() : s.sounding ? kIdleAheadWithSound : kIdleAhead;
  if (ahead > limit) {
    // A key pressed while an unchanging picture let virtual time run ahead is taken at once,
    // with the wall clock set to the virtual time it reaches the program at. Not while
    // something sounds: the queued sound would then lag the picture by the time skipped.
    if (s.wait(m, changed || s.sounding)) s.rebase(m, Clock::now());
  } else if (wall - s.last_poll >= kPollPeriod) {
    s.poll(m);
  }
  if (changed && Clock::now() - s.last_present >= s.present_period) s.present(m);
}

// Waits until the wall clock reaches virtual time, handling the window's events. Without
// catch_up, input ends the wait early: true then. A short wait that input cannot end sleeps
// instead, and takes in the events that came at its end.
bool SdlHost::State::wait(pc::Machine& m, bool catch_up) {
  if (const auto until = ahead(m, Clock::now()); catch_up && until <= kLongestSleep) {
    if (until > Clock::duration::zero()) std::this_thread::sleep_for(until);
    poll(m);
    return false;
  }
  SDL_Event ev;
  bool input = false;
  for (;;) {
    // Rounded up, so that one wait reaches virtual time (at most a millisecond late).
    const auto left = ahead(m, Clock::now());
    if (left <= Clock::duration::zero()) break;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (!SDL_WaitEventTimeout(&ev, int(ms))) {
      // The wait looked at the window's events last: nothing is left to take in.
      last_poll = Clock::now();
      return input && !catch_up;
    }
    input |= handle(m, ev);
    if (input && !catch_up) break;
  }
  poll(m);
  return input && !catch_up;
}

void SdlHost::State::poll(pc::Machine& m) {
  last_poll = Clock::now();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(m, ev);
}

// Sound is due the backlog's length after its virtual time reaches the wall clock: while
// virtual time runs ahead, the backlog is that much longer.
void SdlHost::audio(std::span<const std::int16_t> samples) {
  State& s = *s_;
  SDL_AudioDeviceID dev = s.audio;
  if (!dev || samples.empty()) return;
  s.sounding = true;
  const Uint32 ahead = s.ahead_samples();
  const Uint32 queued = SDL_GetQueuedAudioSize(dev) / 2;
  const BacklogStep step = backlog_step(queued, ahead, samples.size());
  if (step.silence) {
    std::vector<std::int16_t> silence(step.silence, 0);
    SDL_QueueAudio(dev, silence.data(), Uint32(silence.size() * 2));
  }
  samples = samples.subspan(step.skip);
  if (!samples.empty()) SDL_QueueAudio(dev, samples.data(), Uint32(samples.size() * 2));
  s.release_audio();
}

// Silence is not queued: the device plays its own once the backlog has run out, and from then
// on the host holds the device's lock, so that its thread sleeps instead of waking for every
// block of silence. The next sound lets it go.
void SdlHost::silence(std::size_t) {
  State& s = *s_;
  s.sounding = false;
  if (!s.audio || s.audio_held || SDL_GetQueuedAudioSize(s.audio) > 0) return;
  SDL_LockAudioDevice(s.audio);
  s.audio_held = true;
}

// Takes the adapter's picture; false when it is what the window already shows. An adapter
// that has not changed since is not even rendered.
bool SdlHost::State::draw(pc::Machine& m) {
  const std::uint64_t changes = m.video().picture_changes();
  if (!redraw && changes == shown_changes) return false;
  shown_changes = changes;
  if (!redraw && m.video().shows(shown)) return false;  // the changes were off the screen
  m.video().render(frame);
  const Rect changed = changed_area(shown, frame);
  if (!redraw && changed.h == 0) return false;
  std::swap(frame, shown);
  display->show(shown, changed, redraw);
  redraw = false;
  return true;
}

void SdlHost::State::present(pc::Machine& m) {
  last_present = Clock::now();
  draw(m);
}

// Saves what the window shows.
void SdlHost::State::save_shot() {
  if (options.sdl_shot.empty() || shot_saved) return;
  shot_saved = true;
  write_png(options.sdl_shot, display->read());
}

// Until a key is pressed, the window is closed or PC_SDL_QUIT_MS comes.
void SdlHost::State::wait_for_key(pc::Machine& m) {
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);  // typed before the end: the program's
  const bool timed = quit_at != pc::Scheduler::kNever;
  const Clock::time_point deadline = timed ? wall_base + virtual_ns(quit_at - virtual_base) : Clock::time_point::max();
  for (;;) {
    int ms = 1000;
    if (timed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      ms = int(std::min<std::int64_t>(left, ms));
    }
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, ms)) continue;
    if (ev.type == SDL_QUIT || (ev.type == SDL_KEYDOWN && !ev.key.repeat)) return;
    if (ev.type == SDL_WINDOWEVENT &&
        (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      redraw = true;
      draw(m);
    }
  }
}

void SdlHost::State::stop(pc::Machine& m) {
  stopped = true;
  redraw = true;
  draw(m);
  save_shot();
  throw pc::ProgramExit{kHostStopStatus, true};
}

bool SdlHost::State::handle(pc::Machine& m, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      stop(m);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(m, ev.key);
      return true;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_keys(m);
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        redraw = true;
        present(m);
      }
      break;
    case SDL_JOYDEVICEADDED:
      if (!joystick) open_joystick(m, ev.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      if (joystick && ev.jdevice.which == joystick_id) close_joystick(m);
      break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
      // A pad's joystick reports too; one update reads the whole state.
      if (joystick && ev.jaxis.which == joystick_id) update_stick(m);
      return true;
    default:
      break;
  }
  return false;
}

void SdlHost::State::key(pc::Machine& m, const SDL_KeyboardEvent& ev) {
  if (ev.repeat) return;  // the keyboard controller makes its own typematic repeat
  SDL_Scancode sc = ev.keysym.scancode;
  bool down = ev.type == SDL_KEYDOWN;
  if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (ev.keysym.mod & KMOD_ALT)) {
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  auto k = key_from_scancode(sc);
  if (!k) return;
  size_t slot = size_t(*k) & 0x1FF;
  if (!down && !held[slot]) return;  // its press went to the host (Alt+Enter)
  held[slot] = down;
  m.keyboard().host_key(*k, down);
}

void SdlHost::State::release_keys(pc::Machine& m) {
  for (size_t slot = 0; slot < held.size(); ++slot)
    if (held[slot]) {
      held[slot] = false;
      m.keyboard().host_key(pc::Key(slot), false);
    }
}

void SdlHost::State::open_joystick(pc::Machine& m, int device) {
  if (SDL_IsGameController(device)) {
    pad = SDL_GameControllerOpen(device);
    joystick = pad ? SDL_GameControllerGetJoystick(pad) : nullptr;
  } else {
    joystick = SDL_JoystickOpen(device);
  }
  if (!joystick) {
    pad = nullptr;
    return;
  }
  joystick_id = SDL_JoystickInstanceID(joystick);
  m.gameport().set_connected(0, true);
  update_stick(m);
}

void SdlHost::State::close_joystick(pc::Machine& m) {
  if (pad) SDL_GameControllerClose(pad);
  else SDL_JoystickClose(joystick);
  pad = nullptr;
  joystick = nullptr;
  joystick_id = -1;
  m.gameport().set_stick(0, 0, 0);
  m.gameport().set_button(0, false);
  m.gameport().set_button(1, false);
  m.gameport().set_connected(0, false);
}

void SdlHost::State::update_stick(pc::Machine& m) {
  double x = 0, y = 0;
  bool fire0 = false, fire1 = false;
  if (pad) {
    x = axis_value(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    y = axis_value(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) x = -1;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) x = 1;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) y = -1;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) y = 1;
    fire0 = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A);
    fire1 = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B);
  } else {
    if (SDL_JoystickNumAxes(joystick) >= 2) {
      x = axis_value(SDL_JoystickGetAxis(joystick, 0));
      y = axis_value(SDL_JoystickGetAxis(joystick, 1));
    }
    if (SDL_JoystickNumHats(joystick) >= 1) {
      Uint8 hat = SDL_JoystickGetHat(joystick, 0);
      if (hat & SDL_HAT_LEFT) x = -1;
      if (hat & SDL_HAT_RIGHT) x = 1;
      if (hat & SDL_HAT_UP) y = -1;
      if (hat & SDL_HAT_DOWN) y = 1;
    }
    fire0 = SDL_JoystickGetButton(joystick, 0);
    fire1 = SDL_JoystickGetButton(joystick, 1);
  }
  m.gameport().set_stick(0, x, y);
  m.gameport().set_button(0, fire0);
  m.gameport().set_button(1, fire1);
}

}  // namespace host
