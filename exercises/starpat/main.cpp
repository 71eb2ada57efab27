#include "starpat.h"

int main() { return dosdeck::run_program("starpat", starpat::kDelayUnit, starpat::main); }
