// A fresh machine with a drive folder for shape files, helpers that build shape files with the
// shape tools, read translated tables and run a fatal case as a program.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/build.h"
#include "game/gr.h"
#include "game/shm.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "tools/shapefile.h"

namespace rysa::test {

using Bytes = std::vector<u8>;

inline shapetools::Shape shape_of(int w, int h, Bytes pixels) { return {w, h, std::move(pixels)}; }

inline shapetools::ShapeTable table_of(int number, int bits, u16 flags,
                                       std::vector<shapetools::Shape> shapes) {
  shapetools::ShapeTable t;
  t.number = number;
  t.bits = bits;
  t.flags = flags;
  t.shapes = std::move(shapes);
  return t;
}

inline void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = u8(v);
  b[at + 1] = u8(v >> 8);
}
inline unsigned get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline unsigned get32(const Bytes& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// The code the error exit reports for each shape-table failure: the WORX build's own numbers,
// 9 for every one in the Sound Blaster build.
enum class ShapeFailure { TranslateMemory, ScratchMemory, Header, RawMemory, Overflow };
inline int code_of(ShapeFailure f) {
  constexpr int worx[] = {100, 101, 102, 103, 199};
  return build.kind == BuildKind::Worx ? worx[int(f)] : 9;
}

class ShmTest : public ::testing::Test {
 protected:
  static constexpr const char* kFile = "test.sha";

  ShmTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shm_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive_ = pattern;
    start({});
  }
  ~ShmTest() override {
    shm_exit();  // close the file and free the blocks while this machine lives
    machine_.reset();
    std::filesystem::remove_all(drive_);
  }

  void start(pc::MachineConfig cfg) {
    if (machine_) shm_exit();
    machine_.reset();
    cfg.drive = drive_;
    machine_ = std::make_unique<pc::Machine>(cfg);
  }
  pc::Machine& machine() { return *machine_; }

  // Sets the video mode the tables are translated for (and the lost-table marker).
  static void begin(u8 mode) {
    x_ourmode = mode;
    gr_init();
  }

  static Bytes file_of(const std::vector<shapetools::ShapeTable>& tables) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(shapetools::write_shape_file(tables, out, error)) << error;
    return out;
  }
  void put_file(const Bytes& bytes, const char* name = kFile) {
    std::ofstream(drive_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void put_tables(const std::vector<shapetools::ShapeTable>& tables) { put_file(file_of(tables)); }
  void remove_file(const char* name = kFile) { std::filesystem::remove(drive_ / name); }

  // Marks exactly the listed tables wanted and brings the tables in line.
  static void want_only(std::initializer_list<int> tables) {
    for (int t = 0; t < kShapeTables; ++t) shm_want[t] = 0;
    for (int t : tables) shm_want[t] = 1;
    shm_do();
  }

  // The translated block of table t, the bytes its size field and the slack cover.
  static Bytes block(int t, size_t size) { return Bytes(shm_tbladdr[t], shm_tbladdr[t] + size); }

  // Fills memory so that exactly `left` bytes stay free; the filler goes with the machine.
  static void leave_free(u32 left) {
    const u32 free_now = pc::dos_free_memory();
    ASSERT_GE(free_now, left + 32);
    ASSERT_NE(pc::dos_alloc(free_now - left - 16), nullptr);
    ASSERT_EQ(pc::dos_free_memory(), left);
  }

  // Runs body as a program; returns its exit status (0 when body returns).
  int run(std::function<void()> body) {
    static std::function<void()> current;
    current = std::move(body);
    return pc::run_program(machine(), [](int, char**) { current(); return 0; }, {"shmtest"});
  }

  // Row r (1-based) of the text screen.
  std::string screen_row(int r) {
    const u32 base = u32(pc::con_info().segment) << 4;
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(machine().video().text_byte(base + u32((r - 1) * 160 + c * 2)));
    return s;
  }

  // What the error exit shows for a code.
  static std::string report_of(int code) {
    if (build.kind == BuildKind::SoundBlaster) return "report this code:  <" + std::to_string(code) + ">";
    return "report this code:  " + std::to_string(code) + "-";
  }

  // Runs body and expects the fatal exit with the code on the screen.
  void expect_fatal(std::function<void()> body, int code, const std::string& why = "") {
    EXPECT_EQ(run(std::move(body)), 1) << why;
    EXPECT_NE(screen_row(5).find(report_of(code)), std::string::npos) << why << ": " << screen_row(5);
  }

  std::filesystem::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

}  // namespace rysa::test
