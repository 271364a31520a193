#include "pc/program.h"

namespace pc {

namespace {

int g_depth = 0;  // programs running, one inside another

}  // namespace

int run_program(Machine&, ProgramMain main, const std::vector<std::string>& args) {
  // Arguments live in writable buffers: programs may change them in place.
  std::vector<std::vector<char>> buffers;
  for (const std::string& a : args) buffers.emplace_back(a.begin(), a.end()).push_back('\0');
  std::vector<char*> argv;
  for (auto& b : buffers) argv.push_back(b.data());
  argv.push_back(nullptr);
  struct Depth {
    Depth() { ++g_depth; }
    ~Depth() { --g_depth; }
  } depth;
  try {
    return main(int(args.size()), argv.data());
  } catch (const ProgramExit& e) {
    if (e.machine_off && g_depth > 1) throw;
    return e.status;
  }
}

void program_exit(int status) { throw ProgramExit{status}; }

}  // namespace pc
