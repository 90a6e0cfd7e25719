/*
 * Passes the command line unchanged to runGuard, whose answer becomes the exit status.
 */
#include "GuardProgram.h"

int main(int argc, char** argv) { return mosaro::guard::runGuard(argc, argv); }
