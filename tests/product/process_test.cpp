// The product started as processes on a new user's drive: two at the same moment, and one whose
// side names are taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/png_file.h"
#include "product/user_drive.h"
#include "tests/product/test_files.h"

extern char** environ;

namespace product {
namespace {

namespace fs = std::filesystem;

using test::put;
using test::read_file;

fs::path fresh_dir(const std::string& name) { return test::fresh_dir(fs::path("process") / name); }

// A start: the launcher's picture menu, until the host stops it. (Escape there would have
// both write the one chain batch file of the drive at the same moment.)
constexpr const char* kStart = "at 1s frame menu.png\nat 1.1s stop 99\n";
constexpr int kStopped = 99;

// Processes started behind the gate wait until it opens, so that they go at the same moment.
class Gate {
 public:
  Gate() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  }
  ~Gate() {
    open();
    ::close(fds_[0]);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  void open() {
    if (fds_[1] >= 0) ::close(std::exchange(fds_[1], -1));
  }
  // In a started process, before it runs the product.
  void wait() const {
    ::close(fds_[1]);
    char c;
    while (::read(fds_[0], &c, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

// `rysa` on the user's data folder `data_home`, headless, with a script; what it says goes
// into a log beside its frames.
class Product {
 public:
  Product(const fs::path& data_home, const fs::path& script, const fs::path& out, const Gate& gate) : log_(out / "said") {
    fs::create_directories(out);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string var = *e;
      if (var.rfind("PC_", 0) != 0 && var.rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(var);
    }
    env.push_back("XDG_DATA_HOME=" + data_home.string());
    env.push_back("PC_HOST=headless");
    env.push_back("PC_SCRIPT=" + script.string());
    env.push_back("PC_OUT=" + out.string());
    std::vector<char*> envp;
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    char program[] = RYSA_PRODUCT;
    char* argv[] = {program, nullptr};
    const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
      gate.wait();
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execve(program, argv, envp.data());
      ::_exit(127);
    }
    ::close(log);
    if (pid_ < 0) throw std::runtime_error("no process");
  }
  // One not waited for (a test that stopped early) is ended.
  ~Product() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    wait();
  }
  Product(const Product&) = delete;
  Product& operator=(const Product&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status; 128 and the signal for a process a signal ended.
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return status_;
  }
  std::string said() const { return read_file(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The names in the drive folder (and the data folder) that hold ".part".
std::set<std::string> side_names(const fs::path& data) {
  std::set<std::string> found;
  for (const fs::path& folder : {data, drive_in(data)})
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().find(".part") != std::string::npos) found.insert(e.path().string());
  return found;
}

// Every volume file the build made is in the user's drive, whole, and the record names them all.
void expect_every_volume_file_whole(const fs::path& data) {
  std::size_t built = 0;
  for (const std::string& name : read_names(RYSA_DRIVE_LIST)) {
    const fs::path source = fs::path(RYSA_BUILD_DRIVE) / name;
    if (!fs::is_regular_file(source)) continue;
    ++built;
    EXPECT_EQ(read_file(drive_in(data) / name), read_file(source)) << name;
  }
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(record_in(data))));
  const std::string record = read_file(record_in(data));
  EXPECT_EQ(std::size_t(std::count(record.begin(), record.end(), '\n')), built) << record;
}

TEST(ProductProcesses, TwoStartedAtOnceOnANewUsersDriveBothStart) {
  const fs::path dir = fresh_dir("two_at_once");
  const fs::path script = dir / "start.script";
  put(script, kStart);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path home = dir / ("round" + std::to_string(round));
    Gate gate;
    Product first(home, script, home / "first", gate);
    Product second(home, script, home / "second", gate);
    gate.open();
    EXPECT_EQ(first.wait(), kStopped) << first.said();
    EXPECT_EQ(second.wait(), kStopped) << second.said();
    if (fs::exists(home / "first" / "menu.png") && fs::exists(home / "second" / "menu.png")) {
      const pc::Frame menu = host::read_png(home / "first" / "menu.png");
      EXPECT_EQ(menu.width, 320) << "the launcher's picture menu";
      EXPECT_EQ(host::read_png(home / "second" / "menu.png").rgb, menu.rgb);
    }
    const fs::path data = home / "rysa";
    expect_every_volume_file_whole(data);
    EXPECT_EQ(side_names(data), std::set<std::string>{});
  }
}

// What may stand where a side file would be written.
struct InTheWay {
  const char* what;
  void (*make)(const fs::path& at, const fs::path& outside);
  fs::file_type type;
};

const InTheWay kInTheWay[] = {
    {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, fs::file_type::directory},
    {"a link to a file outside", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
     fs::file_type::symlink},
    {"a link to nowhere", [](const fs::path& at, const fs::path&) { fs::create_symlink("/nowhere", at); },
     fs::file_type::symlink},
    {"a file", [](const fs::path& at, const fs::path&) { put(at, "someone's"); }, fs::file_type::regular},
    {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
     fs::file_type::fifo},
};

// Whatever stands under the side names a product would write under first (its own, and the
// one fixed name of earlier builds), it starts and leaves each as it was.
TEST(ProductProcesses, SideNamesInTheWayArePassedOverAndLeftAsTheyAre) {
  const fs::path home = fresh_dir("in_the_way");
  const fs::path data = home / "rysa", outside = home / "outside";
  fs::create_directories(drive_in(data));
  put(outside, "precious");
  const fs::path script = home / "start.script";
  put(script, kStart);
  Gate gate;
  Product product(home, script, home / "out", gate);
  // Held at the gate, its process number known: every file's first side names are taken.
  const std::string own = ".part." + std::to_string(product.pid()) + ".";
  std::vector<fs::path> files = {record_in(data)};
  for (const std::string& name : read_names(RYSA_DRIVE_LIST)) files.push_back(drive_in(data) / name);
  std::set<std::string> made;
  for (const fs::path& file : files) {
    fs::create_directory(file.string() + ".part");
    made.insert(file.string() + ".part");
    for (std::size_t n = 0; n < std::size(kInTheWay); ++n) {
      const fs::path at = file.string() + own + std::to_string(n);
      kInTheWay[n].make(at, outside);
      made.insert(at.string());
    }
  }
  gate.open();
  ASSERT_EQ(product.wait(), kStopped) << product.said();
  expect_every_volume_file_whole(data);
  EXPECT_EQ(side_names(data), made) << "side files left, or things in the way removed";
  for (const fs::path& file : files) {
    for (std::size_t n = 0; n < std::size(kInTheWay); ++n) {
      const fs::path at = file.string() + own + std::to_string(n);
      EXPECT_EQ(fs::symlink_status(at).type(), kInTheWay[n].type) << at << ": " << kInTheWay[n].what;
      if (kInTheWay[n].type == fs::file_type::regular) {
        EXPECT_EQ(read_file(at), "someone's") << at;
      }
    }
  }
  EXPECT_EQ(read_file(outside), "precious");
}

}  // namespace
}  // namespace product
