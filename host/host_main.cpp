/*
 * Turns the environment's options into a machine and a host, and runs the program on them. Both
 * kinds of host share the same machine settings; the headless one gets its script as text, while
 * the window host is built and driven here. Errors thrown on the way end in host_main as a message
 * and a fixed exit status.
 */
#include "host/host_main.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/headless.h"
#include "host/options.h"
#include "host/sdl_host.h"

namespace host {

namespace {

pc::MachineConfig machine_config(const HostOptions& o) {
  pc::MachineConfig mc;
  mc.drive = o.drive;
  mc.printer = o.printer;
  mc.monochrome = o.monochrome;
  // Without the option the machine keeps its own default.
  if (o.drive_free) mc.drive_free = *o.drive_free;
  mc.printer_offline = o.printer_offline;
  mc.flush_replaced = true;
  return mc;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw OptionError("PC_SCRIPT: cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int run_host(const HostOptions& o, const std::vector<std::string>& args, pc::ProgramMain program) {
  if (o.kind == HostKind::Headless) {
    HeadlessConfig hc;
    hc.machine = machine_config(o);
    if (!o.script.empty()) hc.script = read_text(o.script);
    hc.out = o.out;
    return run_headless(program, args, hc);
  }
  // args must not be empty; dos_args meets this by adding a name even when argc is 0.
  SdlHost sdl(o, args[0]);
  pc::MachineConfig mc = machine_config(o);
  mc.host = &sdl;
  pc::Machine m(mc);
  sdl.start(m);
  int status = pc::run_program(m, program, args);
  sdl.finish(m);
  return status;
}

}  // namespace host

int host_main(int argc, char** argv, pc::ProgramMain program) {
  try {
    host::HostOptions o = host::read_options([](const char* name) { return std::getenv(name); });
    return host::run_host(o, host::dos_args(argc, argv), program);
  } catch (const std::exception& e) {
    std::cerr << "host: " << e.what() << "\n";
    return host::kHostErrorStatus;
  }
}
