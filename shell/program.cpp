/*
 * Passes rysa::main to host_main, whose result becomes the exit status.
 */
#include "host/host_main.h"
#include "shell/verdan.h"

int main(int argc, char** argv) { return host_main(argc, argv, &rysa::main); }
