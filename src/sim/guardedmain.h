// The outermost frame of a program that reads recordings: what escapes its
// run (memory running out, an exception from a library) is told on standard
// error under the program's name and ends it with `failure`, rather than as
// an abort.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

namespace rbu::sim
{

template <typename Run> int guardedMain(const char *program, int failure, Run run)
{
    try {
        return run();
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    }
    return failure;
}

} // namespace rbu::sim
