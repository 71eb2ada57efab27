/*
 * Has dosdeck's run_program run rhombus::main and returns the status.
 */
#include "about.h"
#include "rhombus.h"

int main(int argc, char** argv)
{
    return dosdeck::run_program(kAbout, argc, argv, rhombus::kDelayUnit, rhombus::main);
}
