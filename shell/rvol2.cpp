// Volume 2: file names, menu, demos, title screen and level-entry texts.
// Data by design: the three volume modules hold the same names in the same order and differ
// only in their values; a program links exactly one of them.
#include "shell/rvol.h"

namespace rysa {

const s16 xdemoflag = 0;
const char pgmname[] = "RYSA2";
const char xshafile[] = "rysa2.sha";
const char xvocfile[] = "rysa2.vcl";
const char cfgfname[] = "rysa2.cfg";
const char dmafile[] = "rysa.dma";
const char mapboard[] = "0.ry2";
const char introboard[] = "intro.ry2";
const char xintrosong[] = "peaks.ddt";
const char xknightmsg[] = "The knight slices Rysa in half";
const s16 xmsgdelay = 0;
const char xblademsg[] = "YOU FIND A SPINNING BLADE";
const char xbladename[] = "BLADE  ";
const char savepfx[] = "ry2save";
const char erroraddr[] = " Brightfen Software, 14 Hollin Lane, Marrowby, MB14 7QT";
const s16 facetable = 24;
const s16 xstartlevel = 0;
const s16 xbordercol = 7;
const s16 menuc = 9;
const char v_producer[] = "TALLWOOD STUDIOS";
const char v_publisher[] = "BRIGHTFEN SOFTWARE";
const char v_movename[] = "Move Rysa";
const char v_title[] = "THE ROAD TO HECK";
const u16 b_len = 818;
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

const char* const demoboard[10] = {"3.ry2", "9.ry2", "17.ry2", "", "", "", "", "", "", ""};
const s8 demolvl[10] = {3, 9, 17, 0, 0, 0, 0, 0, 0, 0};
const char* const demoname[10] = {"ry2dem1.mac", "ry2dem2.mac", "ry2dem3.mac", "", "", "", "", "", "", ""};

const u8 RYSAB[] = {
#include "rysa2_title.inc"
    , 0};
const u8 RYSAE[] = {
#include "rysa2_exit.inc"
    , 0};

const char* const fidgetmsg[4] = {"Look, an airplane!", "Are you just gonna sit there?",
                                  "Have you seen Rysa anywhere?", "Hey,  your shoes are untied."};

// Indexed by level number; "" has no lines, "\r" is one empty line.
const char* const leveltxt[32] = {
    /*  0 */ "",
    /*  1 */ "THE ROAD\rTO HECK\r",
    /*  2 */ "",
    /*  3 */ "RYSA ENTERS\rBARON VULDREK'S\rCASTLE\r",
    /*  4 */ "\r",
    /*  5 */ "\r",
    /*  6 */ "\r",
    /*  7 */ "\r",
    /*  8 */ "\r",
    /*  9 */ "RYSA DESCENDS\rINTO THE\rDEPTHS OF\rHECK\r",
    /* 10 */ "RYSA RUNS INTO\rTHE RED PUZZLE\r",
    /* 11 */ "RYSA SWIMS TO\rTHE WATERWORLD\r",
    /* 12 */ "\r",
    /* 13 */ "RYSA DRIFTS\rINTO THE\rDEMONIC MAZE\r",
    /* 14 */ "RYSA BOUNDS\rINTO\rTHE BONUS LEVEL\r",
    /* 15 */ "RYSA WANDERS\rINTO THE LAND\rOF ETERNAL\rWEIRDNESS\r",
    /* 16 */ "RYSA JUMPS\rINTO A STICKY\rSITUATION\r",
    /* 17 */ "RYSA BETTER\rTHINK FAST!\r",
    /* 18 */ "\r",
    /* 19 */ "\r",
    /* 20 */ "RYSA ESCAPES\rTHE UNDERGROUND\r",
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
