// The command interpreter: batch files, their parameters, and the programs they start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/command.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// What the programs saw: one line a run, the arguments joined by '|'.
std::vector<std::string> g_runs;
std::map<std::string, ProgramMain> g_table;

std::string joined(int argc, char** argv) {
  std::string s;
  for (int i = 0; i < argc; ++i) s += (i ? "|" : "") + std::string(argv[i]);
  return s;
}

int record(int argc, char** argv) {
  g_runs.push_back(joined(argc, argv));
  return argc;
}

void put(const std::string& name, const std::string& text) {
  const int h = dos_create(name);
  dos_write(h, text.data(), u16(text.size()));
  dos_close(h);
}

// The launcher's part: writes the chain batch file for volume 2.
int chooser(int argc, char** argv) {
  record(argc, argv);
  put("rvfileb.bat", "rvfile2.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n");
  return 0;
}

// Leaves things behind: an open file, a memory block, a hooked vector, a console window.
void own_handler() {}
int untidy(int argc, char** argv) {
  record(argc, argv);
  dos_create("left.txt");
  dos_alloc(4000);
  setvect(0x09, own_handler);
  con_window(10, 10, 20, 20);
  return 7;
}

// Records the console window it finds.
int window(int, char**) {
  const ConsoleInfo c = con_info();
  g_runs.push_back("WINDOW|" + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                   std::to_string(c.right) + "," + std::to_string(c.bottom));
  return 0;
}

// Rewrites the batch file that is running it.
int rewriter(int argc, char** argv) {
  record(argc, argv);
  put("self.bat", "@echo off\r\nrewrite\r\nfirst\r\n");
  return 0;
}

// Ends with a DOS exit, from deep inside.
int quitter(int argc, char** argv) {
  record(argc, argv);
  program_exit(3);
}

// The host stops the machine while this program runs.
int stopped(int argc, char** argv) {
  record(argc, argv);
  throw ProgramExit{255, true};
}

// Ctrl-Break while it runs, and then N typed.
int breaker(int argc, char** argv) {
  record(argc, argv);
  Keyboard& k = machine().keyboard();
  for (auto [key, down] : std::initializer_list<std::pair<Key, bool>>{
           {Key::LeftCtrl, true}, {Key::Break, true}, {Key::Break, false}, {Key::LeftCtrl, false},
           {Key::N, true}, {Key::N, false}}) {
    k.host_key(key, down);
    machine().idle(ticks_from_ms(10));
  }
  return 0;
}

std::optional<LoadedProgram> find_program(const std::string& name) {
  auto it = g_table.find(name);
  if (it == g_table.end()) return std::nullopt;
  return LoadedProgram{it->second, nullptr};
}

