#include "blurkern.h"

int main() { return dosdeck::run_program("blurkern", blurkern::kDelayUnit, blurkern::main); }
