/*
 * Gives segtime::main to dosdeck's run_program and returns its status.
 */
#include "about.h"
#include "segtime.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, segtime::kDelayUnit, segtime::main);
}
