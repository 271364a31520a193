// A fresh machine on a drive of its own with the sample tile file, an empty board of open air, the kind tables, a
// play viewport over the board's top-left corner and every hint flag set: the world as the
// behaviour handlers meet it at the start of a game.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/shm.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_play.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"
#include "test_dirs.h"

namespace rysa::test {

struct HandlerTest : ::testing::Test {
  std::unique_ptr<pc::Machine> m;
  vptype vp{};
  vptype* saved_vp = nullptr;
  s16 saved_scrn[2] = {};
  s16 saved_inv_first[NUM_ITEMS] = {};

  HandlerTest() {
    // A drive of the test's own, with the sample tile file: some handlers write files.
    namespace fs = std::filesystem;
    const fs::path drive = own_test_dir("handlers");
    fs::remove_all(drive);
    fs::create_directories(drive);
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / "rysa.dma", drive / "rysa.dma");
    pc::MachineConfig cfg;
    cfg.drive = drive;
    m = std::make_unique<pc::Machine>(cfg);
    initinfo();
    initobjinfo();
    for (auto& column : bd)
      for (u16& cell : column) cell = 0;
    initobjs();
    saved_vp = gamevp;
    vp.width = 320;
    vp.height = 160;
    gamevp = &vp;
    saved_scrn[0] = scrnxs;
    saved_scrn[1] = scrnys;
    scrnxs = 20;
    scrnys = 10;
    std::copy(inv_first, inv_first + NUM_ITEMS, saved_inv_first);
    inithints();
    botmsg[0] = 0;
    newlevel[0] = 0;
    gameover = 0;
    designflag = 0;
    gamecount = 0;
    lastwater = 0;
    dx1 = dy1 = 0;
    pl.score = 0;
    pl.health = 6;
  }
  ~HandlerTest() override {
    gamevp = saved_vp;
    scrnxs = saved_scrn[0];
    scrnys = saved_scrn[1];
    std::copy(saved_inv_first, saved_inv_first + NUM_ITEMS, inv_first);
    dx1 = dy1 = 0;
    zapobjs();
    initobjinfo();
  }

  // Puts the player, in her own form and standing, with her top-left corner at (x, y).
  static void place_player(s16 x, s16 y) {
    objs[0].kind = PLAYER;
    objs[0].x = x;
    objs[0].y = y;
    objs[0].xl = 16;
    objs[0].yl = 32;
    objs[0].stat = 0;
  }
  static s16 add(s16 kind, s16 x, s16 y) {
    const s16 o = addobj(kind, x, y);
    EXPECT_NE(o, 0);
    return o;
  }
  static char* text_of(const std::string& s) {
    auto* t = static_cast<char*>(pc::dos_alloc(u32(s.size() + 1)));
    std::copy(s.c_str(), s.c_str() + s.size() + 1, t);
    return t;
  }
  static u16 tile(int x, int y) { return bd[x][y] & CELL_TILE; }
  static void fill_row(int y, int x0, int x1, u16 t) {
    for (int x = x0; x <= x1; ++x) bd[x][y] = t;
  }
  static std::vector<s16> inventory() { return {pl.inv, pl.inv + invheld()}; }
  // The objects of a kind, live ones only.
  static int live(s16 kind) { return countobj(kind); }
  // One tick of the world as the play loop runs it, without drawing.
  static void tick() {
    ++gamecount;
    updbkgnd();
    updobjs(1);
    purgeobjs();
  }
};

// The same in VGA with the volume's shape file, drawing into the whole screen.
struct DrawingTest : HandlerTest {
  vptype screen{};
  DrawingTest() {
    copy_from_drive(xshafile);
    x_ourmode = kModeVga;
    gr_init();
    shm_init(xshafile);
    screen = mainvp;
    gamevp = &screen;
  }
  ~DrawingTest() override {
    zapobjs();
    shm_exit();
  }
  // Copies a file the build made into this test's drive.
  static void copy_from_drive(const std::string& name) {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, own_test_dir("handlers") / name,
                  fs::copy_options::overwrite_existing);
  }
};

}  // namespace rysa::test
