// The command interpreter: batch files from the input (A.BAT, B.BAT and C.BAT, split at NUL
// bytes) run from A with parameters, naming each other and a few programs: one writes the file
// its first parameter names, one ends with the status its parameter gives, one presses
// Ctrl-Break and types its parameter, one writes a batch file. The host stops a run that goes
// on (a batch that starts itself). Nothing outside the drive may change, every file and vector
// a program left is given back, and the interpreter leaves no file open.
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/target.h"
#include "pc/api.h"
#include "pc/command.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/program.h"

namespace rysa::fuzz {
namespace {

constexpr pc::Ticks kRunMs = 5;  // virtual time before the host stops the run
constexpr const char* kBatchFiles[] = {"a.bat", "b.bat", "c.bat"};

std::string expected_outside;

void put_text(const std::string& name, const std::string& text) {
  const int h = pc::dos_create(name);
  if (h < 0) return;
  pc::dos_write(h, text.data(), pc::u16(text.size()));
  pc::dos_close(h);
}

int writer(int argc, char** argv) {
  if (argc > 1) put_text(argv[1], argc > 2 ? argv[2] : "written");
  return 0;
}

int exiter(int argc, char** argv) { pc::program_exit(argc > 1 ? std::atoi(argv[1]) & 0xFF : 0); }

int breaker(int argc, char** argv) {
  pc::Keyboard& k = machine().keyboard();
  k.host_key(pc::Key::LeftCtrl, true);
  k.host_key(pc::Key::Break, true);
  k.host_key(pc::Key::Break, false);
  k.host_key(pc::Key::LeftCtrl, false);
  machine().idle(pc::ticks_from_ms(1));
  if (argc > 1)
    for (auto [key, down] : pc::keys_for_char(argv[1][0])) k.host_key(key, down);
  return 0;
}

int batcher(int argc, char** argv) {
  std::string text;
  for (int i = 2; i < argc; ++i) text += std::string(argv[i]) + "\r\n";
  if (argc > 1) put_text(argv[1], text);
  return 0;
}

int hooker(int, char**) {
  pc::setvect(0x09, [] {});
  pc::dos_create("left.txt");
  pc::dos_alloc(100);
  return 0;
}

std::optional<pc::LoadedProgram> find_program(const std::string& name) {
  static const std::map<std::string, pc::ProgramMain> table = {
      {"WRITE.EXE", writer}, {"EXIT.EXE", exiter},   {"BREAK.EXE", breaker},
      {"BATCH.COM", batcher}, {"HOOK.EXE", hooker}};
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return pc::LoadedProgram{it->second, nullptr};
}

std::vector<std::string> g_words;
int command_main(int, char**) { return pc::command(find_program, g_words); }

void setup() {
  if (expected_outside.empty()) expected_outside = outside_state();
}

void input(Bytes bytes) {
  std::array<std::string, 3> texts;
  std::size_t file = 0;
  for (u8 b : bytes) {
    if (b == 0) {
      if (++file == texts.size()) break;
      continue;
    }
    texts[file] += char(b);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) put_file(kBatchFiles[i], Bytes(reinterpret_cast<const u8*>(texts[i].data()), texts[i].size()));

  pc::Machine& m = machine();
  const pc::Isr keyboard = m.vector(0x09);
  g_words = {"A", "one", "two.txt", "%1"};
  static bool stopped;
  stopped = false;
  m.scheduler().at(m.now() + pc::ticks_from_ms(kRunMs), [] {
    stopped = true;
    throw pc::ProgramExit{255, true};
  });
  pc::run_program(m, command_main, {"COMMAND"});
  if (!stopped) {
    check(m.vector(0x09) == keyboard, "a program's keyboard vector was left");
    check(files_open() == 0, "a file was left open");
  }
  check(outside_state() == expected_outside, "something outside the drive changed");
  remove_files_made();
  // Each input starts on a machine switched off and on: no key, break or event of this one
  // is left for the next.
  throw pc::ProgramExit{0, true};
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_PC_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
