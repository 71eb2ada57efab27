/*
 * Hands starpat::main and its delay unit to dosdeck::run_program, whose result becomes the exit
 * status.
 */
#include "about.h"
#include "starpat.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, starpat::kDelayUnit, starpat::main);
}
