#include "blockfall.h"

int main()
{
    return dosdeck::run_program("blockfall", blockfall::kDelayUnit, blockfall::main, dosdeck::Rewind::Offered);
}
