#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

// count copies of the files, round robin, written to the folder to as
// "photo-0000.<extension>" and on; empty when there are none or a copy fails.
inline QStringList copyRoundRobin(const QStringList& sources, const QString& to, int count,
                                  const QString& extension)
{
    QStringList copies;
    if (sources.isEmpty() || !QDir().mkpath(to)) return copies;
    for (int i = 0; i < count; ++i) {
        const QString copy =
            to + QStringLiteral("/photo-%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(extension);
        if (!QFile::copy(sources.at(i % sources.size()), copy)) return {};
        copies.append(copy);
    }
    return copies;
}

// count copies of the JPEG photographs in from, round robin, written to the
// folder to under names of their own; empty when there are none or a copy fails.
inline QStringList copyPhotographs(const QString& from, const QString& to, int count)
{
    QStringList sources;
    for (const QFileInfo& source :
         QDir(from).entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files,
                                  QDir::Name | QDir::IgnoreCase))
        sources.append(source.absoluteFilePath());
    return copyRoundRobin(sources, to, count, QStringLiteral("jpg"));
}

// Copies for one benchmark run, from the folder named on the command line or
// else the test photographs; says on standard error when there are none.
inline QStringList benchPhotographs(int argc, char** argv, const QString& to, int count)
{
    const QString from =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    const QStringList copies = copyPhotographs(from, to, count);
    if (copies.isEmpty())
        std::fprintf(stderr, "No JPEG photographs in %s (run scripts/fetch-test-photos.sh)\n",
                     qPrintable(from));
    else
        std::printf("%d copies of the JPEG photographs in %s\n", count, qPrintable(from));
    return copies;
}
