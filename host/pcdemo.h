// A demo DOS program: a framed title on the 80x25 text screen, the BIOS tick count as it
// runs and the last key read through BIOS interrupt 16h (with a short tone on the speaker);
// Escape ends it with status 0.
#pragma once

int pcdemo_main(int argc, char** argv);
