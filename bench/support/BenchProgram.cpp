// The program's own name for its goals; compiled into each benchmark program with its name.
#include "BenchGoals.h"

const char* bench::ProgramName()
{
    return PLOTRELLA_BENCH_PROGRAM;
}
