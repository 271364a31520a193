#include "host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "host/letterbox.h"
#include "host/png_file.h"
#include "host/sdl_keys.h"
#include "pc/frame.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/program.h"
#include "pc/video.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// Without a retrace for this long (display off, or a program in a tight loop), the window
// shows the picture anyway.
constexpr pc::Ticks kShowWithoutRetrace = pc::ticks_from_ms(50);
// Behind the wall clock by more than this, the clock starts afresh rather than rush.
constexpr auto kMaxLag = std::chrono::milliseconds(100);
// Audio backlog in samples: the device's block, the level kept, and the ceiling.
constexpr Uint16 kAudioBlock = 512;
constexpr Uint32 kAudioTarget = 3 * kAudioBlock;
constexpr Uint32 kAudioLow = kAudioBlock / 2;
constexpr Uint32 kAudioCeiling = 4 * kAudioTarget;

std::chrono::nanoseconds virtual_ns(pc::Ticks t) {
  return std::chrono::nanoseconds(std::int64_t(t / pc::kPitHz * 1000000000 + (t % pc::kPitHz) * 1000000000 / pc::kPitHz));
}

double axis_value(Sint16 v) { return std::clamp(v / 32767.0, -1.0, 1.0); }

}  // namespace

struct SdlHost::State {
  HostOptions options;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0, texture_h = 0;
  SDL_AudioDeviceID audio = 0;
  SDL_GameController* pad = nullptr;
  SDL_Joystick* joystick = nullptr;  // the pad's own joystick, or a plain one
  SDL_JoystickID joystick_id = -1;
  std::array<bool, 0x200> held{};
  pc::Frame frame;
  pc::Frame shown;  // the picture in the window now
  bool redraw = true;
  Clock::time_point wall_base;
  pc::Ticks virtual_base = 0;
  Clock::time_point last_present;
  Clock::duration present_period = std::chrono::microseconds(16667);
  pc::Ticks last_shown = 0;
  pc::Ticks quit_at = pc::Scheduler::kNever;
  bool shot_saved = false;

  bool draw(pc::Machine& m);
  void draw_shown();
  void present(pc::Machine& m);
  void save_shot();
  [[noreturn]] void stop(pc::Machine& m);
  void handle(pc::Machine& m, const SDL_Event& ev);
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
  if (s_->window) s_->renderer = SDL_CreateRenderer(s_->window, -1, 0);
  if (!s_->renderer) {
    std::string error = SDL_GetError();
    if (s_->window) SDL_DestroyWindow(s_->window);
    SDL_Quit();
    throw std::runtime_error("cannot open a window: " + error + " (PC_HOST=headless runs without one)");
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(s_->window, &mode) == 0 && mode.refresh_rate > 0)
    s_->present_period = std::chrono::microseconds(1000000 / mode.refresh_rate);
  SDL_SetRenderDrawColor(s_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(s_->renderer);
  SDL_RenderPresent(s_->renderer);

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = pc::kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioBlock;
    s_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (s_->audio)
    SDL_PauseAudioDevice(s_->audio, 0);
  else
    std::cerr << "host: no sound (" << SDL_GetError() << ")\n";
}

SdlHost::~SdlHost() {
  if (s_->audio) SDL_CloseAudioDevice(s_->audio);
  if (s_->pad) SDL_GameControllerClose(s_->pad);
  else if (s_->joystick) SDL_JoystickClose(s_->joystick);
  if (s_->texture) SDL_DestroyTexture(s_->texture);
  SDL_DestroyRenderer(s_->renderer);
  SDL_DestroyWindow(s_->window);
  SDL_Quit();
}

void SdlHost::start(pc::Machine& m) {
  s_->virtual_base = m.now();
  s_->wall_base = Clock::now();
  s_->last_shown = m.now();
  if (s_->options.sdl_quit_ms) s_->quit_at = m.now() + pc::ticks_from_ms(*s_->options.sdl_quit_ms);
  if (SDL_NumJoysticks() > 0) s_->open_joystick(m, 0);
  else m.gameport().set_connected(0, false);
}

void SdlHost::finish(pc::Machine& m) {
  s_->redraw = true;
  s_->draw(m);
  s_->save_shot();
  SDL_RenderPresent(s_->renderer);
}

void SdlHost::sync(pc::Machine& m) {
  State& s = *s_;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) s.handle(m, ev);
  if (m.now() >= s.quit_at) s.stop(m);

