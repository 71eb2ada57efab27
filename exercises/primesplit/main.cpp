#include "primesplit.h"

int main() { return dosdeck::run_program("primesplit", primesplit::kDelayUnit, primesplit::main); }
