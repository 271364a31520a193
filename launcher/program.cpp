/*
 * Passes the launcher's main block to host_main and returns its result.
 */
#include "host/host_main.h"
#include "launcher/launch.h"

int main(int argc, char** argv) { return host_main(argc, argv, &rysa::launch); }
