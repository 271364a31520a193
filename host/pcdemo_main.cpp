/*
 * Runs host_main on the command line with pcdemo_main as program.
 */
#include "host/host_main.h"
#include "host/pcdemo.h"

int main(int argc, char** argv) { return host_main(argc, argv, pcdemo_main); }
