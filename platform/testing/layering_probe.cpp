// Compiled as a program is, with one header named by the build: the
// layering test expects the public ones to be found and the platform's
// inner ones not to be.
#include LAYERING_PROBE_HEADER

int layering_probe() { return 0; }
