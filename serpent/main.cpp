/*
 * Hands the game to the platform, with rewinding offered.
 */
#include "about.h"
#include "serpent.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, serpent::kDelayUnit, serpent::main, dosdeck::Rewind::Offered);
}
