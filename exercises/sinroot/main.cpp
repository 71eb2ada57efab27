#include "sinroot.h"

int main() { return dosdeck::run_program("sinroot", sinroot::kDelayUnit, sinroot::main); }
