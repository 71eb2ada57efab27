#include "tilepair.h"

int main()
{
    return dosdeck::run_program("tilepair", tilepair::kDelayUnit, tilepair::main, dosdeck::Rewind::Offered);
}