std::vector<std::string> g_command;
int command_main(int, char**) { return command(find_program, g_command); }

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() {
    std::string pattern = (fs::temp_directory_path() / "command_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive_ = pattern;
    MachineConfig mc;
    mc.drive = drive_;
    machine_ = std::make_unique<Machine>(mc);
    g_runs.clear();
    g_table = {{"LAUNCHER.EXE", chooser}, {"RVFILE1.EXE", record}, {"RVFILE2.EXE", record},
               {"RVFILE3.EXE", record},   {"TOOL.COM", record},    {"TOOL.EXE", quitter},
               {"UNTIDY.EXE", untidy},    {"REWRITE.EXE", rewriter}, {"FIRST.EXE", record},
               {"SECOND.EXE", record},    {"STOP.EXE", stopped},    {"WINDOW.EXE", window},
               {"BREAKER.EXE", breaker}};
  }
  ~CommandTest() override {
    machine_.reset();
    fs::remove_all(drive_);
  }

  void file(const std::string& name, const std::string& text) {
    std::ofstream(drive_ / name, std::ios::binary) << text;
  }
  int run(std::vector<std::string> words) {
    g_command = std::move(words);
    return run_program(*machine_, command_main, {"COMMAND"});
  }
  // The text screen's rows, trailing blanks dropped.
  std::vector<std::string> screen() const {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
      std::string row;
      for (int c = 0; c < 80; ++c) row += char(machine_->read8(Machine::linear(0xB800, u16((r * 80 + c) * 2))));
      row.erase(row.find_last_not_of(" \0", std::string::npos, 2) + 1);
      rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // Keys pressed (true) and released at a virtual time from now.
  void keys_at(Ticks ms, std::vector<std::pair<Key, bool>> keys) {
    Ticks t = machine_->now() + ticks_from_ms(ms);
    for (auto [key, down] : keys) {
      machine_->scheduler().at(t, [this, key = key, down = down] { machine_->keyboard().host_key(key, down); });
      t += ticks_from_ms(20);
    }
  }
  // The host ends the run (its window closed) at a virtual time from now.
  void stop_at(Ticks ms) {
    machine_->scheduler().at(machine_->now() + ticks_from_ms(ms), [] { throw ProgramExit{255, true}; });
  }

  fs::path drive_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(CommandTest, TheStartBatchRunsTheLauncherThenTheVolumeItChose) {
  file("rysa.bat", "@echo off\r\nlauncher\r\nrvfileb %1 %2 %3\r\n");
  EXPECT_EQ(run({"RYSA.BAT", "/nosb", "/Pc:\\Saves\\"}), 3);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"LAUNCHER", "RVFILE2|/nosb|/Pc:\\Saves\\"}));
  // rvfilea.bat is not there: said so, and the batch ends after it.
  EXPECT_EQ(screen(), (std::vector<std::string>{"Bad command or file name"}));
}

TEST_F(CommandTest, ParametersReachTheProgramAsTheyWereGiven) {
  struct Case {
    std::vector<std::string> words;
    std::string seen;
  };
  const std::vector<Case> cases = {
      {{"rvfileb.bat"}, "RVFILE1"},
      {{"rvfileb.bat", "a"}, "RVFILE1|a"},
      {{"RVFILEB", "/NoSnd", "x", "y", "dropped"}, "RVFILE1|/NoSnd|x|y"},
      {{"rvfileb.bat", "/pdata\\"}, "RVFILE1|/pdata\\"}};
  for (const Case& c : cases) {
    file("rvfileb.bat", "rvfile1.EXE %1 %2 %3\r\n");
    g_runs.clear();
    run(c.words);
    EXPECT_EQ(g_runs, std::vector<std::string>{c.seen}) << c.words.size();
  }
}

TEST_F(CommandTest, PercentSignsAndTheBatchName) {
  file("p.bat", "@tool %0 %%1 %9 100%\r\n");
  run({"p", "one"});
  EXPECT_EQ(g_runs, std::vector<std::string>{"TOOL|p|%1|100%"});
}

TEST_F(CommandTest, ANamedBatchFileTakesOverForGood) {
  file("a.bat", "@echo off\r\nfirst\r\nb.bat\r\nsecond\r\n");
  file("b.bat", "rvfile3\r\n");
  run({"a"});
  EXPECT_EQ(g_runs, (std::vector<std::string>{"FIRST", "RVFILE3"}));
  EXPECT_TRUE(screen().empty()) << "echo stays off in the next file";
}

