#include "tromino.h"

int main() { return dosdeck::run_program("tromino", tromino::kDelayUnit, tromino::main); }
