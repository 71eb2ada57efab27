/*
 * Runs tromino::main through dosdeck::run_program with the program's description and delay unit.
 */
#include "about.h"
#include "tromino.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, tromino::kDelayUnit, tromino::main);
}
