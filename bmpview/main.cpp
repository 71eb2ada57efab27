#include "bmpview.h"

int main() { return dosdeck::run_program("bmpview", bmpview::kDelayUnit, bmpview::main); }
