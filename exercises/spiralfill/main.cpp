#include "spiralfill.h"

int main() { return dosdeck::run_program("spiralfill", spiralfill::kDelayUnit, spiralfill::main); }
