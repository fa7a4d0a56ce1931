#pragma once

#include <QString>

#include <vector>

// The host opening the links dialog on its six default links against a bare
// Qt dialog listing the same six descriptions, each a fresh process, from
// its start to the dialog's first paint: the time that took, and the CPU
// time the process used, which a busy machine disturbs less.
struct StartupSample
{
    double ms = 0;
    double cpuMs = 0;
};

struct StartupFigures
{
    std::vector<StartupSample> bare;
    std::vector<StartupSample> host;
};

// Runs both in turn, rounds times each, after one run each to warm the
// caches. False, with the reason, when either did not show its dialog.
bool MeasureStartup(int rounds, StartupFigures *figures, QString *error);

void PrintStartup(const StartupFigures &figures);
