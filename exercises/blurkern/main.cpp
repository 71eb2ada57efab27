/*
 * Starts blurkern::main through dosdeck's run_program and returns its status.
 */
#include "about.h"
#include "blurkern.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, blurkern::kDelayUnit, blurkern::main);
}
