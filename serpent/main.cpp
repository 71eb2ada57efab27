#include "serpent.h"

int main()
{
    return dosdeck::run_program("serpent", serpent::kDelayUnit, serpent::main, dosdeck::Rewind::Offered);
}
