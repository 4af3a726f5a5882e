/*
 * Passes the arguments to RunProgram, whose result becomes the exit status.
 */
#include "cli/entry.h"

int main(int argc, char** argv) { return tvsched::RunProgram(argc, argv); }
