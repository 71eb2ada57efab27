/*
 * Hands perfnum::main to dosdeck's run_program and returns the status.
 */
#include "about.h"
#include "perfnum.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, perfnum::kDelayUnit, perfnum::main);
}
