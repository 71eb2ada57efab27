#include "rhombus.h"

int main() { return dosdeck::run_program("rhombus", rhombus::kDelayUnit, rhombus::main); }
