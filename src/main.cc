// tarnwick: copies the event lines of a TBBS 2.2m dayfile to a new dayfile,
// leaving out the events of Ghost Task sessions.
#include "run/program.h"

int main(int argc, char** argv) { return tarnwick::run_program(argc, argv); }
