#include "perfnum.h"

int main() { return dosdeck::run_program("perfnum", perfnum::kDelayUnit, perfnum::main); }
