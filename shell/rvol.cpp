// Volume 1: file names, menu, demos, title screen and level-entry texts.
// Data by design: the three volume modules hold the same names in the same order and differ
// only in their values; a program links exactly one of them.
#include "shell/rvol.h"

namespace rysa {

const s16 xdemoflag = 0;
const char pgmname[] = "RYSA1";
const char xshafile[] = "rysa1.sha";
const char xvocfile[] = "rysa1.vcl";
const char cfgfname[] = "rysa1.cfg";
const char dmafile[] = "rysa.dma";
const char mapboard[] = "map.ry1";
const char introboard[] = "intro.ry1";
const char xintrosong[] = "funky.ddt";
const char xknightmsg[] = "The knight slices Rysa in half";
const s16 xmsgdelay = 0;
const char xblademsg[] = "YOU FIND A SPINNING BLADE";
const char xbladename[] = "BLADE  ";
const char savepfx[] = "ry1save";
const char erroraddr[] = " Brightfen Software, 14 Hollin Lane, Marrowby, MB14 7QT";
const s16 facetable = 24;
const s16 xstartlevel = 127;
const s16 xbordercol = 1;
const s16 menuc = 10;
const char v_producer[] = "TALLWOOD STUDIOS";
const char v_publisher[] = "BRIGHTFEN SOFTWARE";
const char v_movename[] = "Move Rysa";
const char v_title[] = "THE VERDAN MAP";
const u16 b_len = 1252;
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
    "6KOVA'S BBS\r"
    "4QUIT\r";
// The item keys, then the editor key (Ctrl-D) and the test-play key (Ctrl-T).
const char menu2[] = "PRSIOCDNEQ\x04\x14";

const char* const demoboard[10] = {"intro.ry1", "", "", "", "", "", "", "", "", ""};
const s8 demolvl[10] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const char* const demoname[10] = {"ry1demo.mac", "", "", "", "", "", "", "", "", ""};

const u8 RYSAB[] = {
#include "rysa1_title.inc"
    , 0};
const u8 RYSAE[] = {
#include "rysa1_exit.inc"
    , 0};

const char* const fidgetmsg[4] = {"Look, an airplane!", "Are you just gonna sit there?",
                                  "Have you seen Rysa anywhere?", "Hey,  your shoes are untied."};

// Indexed by level number; "" has no lines, "\r" is one empty line.
const char* const leveltxt[32] = {
    /*  0 */ "RYSA ENTERS\rTHE\rVERDAN MAP.\r",
    /*  1 */ "RYSA BOUNDS\rTHROUGH\rTHE BOULDERS\r",
    /*  2 */ "RYSA JOURNEYS\rINTO\rTHE FOREST\r",
    /*  3 */ "RYSA ENTERS\rTHE HUT\r",
    /*  4 */ "\r",
    /*  5 */ "\r",
    /*  6 */ "RYSA DASHES INTO\rTHE CASTLE\r",
    /*  7 */ "RYSA EXPLORES\rTHE FOREST\r",
    /*  8 */ "RYSA SNEAKS\rINTO\rARG'S DUNGEON\r",
    /*  9 */ "RYSA ENTERS\rTHE\rPHOENIX MAZE\r",
    /* 10 */ "RYSA VENTURES\rINTO THE\rKNIGHT'S PUZZLE\r",
    /* 11 */ "RYSA CREEPS INTO\rTHE DARK FOREST\r",
    /* 12 */ "RYSA SPLASHES INTO\rTHE UNDERGROUND\rRIVER\r",
    /* 13 */ "RYSA ENTERS\rYET\rANOTHER PUZZLE\r",
    /* 14 */ "RYSA ENTERS\rTHE PLATEAU\r",
    /* 15 */ "RYSA REACHES\rTHE ENDING\r\rNOW SIT BACK\rAND ENJOY\r",
    /* 16 */ "\r",
    /* 17 */ "17\r",
    /* 18 */ "18\r",
    /* 19 */ "19\r",
    /* 20 */ "RYSA BOUNDS INTO\rTHE BONUS LEVEL\r",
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