TEST_F(CommandTest, EchoShowsEachLineAfterThePromptUnlessTurnedOff) {
  file("e.bat", "rem a remark\r\n@first\r\n:label\r\necho Hello there\r\necho\r\necho off\r\nsecond\r\necho\r\n");
  run({"e.bat"});
  EXPECT_EQ(g_runs, (std::vector<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(screen(), (std::vector<std::string>{"C:\\>rem a remark", "C:\\>echo Hello there", "Hello there",
                                                "C:\\>echo", "ECHO is on", "C:\\>echo off", "ECHO is off"}));
}

TEST_F(CommandTest, NamesAreFoundAsDosFindsThem) {
  file("tool.bat", "@rvfile1\r\n");
  file("only.bat", "@rvfile2\r\n");
  struct Case {
    std::string name;
    std::string ran;  // empty: nothing by that name
  };
  const std::vector<Case> cases = {{"tool", "TOOL"},          // .COM before .EXE and .BAT
                                   {"TOOL.BAT", "RVFILE1"},   // the extension chooses
                                   {"Only", "RVFILE2"},       // a batch file, any case
                                   {"c:\\only.bat", "RVFILE2"},
                                   {"tool.txt", ""},
                                   {"missing", ""},
                                   {"missing.bat", ""}};
  for (const Case& c : cases) {
    g_runs.clear();
    const int status = run({c.name});
    if (c.ran.empty()) {
      EXPECT_TRUE(g_runs.empty()) << c.name;
      EXPECT_EQ(status, 1) << c.name;
    } else {
      ASSERT_EQ(g_runs.size(), 1u) << c.name;
      EXPECT_EQ(g_runs[0], c.ran) << c.name;
    }
  }
}

TEST_F(CommandTest, WhatAProgramLeftIsGivenBack) {
  file("u.bat", "@untidy\r\n@window\r\n");
  const Isr keyboard = machine_->vector(0x09);
  const u32 free_before = dos_free_memory();
  EXPECT_EQ(run({"u"}), 0);
  // The next program finds a console of its own: the whole screen.
  EXPECT_EQ(g_runs, (std::vector<std::string>{"UNTIDY", "WINDOW|1,1,80,25"}));
  EXPECT_EQ(machine_->vector(0x09), keyboard);
  EXPECT_EQ(dos_free_memory(), free_before);
  const int h = dos_open("left.txt", kDosRead);
  EXPECT_EQ(h, 5) << "the program's handle is free again";
  dos_close(h);
}

TEST_F(CommandTest, TheFileIsReadAgainForEachLine) {
  file("self.bat", "@echo off\r\nrewrite\r\nsecond\r\n");
  run({"self"});
  // After the rewrite, the next line is the one that now starts where the old third one did.
  EXPECT_EQ(g_runs, (std::vector<std::string>{"REWRITE", "FIRST"}));
}

TEST_F(CommandTest, CtrlZEndsTheFileAndLongLinesAreCut) {
  file("z.bat", "@first " + std::string(200, 'x') + "\r\n\x1A@second\r\n");
  run({"z"});
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0], "FIRST|" + std::string(127 - 7, 'x'));
}

// A line is cut after its parameters are put in as well; else a batch file that starts itself
// with its parameter doubled would need more memory at every round.
TEST_F(CommandTest, LinesAreCutAfterTheParametersArePutIn) {
  const std::string param(30, 'p');
  file("d.bat", "@first %1%1%1%1%1%1%1%1\r\n@second %1\r\n");
  run({"d", param});
  EXPECT_EQ(g_runs, (std::vector<std::string>{"FIRST|" + std::string(127 - 6, 'p'), "SECOND|" + param}));
}

TEST_F(CommandTest, AProgramsExitStatusIsTheResultAndTheBatchGoesOn) {
  file("s.bat", "@tool.exe\r\n@first\r\n");
  EXPECT_EQ(run({"s"}), 1) << "FIRST's argc";
  EXPECT_EQ(g_runs, (std::vector<std::string>{"TOOL", "FIRST"}));
}

