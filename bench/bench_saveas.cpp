// Times Save As of a day's project of 100 photographs, copied in or
// referenced, with and without removed photographs the history still holds,
// against copying the same files the copy takes by hand.
#include "photoassets.h"
#include "projectfile.h"
#include "projectsession.h"
#include "timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{

// dayProject also expects addAssets to take exactly this many, so a single refused photograph
// fails the run.
constexpr int kPhotos = 100;
// Must not exceed kPhotos, since dayProject reads that many assets from the front of the list.
constexpr int kRemoved = 60;
constexpr qint64 kPhotoBytes = 2 << 20;
constexpr int kRuns = 3;

// The photographs' files, written once and shared by every run's project.
QStringList writePhotographs(const QString& folder)
{
    QStringList files;
    if (!QDir().mkpath(folder)) return files;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        // Each file repeats one letter, so files 0 and 26 hold the same bytes under different
        // names. A failure at any file returns an empty list, which main takes as the sign to
        // stop.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(kPhotoBytes, char('a' + i % 26))) != kPhotoBytes)
            return {};
        files << path;
    }
    return files;
}

// A new project of the files, saved, with removed of them taken out unsaved
// (held by the history); empty when it could not be made.
std::unique_ptr<ProjectSession> dayProject(const QString& path, const QStringList& files,
                                           StorageMode mode, int removed)
{
    auto made = ProjectSession::create(path, QStringLiteral("Day"), AlbumSpec{});
    if (!made.ok()) return nullptr;
    std::unique_ptr<ProjectSession> s = std::move(*made.value);
    QList<PhotoAsset> photos = photoAssets(files);
    for (PhotoAsset& a : photos) {
        a.storageMode = mode;
        // Stated by hand, because a file of repeated letters has no picture size to read.
        a.width = 6000;
        a.height = 4000;
    }
    if (s->addAssets(photos) != kPhotos || !s->save().ok) return nullptr;
    // The ids are gathered first and removed in one call; removing inside the loop would shift the
    // list under at(i).
    QSet<QString> gone;
    for (int i = 0; i < removed; ++i)
        gone.insert(s->assets().at(i).id);
    s->removeAssets(gone);
    return s;
}

qint64 bytesUnder(const QString& folder)
{
    qint64 bytes = 0;
    // Takes in hidden files and subfolders, so whatever the copy puts beside the project file
    // counts too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += it.nextFileInfo().size();
    return bytes;
}

struct Figure {
    // Stays negative when no time was obtained; megabytes is then left at 0 and main exits with 1.
    double ms = -1;
    double megabytes = 0;
};

// The first lambda builds a new project for run i and the second does its Save As. Label and run
// number give each run folders of its own, such as whole-0 for the project and whole-0-copy for
// the copy, so no run meets the files of another.
Figure timeSaveAs(const QString& root, const QStringList& files, StorageMode mode, int removed,
                  const QString& label)
{
    Figure figure;
    std::unique_ptr<ProjectSession> s;
    QString target;
    figure.ms = bestMs(
        kRuns,
        [&](int i) {
            s = dayProject(root + QStringLiteral("/%1-%2/Day.brevobook").arg(label).arg(i), files,
                           mode, removed);
            target = root + QStringLiteral("/%1-%2-copy/Copy.brevobook").arg(label).arg(i);
        },
        [&] { return s && s->saveAs(target).ok; });
    // target still names the last run's copy, which has a folder to itself, so the source project
    // is not counted.
    if (figure.ms >= 0) figure.megabytes = bytesUnder(QFileInfo(target).absolutePath()) / 1e6;
    return figure;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Deleted with its contents when main returns. The three copies by hand alone need about 629
    // MB here.
    QTemporaryDir dir;
    const QString root = dir.path();
    const QStringList managed = writePhotographs(root + QStringLiteral("/Day.assets"));
    const QStringList referenced = writePhotographs(root + QStringLiteral("/card"));
    if (managed.isEmpty() || referenced.isEmpty()) {
        std::fprintf(stderr, "Could not write the photographs.\n");
        return 1;
    }

    // The anchor: the files one copy of all the photographs takes, copied by hand.
    const double bare = bestMs(kRuns, [&](int i) {
        // A folder per run, because QFile::copy refuses to overwrite an existing file.
        const QString to = root + QStringLiteral("/bare-%1").arg(i);
        if (!QDir().mkpath(to)) return false;
        for (const QString& file : managed)
            if (!QFile::copy(file, to + QLatin1Char('/') + QFileInfo(file).fileName()))
                return false;
        return true;
    });

    const Figure whole =
        timeSaveAs(root, managed, StorageMode::Managed, 0, QStringLiteral("whole"));
    const Figure held =
        timeSaveAs(root, managed, StorageMode::Managed, kRemoved, QStringLiteral("held"));
    const Figure named =
        timeSaveAs(root, referenced, StorageMode::Referenced, 0, QStringLiteral("named"));
    std::printf("copying %d photographs of %.1f MB by hand: %.0f ms\n", kPhotos, kPhotoBytes / 1e6,
                bare);
    std::printf("Save As, %d copied in: %.0f ms, %.0f MB written\n", kPhotos, whole.ms,
                whole.megabytes);
    // The goal works out as (100 - 60) * 2,097,152 / 1e6 = 83.9, printed as 84 MB.
    std::printf("Save As, %d copied in, %d of them removed and held by the history: %.0f ms, "
                "%.0f MB written (goal: the %d kept, about %.0f MB)\n",
                kPhotos, kRemoved, held.ms, held.megabytes, kPhotos - kRemoved,
                (kPhotos - kRemoved) * kPhotoBytes / 1e6);
    std::printf("Save As, %d referenced: %.1f ms, %.2f MB written\n", kPhotos, named.ms,
                named.megabytes);
    // Only a figure that could not be taken gives 1; a missed goal is just printed.
    return bare < 0 || whole.ms < 0 || held.ms < 0 || named.ms < 0 ? 1 : 0;
}