  auto wall = Clock::now();
  if (m.now() - s.last_shown >= kShowWithoutRetrace && wall - s.last_present >= s.present_period) s.present(m);

  // Pace: sleep while virtual time is ahead of the wall clock.
  auto ahead = virtual_ns(m.now() - s.virtual_base) - (wall - s.wall_base);
  if (ahead > std::chrono::milliseconds(1)) {
    std::this_thread::sleep_for(ahead);
  } else if (ahead < -kMaxLag) {
    s.virtual_base = m.now();
    s.wall_base = wall;
  }
}

void SdlHost::retrace(pc::Machine& m) {
  if (Clock::now() - s_->last_present >= s_->present_period) s_->present(m);
}

void SdlHost::audio(std::span<const std::int16_t> samples) {
  SDL_AudioDeviceID dev = s_->audio;
  if (!dev || samples.empty()) return;
  Uint32 queued = SDL_GetQueuedAudioSize(dev) / 2;
  if (queued > kAudioCeiling) return;  // virtual time ran ahead of the sound card: drop
  if (queued < kAudioLow) {
    // Starting, or a stall: build the backlog up again with silence.
    std::vector<std::int16_t> silence(kAudioTarget - queued, 0);
    SDL_QueueAudio(dev, silence.data(), Uint32(silence.size() * 2));
  }
  SDL_QueueAudio(dev, samples.data(), Uint32(samples.size() * 2));
}

// Takes the adapter's picture; false when it is what the window already shows.
bool SdlHost::State::draw(pc::Machine& m) {
  m.video().render(frame);
  if (!redraw && frame.width == shown.width && frame.height == shown.height && frame.rgb == shown.rgb)
    return false;
  std::swap(frame, shown);
  redraw = false;
  draw_shown();
  return true;
}

void SdlHost::State::draw_shown() {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (shown.width <= 0 || shown.height <= 0) return;
  if (!texture || texture_w != shown.width || texture_h != shown.height) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, shown.width,
                                shown.height);
    texture_w = shown.width;
    texture_h = shown.height;
    if (!texture) return;
  }
  SDL_UpdateTexture(texture, nullptr, shown.rgb.data(), shown.width * 3);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  Rect r = letterbox(out_w, out_h, shown.width);
  SDL_Rect dest{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer, texture, nullptr, &dest);
}

void SdlHost::State::present(pc::Machine& m) {
  last_present = Clock::now();
  last_shown = m.now();
  if (draw(m)) SDL_RenderPresent(renderer);
}

// Reads back what draw() put in the window, before it is presented.
void SdlHost::State::save_shot() {
  if (options.sdl_shot.empty() || shot_saved) return;
  shot_saved = true;
  pc::Frame shot;
  SDL_GetRendererOutputSize(renderer, &shot.width, &shot.height);
  shot.rgb.resize(size_t(shot.width) * size_t(shot.height) * 3);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot.rgb.data(), shot.width * 3) != 0)
    throw std::runtime_error(std::string("cannot read the window: ") + SDL_GetError());
  write_png(options.sdl_shot, shot);
}

void SdlHost::State::stop(pc::Machine& m) {
  redraw = true;
  draw(m);
  save_shot();
  SDL_RenderPresent(renderer);
  throw pc::ProgramExit{kHostStopStatus, true};
}

void SdlHost::State::handle(pc::Machine& m, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      stop(m);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(m, ev.key);
      break;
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
      break;
    default:
      break;
  }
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
