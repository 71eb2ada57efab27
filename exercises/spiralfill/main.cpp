/*
 * Hands spiralfill::main and its delay unit to dosdeck::run_program, whose result becomes the exit
 * status.
 */
#include "about.h"
#include "spiralfill.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, spiralfill::kDelayUnit, spiralfill::main);
}
