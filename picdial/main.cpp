#include "picdial.h"

int main()
{
    return dosdeck::run_program("picdial", picdial::kDelayUnit, picdial::main);
}
