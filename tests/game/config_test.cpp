/*
 * Runs the sound, controller and graphics set-up dialog, the command-line switches and the
 * configuration record's byte form against an emulated PC. Dialog tests schedule key presses on
 * the machine's clock, run doconfig as a program and then compare the text screens kept before
 * each key, the record cf and the global sound, joystick and video settings. These globals are
 * shared by all the tests, so each fixture or test sets those it depends on before the program
 * starts. A program still waiting for a key is ended with a status of its own, so a wrong key
 * sequence fails instead of hanging.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/sound.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/program.h"

namespace rysa {
namespace {

constexpr int kHung = 99;  // status when the dialog still waited after the last key

// The 80x25 colour text screen, rows with trailing blanks dropped.
std::vector<std::string> text_screen() {
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) {
    std::string s;
    // Each cell is two bytes, the character first and its attribute second, hence the factor 2:
    // row 9, column 1 is at offset 1442.
    for (int col = 0; col < 80; ++col) s += char(pc::peekb(0xB800, u16((row * 80 + col) * 2)));
    // In a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
    // string.
    rows.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
  }
  return rows;
}

// run_program hands back only an exit status, so doconfig's result travels through this global.
// The status 0 merely says that the dialog ended by itself, whether by settling or by Escape.
s16 g_result;
int run_dialog(int, char**) {
  gc_init();
  g_result = doconfig();
  gc_exit();
  return 0;
}

// doconfig on a fresh machine; the first key is typed after 400 ms (looking for a missing stick
// takes a sixth of a second with interrupts off), each further key 100 ms after the previous
// one, and the text screen is kept as it stood just before each key.
struct Dialog : ::testing::Test {
  pc::Machine m;
  std::vector<std::vector<std::string>> before_key;

  void SetUp() override {
    // An empty record with askall set brings up the questions; with askall clear, doconfig would
    // open with the summary instead.
    cf = {};
    cf.askall = 1;
    vocflag = 1;
    musicflag = 1;
    // Well above the limit of 4000 below which digital sound is refused, so tests that don't touch
    // it get no slow CPU notice.
    systime = 10000;
    joyxl = joyxc = joyxr = joyyu = joyyc = joyyd = 0;
    x_ourmode = kModeCga;
    m.gameport().set_connected(0, false);
  }

  int dialog(const std::string& keys) {
    // Counting from the machine's present time lets one test run the dialog several times on the
    // same machine.
    pc::Ticks t = m.now() + pc::ticks_from_ms(300);
    for (char c : keys) {
      t += pc::ticks_from_ms(100);
      // The event fires later, inside run_program, so the character is captured by value. The
      // screen is saved before the key goes down, which makes before_key[i] the screen that key i
      // answers.
      m.scheduler().at(t, [this, c] {
        before_key.push_back(text_screen());
        for (auto [k, down] : pc::keys_for_char(c)) m.keyboard().host_key(k, down);
      });
    }
    // Two seconds after the last key the program is forced out, so a dialog that wants more keys
    // returns kHung, and the callers' check for 0 fails.
    m.scheduler().at(t + pc::ticks_from_ms(2000), [] { pc::program_exit(kHung); });
    return pc::run_program(m, run_dialog, {"RYSA1"});
  }

  // Calibration figures as the stick reads at the centre and the corners.
  void calibrate_saved_stick() {
    // Reads the emulated stick through the game's own readjoy, so the figures are in the same
    // units the dialog will see.
    auto read = [this](double x, double y, s16& rx, s16& ry) {
      m.gameport().set_stick(0, x, y);
      readjoy(&rx, &ry);
    };
    read(0, 0, cf.joyxc, cf.joyyc);
    read(-1, -1, cf.joyxl, cf.joyyu);
    read(1, 1, cf.joyxr, cf.joyyd);
    // The corner figures are kept as distances from the centre: a left reading of 10 with the
    // centre at 40 becomes -30. The centre itself stays a raw reading.
    cf.joyxl = s16(cf.joyxl - cf.joyxc);
    cf.joyyu = s16(cf.joyyu - cf.joyyc);
    cf.joyxr = s16(cf.joyxr - cf.joyxc);
    cf.joyyd = s16(cf.joyyd - cf.joyyc);
    // Leaves the stick centred, as the dialog compares its position with the saved centre.
    m.gameport().set_stick(0, 0, 0);
  }
};

// Every question answered: what the record and the globals hold afterwards.
struct AnswerCase {
  const char* name;
  // These and the speed are what the machine reports before the dialog; the fields ending in
  // _after are what must stand when it is done.
  s16 voc, music;
  s32 speed;
  bool stick;
  const char* keys;
  s16 digital_after, music_after, mode_after;
};

// Dialog already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring in a second Test base.
class DialogAnswers : public Dialog, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DialogAnswers, SettleTheRecordAndTheFlags) {
  const AnswerCase& c = GetParam();
  // SetUp has already put defaults here; the row's values must replace them before dialog starts
  // the program.
  vocflag = c.voc;
  musicflag = c.music;
  systime = c.speed;
  m.gameport().set_connected(0, c.stick);
  ASSERT_EQ(dialog(c.keys), 0) << "the dialog still waited for a key";
  EXPECT_EQ(g_result, 1);
  EXPECT_EQ(cf.askall, 0);
  EXPECT_EQ(cf.digital, c.digital_after);
  EXPECT_EQ(cf.music, c.music_after);
  EXPECT_EQ(cf.videomode, c.mode_after);
  // No row chooses the joystick: the one with a stick connected answers 'k', and the others are
  // not asked.
  EXPECT_EQ(cf.joystick, 0);
  EXPECT_EQ(vocflag, c.digital_after);
  EXPECT_EQ(musicflag, c.music_after);
  EXPECT_EQ(x_ourmode, c.mode_after);
}

// The answers c, e and v give modes 0, 2 and 4. In "xYqNzE" the x, q and z are ignored, leaving
// yes to digital sound, no to music and EGA. A leading space dismisses a notice, and questions
// about a missing device take no key: "yv" without digital sound answers music and graphics.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogAnswers,
    ::testing::Values(AnswerCase{"AllYesVga", 1, 1, 10000, false, "yyv", 1, 1, 4},
                      AnswerCase{"UpperCaseKeysAndJunk", 1, 1, 10000, false, "xYqNzE", 1, 0, 2},
                      AnswerCase{"KeyboardChosenWithStick", 1, 1, 10000, true, "nnkc", 0, 0, 0},
                      AnswerCase{"MusicOnlyCard", 0, 1, 10000, false, "yv", 0, 1, 4},
                      AnswerCase{"NoCardNotice", 0, 0, 10000, false, " e", 0, 0, 2},
                      AnswerCase{"SlowCpuNotice", 1, 1, 3999, false, " yv", 0, 1, 4},
                      AnswerCase{"Exactly4000IsFastEnough", 1, 1, 4000, false, "ynv", 1, 0, 4}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Dialog, DigitalQuestionTextAndHiddenFreeMemoryKey) {
  // The 'm' is not an answer, so before_key[1] still shows the digital question, and y, n and v
  // answer digital sound, music and graphics.
  ASSERT_EQ(dialog("mynv"), 0);
  const std::vector<std::string> expected = {
      " A Sound Blaster card has been detected.",
      "",
      " This game will play high-quality digital sound",
      " through your Sound Blaster if you wish.",
      "",
      " Warning:  There's a teeny chance this will cause",
      " problems if you have less than 640K of RAM, or",
      " if your computer is not totally compatible.",
      "",
      " Do you want digital sound?",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(before_key[0][i], expected[i]) << i;
  // 'M' shows the free memory behind the question and the question goes on.
  EXPECT_EQ(before_key[1][9], " Do you want digital sound? " + std::to_string(pc::dos_free_memory()));
  EXPECT_EQ(cf.digital, 1);
}

TEST_F(Dialog, MusicControllerAndGraphicsTexts) {
  m.gameport().set_connected(0, true);
  // With a stick connected all four questions come up, so indexes 0 to 3 of before_key are digital
  // sound, music, controller and graphics.
  ASSERT_EQ(dialog("nnkv"), 0);
  EXPECT_EQ(before_key[1][3], " This game features a Sound Blaster-compatible");
  EXPECT_EQ(before_key[1][4], " musical sound track.");
  EXPECT_EQ(before_key[1][7], " Do you want the musical sound track?");
  EXPECT_EQ(before_key[2][2], "Game controller:  K)eyboard,  J)oystick?");
  const std::vector<std::string> graphics = {
      "",
      " Please tell us about your graphics:",
      "     CGA 4-color graphics",
      "     EGA 16-color graphics",
      "     VGA 256-color graphics",
      "",
      " Note: If you have a slow old computer, CGA",
      "       graphics are recommended.",
  };
  for (size_t i = 0; i < graphics.size(); ++i) EXPECT_EQ(before_key[3][i], graphics[i]) << i;
}

TEST_F(Dialog, NoCardAndSlowCpuNotices) {
  vocflag = 0;
  musicflag = 0;
  ASSERT_EQ(dialog(" c"), 0);
  EXPECT_EQ(before_key[0][1], " No Sound Blaster-compatible music card has been");
  EXPECT_EQ(before_key[0][2], " detected.");
  EXPECT_EQ(before_key[0][4], " Press any key to continue...");

  // Index 0 must mean the second run's first screen. The first run also settled the record, so
  // askall has to be set again to get past the summary.
  before_key.clear();
  vocflag = 1;
  musicflag = 0;
  // One below the limit. With no music either, the notice is followed directly by the graphics
  // question, so two keys are enough.
  systime = 3999;
  cf.askall = 1;
  ASSERT_EQ(dialog(" c"), 0);
  EXPECT_EQ(before_key[0][2], " A Sound Blaster card was detected, but your CPU is");
  EXPECT_EQ(before_key[0][3], " too slow to support digitized sound.  Digital sound");
  EXPECT_EQ(before_key[0][4], " is now OFF.");
  EXPECT_EQ(before_key[0][6], " Press any key to continue...");
  EXPECT_EQ(vocflag, 0);
}

// Escape at any question ends the dialog at once; the record is not settled.
class DialogEscape : public Dialog, public ::testing::WithParamInterface<const char*> {};

TEST_P(DialogEscape, ReturnsZeroUnsettled) {
  m.gameport().set_connected(0, true);
  ASSERT_EQ(dialog(GetParam()), 0);
  EXPECT_EQ(g_result, 0);
  // Escape leaves askall set, so the questions are still due the next time.
  EXPECT_EQ(cf.askall, 1);
  // One screen was kept for each key, so the dialog was still open when Escape was typed and no
  // earlier answer had ended it.
  EXPECT_EQ(before_key.size(), std::string(GetParam()).size());
}

// The strings stop at the digital, music, controller and graphics questions in turn.
INSTANTIATE_TEST_SUITE_P(AtEachQuestion, DialogEscape,
                         ::testing::Values("\x1b", "y\x1b", "yy\x1b", "yyk\x1b"),
                         [](const auto& i) {
                           const std::string keys = i.param;
                           // Test names may hold only letters, digits and underscores, so the
                           // Escape character is cut off: "yy\x1b" becomes "After_yy".
                           return keys.size() == 1 ? std::string("First") : "After_" + keys.substr(0, keys.size() - 1);
                         });

// A record that forces the full dialog (a damaged file) keeps no sound its machine lacks or
// its switches turned off: the questions are skipped, and the settled record says off.
TEST_F(Dialog, FullDialogClearsTheSoundOfDevicesNotThere) {
  struct Case {
    const char* name;
    s16 voc, music;
    const char* keys;
    s16 digital_after, music_after;
  };
  const Case cases[] = {
      {"no card or /NOSB", 0, 0, " e", 0, 0},
      {"music card only", 0, 1, "ye", 0, 1},
      {"music card only, music refused", 0, 1, "ne", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record claims both kinds of sound in each row, so an "off" afterwards comes from the
    // missing device or the refusal. It is rebuilt each time because a finished dialog changes it
    // and clears askall.
    cf = {.askall = 1, .videomode = 3, .music = 1, .digital = 1};
    vocflag = c.voc;
    musicflag = c.music;
    ASSERT_EQ(dialog(c.keys), 0) << "the dialog still waited for a key";
    EXPECT_EQ(g_result, 1);
    EXPECT_EQ(cf.digital, c.digital_after);
    EXPECT_EQ(cf.music, c.music_after);
    EXPECT_EQ(vocflag, c.digital_after);
    EXPECT_EQ(musicflag, c.music_after);
  }
}

// A saved set-up is shown for confirmation.
struct SavedSetup : Dialog {
  void SetUp() override {
    // The base must run first: it empties cf and sets askall, which would undo the saved record
    // below.
    Dialog::SetUp();
    cf = {.askall = 0, .joystick = 0, .videomode = 2, .music = 1, .digital = 1};
  }
};

TEST_F(SavedSetup, SummaryAndEnterAskNothingAndTakeTheCurrentCalibration) {
  // The record's own calibration is all zero here, so these figures can reach it only if the
  // dialog copies the current ones on ENTER.
  joyxl = -30;
  joyxc = 40;
  joyxr = 31;
  joyyu = -20;
  joyyc = 41;
  joyyd = 21;
  ASSERT_EQ(dialog("\r"), 0);
  const std::vector<std::string> summary = {
      "",
      " Your configuration:",
      "    Digital Sound Blaster sound effects ON",
      "    Sound Blaster musical sound track ON",
      "    No joystick",
      "    16-color EGA graphics",
      "",
      "  Press ENTER if this is correct",
      "      or press 'C' to configure:",
  };
  for (size_t i = 0; i < summary.size(); ++i) EXPECT_EQ(before_key[0][i], summary[i]) << i;
  EXPECT_EQ(g_result, 1);
  // The saved mode 2 takes effect, replacing the CGA mode that SetUp put here.
  EXPECT_EQ(x_ourmode, kModeEga);
  EXPECT_EQ(cf.joyxl, -30);
  EXPECT_EQ(cf.joyxc, 40);
  EXPECT_EQ(cf.joyyd, 21);
  EXPECT_EQ(vocflag, 1);
  EXPECT_EQ(musicflag, 1);
}

TEST_F(SavedSetup, CgaSummaryTakesTwoLines) {
  cf.videomode = 0;
  ASSERT_EQ(dialog("\r"), 0);
  EXPECT_EQ(before_key[0][5], "    CGA graphics (You're missing some");
  EXPECT_EQ(before_key[0][6], "    hot 256-color VGA scenery!)");
}

TEST_F(SavedSetup, WithoutCardTheSummaryDropsSoundAndMusic) {
  // The saved record still says on for both; the missing devices win, in the summary as well as in
  // the record.
  vocflag = 0;
  musicflag = 0;
  ASSERT_EQ(dialog("\r"), 0);
  EXPECT_EQ(before_key[0][2], "    No digitized sound effects");
  EXPECT_EQ(before_key[0][3], "    No musical sound track");
  EXPECT_EQ(cf.digital, 0);
  EXPECT_EQ(cf.music, 0);
}

TEST_F(SavedSetup, SlowCpuNeverGetsDigitalSound) {
  // Far below 4000. The single ENTER confirms the summary, so there is no separate notice to
  // dismiss on this path.
  systime = 100;
  ASSERT_EQ(dialog("\r"), 0);
  EXPECT_EQ(cf.digital, 0);
  EXPECT_EQ(vocflag, 0);
}

TEST_F(SavedSetup, CAsksEverythingAndEscapeEnds) {
  // After 'c' come the digital, music and graphics answers; without a stick the controller
  // question is left out.
  ASSERT_EQ(dialog("cnyv"), 0);
  EXPECT_EQ(g_result, 1);
  EXPECT_EQ(cf.digital, 0);
  EXPECT_EQ(cf.videomode, 4);

  before_key.clear();
  // Brings the second run back to the summary, where Escape must return 0 as it does at the
  // questions.
  cf.askall = 0;
  ASSERT_EQ(dialog("\x1b"), 0);
  EXPECT_EQ(g_result, 0);
}

TEST_F(SavedSetup, SavedJoystickWithoutStickIsDropped) {
  // The record asks for a joystick while SetUp has disconnected it.
  cf.joystick = 1;
  ASSERT_EQ(dialog("\r"), 0);
  EXPECT_EQ(before_key[0][4], "    No joystick");
  EXPECT_EQ(cf.joystick, 0);
  EXPECT_EQ(joyflag, 0);
}

TEST_F(SavedSetup, CentredStickKeepsTheSummaryOffCentreAsksEverything) {
  m.gameport().set_connected(0, true);
  // The saved centre must match what the stick reads now, or the summary would not be offered.
  calibrate_saved_stick();
  cf.joystick = 1;
  ASSERT_EQ(dialog("\r"), 0);
  EXPECT_EQ(before_key[0][4], "    A joystick");
  EXPECT_EQ(joyflag, 1);
  EXPECT_EQ(cf.joystick, 1);

  before_key.clear();
  cf.askall = 0;
  // Pushed fully to one side, the stick no longer agrees with the saved centre. The first screen
  // is then the digital question, and 'k' at the controller question drops the joystick from the
  // record.
  m.gameport().set_stick(0, 1.0, 0);
  ASSERT_EQ(dialog("nnkv"), 0);
  EXPECT_EQ(before_key[0][9], " Do you want digital sound?") << "no full dialog";
  EXPECT_EQ(cf.joystick, 0);
}

// The command-line switches.
struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  const char* path_after;
  s16 voc, music, nosnd_after;
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

SwitchCase g_switch;
int run_switches(int argc, char** argv) {
  // Both calls see the same arguments, so a row can check that a data directory and a sound switch
  // do not disturb each other.
  cfg_getpath(argc, argv);
  cfg_init(argc, argv);
  return 0;
}

// Kept at namespace scope because a case below holds a bare pointer into this string, which must
// outlive the test.
const std::string kLongDir = std::string(62, 'D') + "\\";  // 63 characters: fits
const std::string kTooLong = std::string(63, 'D') + "\\";  // 64: does not

TEST_P(Switches, SetPathAndSoundFlags) {
  const SwitchCase& c = GetParam();
  pc::Machine m;
  // With an empty path, both flags on and nosnd off, an ignored switch shows as unchanged values.
  std::strcpy(path, "");
  vocflag = musicflag = 1;
  nosnd = 0;
  std::vector<std::string> args = {"rysa1"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ASSERT_EQ(pc::run_program(m, run_switches, args), 0);
  EXPECT_STREQ(path, c.path_after);
  EXPECT_EQ(vocflag, c.voc);
  EXPECT_EQ(musicflag, c.music);
  EXPECT_EQ(nosnd, c.nosnd_after);
}

// Sound switches match in any letter case but only as a whole word with the slash, so "/NOSBX" and
// "nosb" do nothing. A data directory is upper-cased and the last one wins, but one that is too
// long leaves the earlier "OK\" in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, Switches,
    ::testing::Values(
        SwitchCase{"None", {}, "", 1, 1, 0},
        SwitchCase{"NoSbLowerCase", {"/nosb"}, "", 0, 0, 0},
        SwitchCase{"NoSbWithTailIsUnknown", {"/NOSBX"}, "", 1, 1, 0},
        SwitchCase{"NoSnd", {"/NoSnd"}, "", 0, 0, 1},
        SwitchCase{"SbChangesNoFlag", {"/sb"}, "", 1, 1, 0},
        SwitchCase{"DemoChangesNothing", {"/demo"}, "", 1, 1, 0},
        SwitchCase{"Unknown", {"-x", "nosb"}, "", 1, 1, 0},
        SwitchCase{"DataDirUpperCased", {"/pc:\\games\\"}, "C:\\GAMES\\", 1, 1, 0},
        SwitchCase{"LastDataDirWins", {"/pa\\", "/nosb", "/Pb\\"}, "B\\", 0, 0, 0},
        SwitchCase{"DataDirOf63Fits", {"/p" + kLongDir}, kLongDir.c_str(), 1, 1, 0},
        SwitchCase{"TooLongDataDirIgnored", {"/pok\\", "/p" + kTooLong}, "OK\\", 1, 1, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(SwitchHelp, ListsTheSwitchesAndTestShowsTheSpeed) {
  pc::Machine m;
  // The key comes a second in, once the help is up and /test is waiting; if the program is still
  // running at three seconds it is ended with kHung.
  m.scheduler().at(pc::ticks_from_ms(1000), [&m] {
    for (auto [k, down] : pc::keys_for_char('x')) m.keyboard().host_key(k, down);
  });
  m.scheduler().at(pc::ticks_from_ms(3000), [] { pc::program_exit(kHung); });
  ASSERT_EQ(pc::run_program(m, run_switches, {"RYSA1", "/test"}), 0) << "/TEST waits for a key";
  const std::vector<std::string> expected = {
      "",
      "",
      "Detecting your hardward...",
      "",
      "If your system locks, reboot and type:",
      "   RYSA1 /NOSB  (No Sound Blaster card)",
      "   RYSA1 /SB    (With a Sound Blaster)",
      "   RYSA1 /NOSND (If all else fails)",
      std::to_string(systime),
  };
  const auto rows = text_screen();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
  // The emulated machine's measured speed must exceed the limit of 4000, or digital sound would be
  // turned off on it.
  EXPECT_GT(systime, 4000);
}

// The record's 22 bytes, field by field.
TEST(ConfigRecord, BytesAreLittleEndianFieldsInOrder) {
  // Eleven 16-bit fields make the 22 bytes. 300 is 0x012C and is stored as 2C 01, while -2 becomes
  // FE FF, so the values show both the byte order and the sign.
  const cfgtype c = {1, 1, -2, 300, 4, -5, 6, 7, 4, 1, 0};
  std::array<u8, kCfgRecordBytes> b{};
  cfg_to_bytes(c, b);
  const std::array<u8, kCfgRecordBytes> expected = {1, 0, 1, 0, 0xFE, 0xFF, 0x2C, 1, 4, 0, 0xFB,
                                                    0xFF, 6, 0, 7, 0, 4, 0, 1, 0, 0, 0};
  EXPECT_EQ(b, expected);
  // Reading back must restore the sign: FE FF has to return as -2, not 65534.
  const cfgtype back = cfg_from_bytes(b);
  EXPECT_EQ(back.joyxl, -2);
  EXPECT_EQ(back.joyxc, 300);
  EXPECT_EQ(back.joyyu, -5);
  EXPECT_EQ(back.videomode, 4);
  EXPECT_EQ(back.digital, 0);
}

}  // namespace
}  // namespace rysa
