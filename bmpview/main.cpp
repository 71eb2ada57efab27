/*
 * Hands the command line and bmpview::main to the shared dosdeck::run_program.
 */
#include "about.h"
#include "bmpview.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, bmpview::kDelayUnit, bmpview::main);
}
