// What the benchmarks of the programs that read recordings share: long
// recordings of the automatic cycle as the window records them, and a
// program run as a child with its time and memory measured.
#pragma once

#include <QByteArray>

#include <vector>

namespace rbu::bench
{

// The automatic script (tests/endurance) with its ticks as the window
// records them: one `tickat` a second from 2026-12-01 00:00 (+03:00) and
// `startSecond` on, three milliseconds late.
QByteArray windowRecording(int ticks, qint64 startSecond = 0);

struct ChildRun {
    bool started = false;
    int status = -1; // the exit status; -1 when killed by a signal
    double cpuSeconds = 0; // user and system, from wait4
    double wallSeconds = 0;
    double peakMiB = 0; // VmHWM, read while it runs
};

// Runs PROGRAM ARGUMENTS... with its standard output thrown away.
ChildRun runProgram(const char *program, const std::vector<QByteArray> &arguments);

} // namespace rbu::bench
