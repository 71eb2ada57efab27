#include "reverse4.h"

int main() { return dosdeck::run_program("reverse4", reverse4::kDelayUnit, reverse4::main); }
