/*
 * Starts the game by handing its entry function to the shared runner.
 */
#include "about.h"
#include "blockfall.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, blockfall::kDelayUnit, blockfall::main, dosdeck::Rewind::Offered);
}
