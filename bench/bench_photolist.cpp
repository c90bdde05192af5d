// Times the photo list of a 10,000-photo project: each filter and sort change
// recomputes the rows on the interface thread, so it must stay well below a
// frame or two.
#include "photolistmodel.h"
#include "projectsession.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace brevo;

namespace
{

// 7919 and 10,000 share no factor, so the numbers in the generated names do not repeat. Another
// count must keep that property for the names to stay distinct.
constexpr int kPhotos = 10'000;
constexpr int kRuns = 15;

// Mixed names, cameras, marks, days and tags, as after a few imports.
QList<PhotoAsset> photographs()
{
    const QStringList makes = {QStringLiteral("Canon"), QStringLiteral("Nikon"),
                               QStringLiteral("FUJIFILM"), QString()};
    const QStringList models = {QStringLiteral("EOS R5"), QStringLiteral("Z 8"),
                                QStringLiteral("X-T5"), QString()};
    const QStringList labels = {QString(), QStringLiteral("red"), QStringLiteral("green"),
                                QStringLiteral("blue")};
    const QDateTime start(QDate(2024, 7, 1), QTime(8, 0), QTimeZone::utc());
    QList<PhotoAsset> list;
    list.reserve(kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
        PhotoAsset a;
        // Two of three photos are raw files: photo 1 becomes IMG_7919.CR3, photo 3 becomes
        // dsc3757.jpg. The kind below uses the same test, so it agrees with the suffix.
        const QString name = (i % 3 ? QStringLiteral("IMG_%1.CR3") : QStringLiteral("dsc%1.jpg"))
                                 .arg((i * 7919) % kPhotos);
        a.sourcePath = QStringLiteral("/photos/day%1/%2").arg(i % 12).arg(name);
        a.fileName = name;
        a.format = name.section(QLatin1Char('.'), -1).toLower();
        a.kind = i % 3 ? PhotoKind::Raw : PhotoKind::Raster;
        a.fileSize = 25'000'000 + i;
        a.width = 6000;
        a.height = 4000;
        a.hasMetadata = true;
        // Make and model share one index, so the pairs stay real; every fourth photo has neither.
        a.metadata.cameraMake = makes.at(i % 4);
        a.metadata.cameraModel = models.at(i % 4);
        a.metadata.lens = QStringLiteral("Lens %1").arg(i % 5);
        // Every tenth photo has no capture time. The others start at 8:00 on one of twelve days
        // and can pass midnight: photo 2001 is 9 days and 20:33:57 after the start, so 11 July at
        // 04:33:57.
        if (i % 10)
            a.metadata.capturedAt = start.addSecs(qint64(i % 12) * 86'400 + (i * 37) % 86'400);
        // Stars run evenly from 0 to 5, so a minimum of 3 fits about half the photos.
        a.marks.stars = i % 6;
        a.marks.colorLabel = labels.at(i % 4);
        a.marks.flag = i % 3 - 1;
        a.marks.tags = {QStringLiteral("trip"), QStringLiteral("day %1").arg(i % 9)};
        list.append(a);
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto made = ProjectSession::create(dir.path() + QStringLiteral("/bench.brevobook"),
                                       QStringLiteral("Bench"), AlbumSpec{});
    // A count below the full number also stops the run, because times for a smaller project could
    // not be compared.
    if (!made.ok() || (*made.value)->addAssets(photographs()) != kPhotos) {
        std::fprintf(stderr, "Could not build the project.\n");
        return 1;
    }
    ProjectSession& session = **made.value;
    // Declared after the session's owner, so the model is destroyed first, while the session still
    // exists.
    PhotoListModel model;
    QElapsedTimer adopt;
    adopt.start();
    model.setSession(&session);
    std::printf("adopt a project of %d photos: %.1f ms\n", kPhotos, adopt.nsecsElapsed() / 1e6);

    // Reads the row counts at the moment of the call, so the change must still be applied then.
    const auto report = [&model](const char* what, double ms) {
        std::printf("%-34s %7.2f ms  (%d of %d rows shown)\n", what, ms, model.count(),
                    model.totalCount());
    };
    const auto filter = [&](const char* what, const std::function<void()>& change,
                            const std::function<void()>& undo) {
        // Undone between runs, so that each run really changes the rows.
        const double ms = bestMs(
            kRuns,
            [&](int i) {
                // The first run already starts from the unchanged list.
                if (i > 0) undo();
            },
            change);
        // Applies the change once more for the row counts in the report, then takes it back so
        // that the next measurement starts from the same state.
        undo();
        change();
        report(what, ms);
        undo();
    };

    filter(
        "filter: at least 3 stars", [&] { model.setMinStars(3); }, [&] { model.setMinStars(0); });
    filter(
        "filter: search text \"day 4\"", [&] { model.setFilterText(QStringLiteral("day 4")); },
        [&] { model.setFilterText(QString()); });
    // The make and model from photographs, joined by a space; a quarter of the photos have them.
    filter(
        "filter: camera", [&] { model.setCameraFilter(QStringLiteral("Nikon Z 8")); },
        [&] { model.setCameraFilter(QString()); });
    filter(
        "filter: day", [&] { model.setDayFilter(QStringLiteral("2024-07-05")); },
        [&] { model.setDayFilter(QString()); });

    for (const char* key : {"name", "captured", "camera", "rating", "label"}) {
        const QString sort = QString::fromLatin1(key);
        // Kept in a variable because the report reads the text through a bare pointer.
        const QByteArray what = QByteArray("sort: ") + key;
        filter(
            what.constData(), [&] { model.setSortKey(sort); },
            [&] { model.setSortKey(QStringLiteral("manual")); });
    }
    // Stays set for the two measurements below, whose undo steps touch only the direction and the
    // stars.
    model.setSortKey(QStringLiteral("name"));
    filter(
        "sort: name, reverse direction", [&] { model.setSortDescending(true); },
        [&] { model.setSortDescending(false); });
    filter(
        "filter under name sort: 3 stars", [&] { model.setMinStars(3); },
        [&] { model.setMinStars(0); });
    return 0;
}
