/*
 * Lets dosdeck's run_program run primesplit::main and returns the resulting status.
 */
#include "about.h"
#include "primesplit.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, primesplit::kDelayUnit, primesplit::main);
}
