// The build's own keyboard routine: keydown as in the library's routine, keys passed on to the
// BIOS only when installed so.
#include <gtest/gtest.h>

#include "game/build.h"
#include "game/keyboard.h"
#include "pc/api.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "sound_sb/s.h"

namespace rysa {
namespace {

using pc::Key;

struct SbKeyboard : ::testing::Test {
  pc::Machine m;

  void key(Key k, bool down) {
    m.keyboard().host_key(k, down);
    m.idle(pc::ticks_from_ms(5));
  }
  ~SbKeyboard() override { removehandler(); }
};

TEST_F(SbKeyboard, TheBuildInstallsItsOwnRoutine) {
  installhandler(1);
  EXPECT_EQ(pc::getvect(9), &sb::handler);
  EXPECT_EQ(build.keyhandler, &sb::handler);
}

TEST_F(SbKeyboard, KeysReachTheBiosOnlyWhenPassedOn) {
  for (u8 pass : {1, 0}) {
    SCOPED_TRACE(int(pass));
    installhandler(pass);
    const unsigned eoi = m.pic().eoi_count(1);
    key(Key::A, true);
    EXPECT_EQ(keydown[0x1E], 1);
    key(Key::A, false);
    EXPECT_EQ(keydown[0x1E], 0);
    // Two interrupts, each acknowledged once: by the BIOS or by the routine itself.
    EXPECT_EQ(m.pic().eoi_count(1) - eoi, 2u);
    EXPECT_EQ(m.pic().spurious_eoi_count(), 0u);
    if (pass) {
      EXPECT_EQ(k_read(), 'a');
    } else {
      EXPECT_EQ(k_pressed(), 0);
    }
    removehandler();
  }
}

TEST_F(SbKeyboard, PrefixAloneChangesNothingAndGreyArrowsShareTheKeypadEntries) {
  installhandler(0);
  keydown[0xE0 & 0x7F] = 1;  // the entry a prefix taken as a break code would clear
  key(Key::Right, true);
  EXPECT_EQ(keydown[77], 1);
  EXPECT_EQ(keydown[0x60], 1);
  key(Key::Right, false);
  EXPECT_EQ(keydown[77], 0);
  EXPECT_EQ(keydown[0x60], 1);
  keydown[0x60] = 0;
}

}  // namespace
}  // namespace rysa
