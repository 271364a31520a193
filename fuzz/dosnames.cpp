// DOS names: a few file services called with names from the input; nothing outside the drive
// is read, created, changed or deleted, and every handle opened is closed.
#include <string>

#include "fuzz/target.h"
#include "pc/dos.h"

namespace rysa::fuzz {
namespace {

constexpr int kMaxCalls = 8;

std::string expected_outside;

void setup() { expected_outside = outside_state(); }

void input(Bytes bytes) {
  std::size_t at = 0;
  auto next_name = [&] {
    std::string name;
    while (at < bytes.size() && bytes[at] != 0) name.push_back(char(bytes[at++]));
    ++at;
    return name;
  };
  for (int call = 0; call < kMaxCalls && at < bytes.size(); ++call) {
    const u8 op = bytes[at++];
    const std::string name = next_name();
    u8 buf[16];
    switch (op % 5) {
      case 0:
      case 1: {
        const int h = op % 5 == 0 ? pc::dos_open(name, op >> 3 & 3) : pc::dos_create(name);
        if (h < 0) break;
        pc::dos_read(h, buf, sizeof buf);
        pc::dos_seek(h, 0, pc::kDosSeekSet);
        pc::dos_write(h, "written", 7);
        pc::dos_file_length(h);
        check(pc::dos_close(h) == 0, "a handle opened would not close");
        break;
      }
      case 2:
        pc::dos_delete(name);
        break;
      case 3:
        pc::dos_rename(name, next_name());
        break;
      default: {
        const int h = pc::dos_open(name, pc::kDosRead);
        if (h >= 0) pc::dos_close(h);
        break;
      }
    }
  }
  check(files_open() == 0, "a file was left open");
  check(outside_state() == expected_outside, "something outside the drive changed");
  remove_files_made();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_PC_TARGET(rysa::fuzz::setup, rysa::fuzz::input)
