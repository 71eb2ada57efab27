/*
 * Hands the game to dosdeck::run_program and returns its exit status.
 */
#include "about.h"
#include "tilepair.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, tilepair::kDelayUnit, tilepair::main, dosdeck::Rewind::Offered);
}
