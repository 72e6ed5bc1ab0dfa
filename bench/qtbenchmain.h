#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace vantrel::bench {

// The main of a benchmark program that opens databases: Qt loads its SQL
// driver plugins through the application object.
inline int RunWithQtApplication(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vantrel::bench