TEST_F(CommandTest, IfErrorlevelRunsItsCommandWhenTheLastStatusIsThatOrMore) {
  struct Case {
    std::string line;  // after TOOL.EXE has ended with 3
    bool runs_first;
    std::vector<std::string> screen;
  };
  const std::vector<Case> cases = {
      {"if errorlevel 3 first", true, {}},
      {"if errorlevel 4 first", false, {}},
      {"IF NOT ERRORLEVEL 4 first", true, {}},
      {"if not errorlevel 3 first", false, {}},
      {"if errorlevel 1 if not errorlevel 4 first", true, {}},
      {"if errorlevel 3 echo three", false, {"three"}},
      {"if exist tool.exe first", false, {"Syntax error"}},
      {"if errorlevel x first", false, {"Syntax error"}},
      {"if errorlevel 3", false, {"Syntax error"}},
  };
  for (const Case& c : cases) {
    file("i.bat", "@echo off\r\ntool.exe\r\n" + c.line + "\r\nsecond\r\n");
    g_runs.clear();
    run({"i"});
    std::vector<std::string> ran = {"TOOL"};
    if (c.runs_first) ran.push_back("FIRST");
    ran.push_back("SECOND");
    EXPECT_EQ(g_runs, ran) << c.line;
    EXPECT_EQ(screen(), c.screen) << c.line;
    machine_->video().set_mode(3);
  }
}

TEST_F(CommandTest, GotoGoesOnAfterItsLabelOrEndsTheBatch) {
  file("g.bat", "@echo off\r\ngoto Two\r\n:one\r\nfirst\r\ngoto end\r\n :TWO  two\r\nsecond\r\ngoto :one\r\n:end\r\nsecond\r\n");
  run({"g"});
  EXPECT_EQ(g_runs, (std::vector<std::string>{"SECOND", "FIRST", "SECOND"}));
  EXPECT_TRUE(screen().empty());

  g_runs.clear();
  file("n.bat", "@echo off\r\ngoto nowhere\r\nfirst\r\n");
  run({"n"});
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(screen(), std::vector<std::string>{"Label not found"});
}

TEST_F(CommandTest, AHostStopEndsTheBatchAtOnce) {
  file("h.bat", "@stop\r\n@first\r\n");
  EXPECT_EQ(run({"h"}), 255);
  EXPECT_EQ(g_runs, std::vector<std::string>{"STOP"});
}

// A batch file that starts itself, with no program in it, still ends when the host stops.
TEST_F(CommandTest, AHostStopEndsABatchFileThatStartsItself) {
  file("loop.bat", "@echo off\r\nloop\r\n");
  stop_at(100);
  EXPECT_EQ(run({"loop"}), 255);
}

// Ctrl-Break: "^C" and the question; Y ends a batch file that would run for ever.
TEST_F(CommandTest, CtrlBreakAndYEndTheBatch) {
  file("loop.bat", "@echo off\r\nloop\r\n");
  keys_at(20, {{Key::LeftCtrl, true}, {Key::Break, true}, {Key::Break, false}, {Key::LeftCtrl, false}});
  keys_at(120, {{Key::Y, true}, {Key::Y, false}});
  stop_at(5000);
  EXPECT_EQ(run({"loop"}), 0) << "ended by the answer, not the stop";
  EXPECT_EQ(screen(), (std::vector<std::string>{"^C", "Terminate batch job (Y/N)? y"}));
}

// N goes on with the next line; Ctrl with Scroll Lock is Break too, and a break while a program
// runs is asked about once it has ended.
TEST_F(CommandTest, CtrlBreakAndNGoOn) {
  file("b.bat", "@echo off\r\nbreaker\r\nfirst\r\n");
  EXPECT_EQ(run({"b"}), 1);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"BREAKER", "FIRST"}));
  EXPECT_EQ(screen(), (std::vector<std::string>{"^C", "Terminate batch job (Y/N)? n"}));

  g_runs.clear();
  file("c.bat", "@echo off\r\nloop\r\n");
  file("loop.bat", "@echo off\r\nfirst\r\nloop\r\n");
  keys_at(20, {{Key::LeftCtrl, true}, {Key::ScrollLock, true}, {Key::ScrollLock, false}, {Key::LeftCtrl, false},
                {Key::Y, true}, {Key::Y, false}});
  stop_at(5000);
  EXPECT_EQ(run({"c"}), 1);
  EXPECT_GT(g_runs.size(), 1u);
  EXPECT_EQ(machine_->read8(0x471) & 0x80, 0x80) << "the BIOS's break flag";
}

}  // namespace
}  // namespace pc
