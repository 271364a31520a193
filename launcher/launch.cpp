// The launcher: module start, the cursor test, the menu.
#include "launcher/launch.h"

#include "launcher/catalog.h"
#include "launcher/menu.h"
#include "launcher/pages.h"
#include "launcher/screen.h"
#include "pc/api.h"
#include "pc/console.h"

namespace rysa {

int launch(int, char**) {
  // The screen comes first: catalog_init reads videoseg and monoflag.
  screen_init();
  catalog_init();
  menu_init();

  const pc::ConsoleInfo con = pc::con_info();
  // Adds the window's top to the cursor row within it: top 1 and y 4 give row 4, which ends the
  // launcher.
  if (con.top + con.y - 1 > 3) return 1;

  pc::Regs r;
  r.ax = 0x3301;  // Ctrl-Break check off
  r.dx = 0;
  pc::int86(0x21, r);

  filenames[1] = "rvfile1.EXE";
  filenames[2] = "rvfile2.EXE";
  filenames[3] = "rvfile3.EXE";
  filenames[4] = "rvfilea.bat";
  filenames[5] = kChainBatch;

  insertpage(catalogpages[0].data, catalogpages[0].length);
  registerpages();
  // Set after catalog_init, which would reset it.
  exithook = fadeaway;

  if (menuloop() == 0) pc::con_clrscr();
  return 0;
}

}  // namespace rysa
