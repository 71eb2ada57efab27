/*
 * Passes reverse4::main to dosdeck's run_program and returns its status.
 */
#include "about.h"
#include "reverse4.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, reverse4::kDelayUnit, reverse4::main);
}
