// Volume 3: file names, menu, demos, title screen and level-entry texts.
// Data by design: the three volume modules hold the same names in the same order and differ
// only in their values; a program links exactly one of them.
#include "shell/rvol.h"

namespace rysa {

const s16 xdemoflag = 0;
const char pgmname[] = "RYSA3";
const char xshafile[] = "rysa3.sha";
const char xvocfile[] = "rysa3.vcl";
const char cfgfname[] = "rysa3.cfg";
const char dmafile[] = "rysa.dma";
const char mapboard[] = "map.ry3";
const char introboard[] = "intro.ry3";
const char xintrosong[] = "wild.ddt";
const char xknightmsg[] = "The knight slices Rysa in half";
const s16 xmsgdelay = 0;
const char xblademsg[] = "YOU FIND A THROWING STAR";
const char xbladename[] = "BLADE  ";
const char savepfx[] = "ry3save";
const char erroraddr[] = " Brightfen Software, 14 Hollin Lane, Marrowby, MB14 7QT";
const s16 facetable = 24;
const s16 xstartlevel = 0;
const s16 xbordercol = 7;
const s16 menuc = 9;
const char v_producer[] = "TALLWOOD STUDIOS";
const char v_publisher[] = "BRIGHTFEN SOFTWARE";
const char v_movename[] = "Move Rysa";
const char v_title[] = "THE LIZARD SHIP";
const u16 b_len = 730;
const u16 e_len = 0;

const char menu1[] =
    "7PICK A CHOICE:\r"
    "2PLAY\r"
    "2RESTORE\r"
    "5STORY\r"
    "5INSTRUCTIONS\r"
    "5ORDERING INFO\r"
    "5CREDITS\r"
    "3DEMO\r"
    "3NOISEMAKER\r"
    "4QUIT\r";
// The item keys, then the editor key (Ctrl-D) and the test-play key (Ctrl-T).
const char menu2[] = "PRSIOCDNQ\x04\x14";

const char* const demoboard[10] = {"1.ry3", "5.ry3", "12.ry3", "", "", "", "", "", "", ""};
const s8 demolvl[10] = {1, 5, 12, 0, 0, 0, 0, 0, 0, 0};
const char* const demoname[10] = {"ry3dem1.mac", "ry3dem2.mac", "ry3dem3.mac", "", "", "", "", "", "", ""};

const u8 RYSAB[] = {
#include "rysa3_title.inc"
    , 0};
const u8 RYSAE[] = {
#include "rysa3_exit.inc"
    , 0};

const char* const fidgetmsg[4] = {"Look, an airplane!", "Are you just gonna sit there?",
                                  "Have you seen Rysa anywhere?", "Hey,  your shoes are untied."};

// Indexed by level number; "" has no lines, "\r" is one empty line.
const char* const leveltxt[32] = {
    /*  0 */ "RYSA ENTERS\rTHE\rVERDAN MAP\r",
    /*  1 */ "RYSA ENTERS\rTHE VALLEY\r",
    /*  2 */ "RYSA ROAMS\rTHROUGH THE\rVILLAGE\r",
    /*  3 */ "RYSA JOURNEYS\rTO THE DAM\r",
    /*  4 */ "RYSA DISCOVERS\rTHE SECRET FOREST\r",
    /*  5 */ "RYSA BOUNDS INTO\rTHE AERIE\r",
    /*  6 */ "RYSA EXPLORES\rTHE AQUEDUCT\r",
    /*  7 */ "RYSA BOARDS\rTHE SHIP OF\rTHE GIANT GREEN\rLIZARD MEN!\r",
    /*  8 */ "RYSA VENTURES\rINTO THE\rLUMA PUZZLE\r",
    /*  9 */ "RYSA JOURNEYS\rINTO THE JAIL\r",
    /* 10 */ "RYSA TRYS HER\rLUCK IN THE\rPYRAMID PUZZLE.\r",
    /* 11 */ "RYSA LEAPS INTO\rLEVEL ELEVEN\r",
    /* 12 */ "IF YOU THINK THE\rNEXT LEVEL IS\rNUMBER TWELVE,\rYOU'RE RIGHT!\r",
    /* 13 */ "RYSA FINALLY\rDISCOVERS\rTHE CASTLE\r",
    /* 14 */ "\r",
    /* 15 */ "\r",
    /* 16 */ "\r",
    /* 17 */ "\r",
    /* 18 */ "\r",
    /* 19 */ "\r",
    /* 20 */ "\r",
    /* 21 */ "21\r",
    /* 22 */ "22\r",
    /* 23 */ "23\r",
    /* 24 */ "24\r",
    /* 25 */ "25\r",
    /* 26 */ "26\r",
    /* 27 */ "27\r",
    /* 28 */ "28\r",
    /* 29 */ "29\r",
    /* 30 */ "",
    /* 31 */ "",
};

}  // namespace rysa
