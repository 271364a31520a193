// The SDL2 host: a window with the display, the keyboard and the first gamepad or joystick,
// sound through the audio device, virtual time paced to the wall clock.
#pragma once
#include <memory>
#include <string>

#include "host/options.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace host {

class SdlHost : public pc::Host {
 public:
  // Opens the window (titled title) and the audio device; throws std::runtime_error when no
  // window can be opened. Without audio the program runs silent.
  SdlHost(const HostOptions& options, const std::string& title);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Starts the clock and plugs in the joystick if there is one; call before the program runs.
  void start(pc::Machine& m);
  // Shows the last picture and saves the screenshot asked for with PC_SDL_SHOT. When the
  // program ended by itself on a text screen that is not blank, the window stays on it until
  // a key is pressed, the window is closed or PC_SDL_QUIT_MS comes.
  void finish(pc::Machine& m);

  // Paces virtual time, reads input and shows the picture; throws pc::ProgramExit when the
  // window is closed.
  void retrace(pc::Machine& m) override;
  bool wants_audio() const override;
  void audio(std::span<const std::int16_t> samples) override;
  void silence(std::size_t samples) override;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace host
