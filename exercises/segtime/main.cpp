#include "segtime.h"

int main() { return dosdeck::run_program("segtime", segtime::kDelayUnit, segtime::main); }
