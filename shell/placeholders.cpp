// PLACEHOLDERS: minimal stand-ins so that a program starts, shows its windows and ends.
// Later work replaces each with the real routine of its module and deletes this file.
#include "shell/placeholders.h"

#include "game/gamectrl.h"

#include "game/gr.h"
#include "game/keyboard.h"
#include "game/macro.h"
#include "game/win.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_play.h"
#include "world/refresh.h"
#include "world/rplayer.h"

namespace rysa {

// --- menu ---

// PLACEHOLDER of the main menu: "P" starts a new game on the map board; Escape leaves.
void rmenu() {
  for (;;) {
    const u16 k = k_read();
    if (k == 27) return;
    if (k != 'p' && k != 'P') continue;
    gamecount = 0;
    setpagemode(1);
    fout();
    drawgamewin();
    loadboard(mapboard);
    pl.level = xstartlevel;
    p_reenter(0);
    drawboard();
    pageflip();
    setpagemode(0);
    fin();
    play(0);
    setpagemode(1);
    drawgamewin();
    pageflip();
    setpagemode(0);
  }
}

void dodemo() {}

// The main menu's quit question: Y or Enter answer yes, N no; nothing is drawn.
s16 askquit() {
  for (;;) {
    getkey();
    const s16 k = s16(key >= 'a' && key <= 'z' ? key - 32 : key);
    if (k == 'Y' || k == 13) return 1;
    if (k == 'N') return 0;
  }
}

// The page views of the main menu: nothing yet.
void pageview(s16) {}

}  // namespace rysa
