#pragma once

// The programs a test starts besides the one it tests (Xvfb, Weston,
// xdotool, weston-screenshooter): where one is missing the test cannot
// run here, and CTest reports it skipped, with the reason, rather than
// failed. tools/setup installs them all.

#include <QStandardPaths>
#include <QString>
#include <QtTest>
#include <cstdio>
#include <initializer_list>

namespace spiketrace {

// The exit code of a test that cannot run here (CTest's SKIP_RETURN_CODE).
constexpr int SkipExitCode = 77;

// Why the test cannot run: the first of `programs` not on PATH; empty
// where all are there.
inline QString Missing(std::initializer_list<const char*> programs)
{
    for (const char* program : programs)
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QStringLiteral("needs %1, not found on PATH (tools/setup installs it)")
                .arg(QLatin1String(program));
    return {};
}

// For a test that starts its servers before QtTest runs: says why it
// cannot run and gives the code to exit with.
inline int Skip(const QString& why)
{
    std::printf("SKIP   : %s\n", qPrintable(why));
    std::fflush(stdout);
    return SkipExitCode;
}

}  // namespace spiketrace

// For a test class: skips all of it (its initTestCase), which CTest sees
// in its output (SKIP_REGULAR_EXPRESSION).
#define SKIP_WITHOUT(...)                                                                   \
    do {                                                                                    \
        if (const QString why = spiketrace::Missing({__VA_ARGS__}); !why.isEmpty()) QSKIP(qPrintable(why)); \
    } while (false)
