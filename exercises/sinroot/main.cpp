/*
 * Hands sinroot::main and its delay unit to dosdeck::run_program, whose result becomes the exit
 * status.
 */
#include "about.h"
#include "sinroot.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, sinroot::kDelayUnit, sinroot::main);
}
