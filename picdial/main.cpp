/*
 * Runs the clock through run_program, whose result becomes the exit status.
 */
#include "about.h"
#include "picdial.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, picdial::kDelayUnit, picdial::main);
}
