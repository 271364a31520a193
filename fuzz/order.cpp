// The launcher's order form: printed; the printer gets the form's lines, each cut to 255
// characters and ended with CR LF, up to a Ctrl-Z or the end of the file.
#include <string>

#include "fuzz/target.h"
#include "launcher/catalog.h"
#include "pc/api.h"

namespace rysa::fuzz {
namespace {

constexpr std::size_t kLineMax = 255;
constexpr u8 kCtrlZ = 0x1A;

std::vector<u8> printed(Bytes form) {
  std::vector<u8> out;
  std::size_t i = 0;
  const std::size_t end = std::find(form.begin(), form.end(), kCtrlZ) - form.begin();
  while (i < end) {
    std::size_t n = 0;
    while (i < end && form[i] != '\r' && form[i] != '\n') {
      if (n++ < kLineMax) out.push_back(form[i]);
      ++i;
    }
    if (i < end && form[i] == '\r' && i + 1 < end && form[i + 1] == '\n') ++i;
    if (i < end) ++i;
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

void setup() {
  pc::Regs r;
  r.ax = 0x0003;
  pc::int86(0x10, r);
}

void input(Bytes bytes) {
  put_file("ORDER.DOC", bytes);
  remove_file("prn.out");
  printorder();
  check(file_bytes("prn.out") == printed(bytes), "the printer got other than the form's lines");
  check(files_open() == 0, "a file was left open");
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_PC_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
