// Times the template controller's layout-driven commands on the GUI thread,
// next to a 16.7 ms frame, in a project of 600 photographs of mixed shapes
// on facing pages:
// 1. addPhotosToSpread bringing a spread from 7 to 8 photographs (a drop);
// 2. the first spreadMatches of a new 8-photograph spread (the layout strip);
// 3. relaidOut of a 60-spread album of 4 to 8 photographs each (a page-shape
//    change).
// Goals: a drop or strip query within 6 frames (100 ms), the relayout within
// 60 frames (1 s).
#include "albumcontroller.h"
#include "albumops.h"
#include "catalog.h"
#include "machineload.h"
#include "paths.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "shapedphotos.h"
#include "templatecontroller.h"
#include "thumbnailcache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace brevo;

namespace
{
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kSpreads = 60;

AlbumSpread spreadOf(const QStringList& assets)
{
    AlbumSpread spread = albumops::makeSpread();
    for (const QString& id : assets) {
        AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 50, 50));
        frame.asset = id;
        spread.layers << frame;
    }
    return spread;
}

void report(const char* what, double ms, double goalFrames)
{
    const double frames = ms / kFrameMs;
    std::printf("%s: %.1f ms = %.2f frames (goal <= %.0f frames)%s\n", what, ms, frames, goalFrames,
                frames <= goalFrames ? "" : " MISSED");
}

// The median of runs of a step; each run starts from a fresh state.
template <typename Prepare, typename Run> double median(int runs, Prepare&& prepare, Run&& run)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        QElapsedTimer timer;
        timer.start();
        run(i);
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    paths::setRootOverride(dir.path() + QStringLiteral("/root"));
    CatalogStore catalog;
    catalog.open(dir.path() + QStringLiteral("/catalog"));
    auto made = ProjectSession::create(dir.path() + QStringLiteral("/Bench.brevobook"),
                                       QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) {
        std::printf("no project: %s\n", qPrintable(made.status.message));
        return 1;
    }
    std::unique_ptr<ProjectSession> session = std::move(*made.value);
    PhotoListModel photos;
    photos.setSession(session.get());
    AlbumController album;
    album.setContext(session.get(), &photos,
                     std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/t")));
    TemplateController templates;
    templates.initialize(&catalog);
    templates.setContext(session.get(), &album);

    const QList<PhotoAsset> list = shapedPhotos(dir.path(), 600);
    session->addAssets(list);
    QStringList ids;
    for (const PhotoAsset& photo : session->assets())
        ids << photo.id;
    session->ensureAlbum();
    const Album start = session->album();

    auto design = [&](const QList<AlbumSpread>& spreads) {
        Album value = start;
        value.spreads = spreads;
        session->setAlbum(value, QStringLiteral("Design"));
        album.setCurrentSpread(0);
    };

    const int runs = 7;
    // 1. A drop of one photograph onto a spread of seven.
    const double drop = median(
        runs, [&](int i) { design({spreadOf(ids.mid(i * 8, 7))}); },
        [&](int i) { templates.addPhotosToSpread({ids.at(i * 8 + 7)}); });
    report("addPhotosToSpread, 7 -> 8 photographs on facing pages", drop, 6);

    // 2. The layout strip's first query for a spread of eight it has not seen.
    int listed = 0;
    const double strip = median(
        runs, [&](int i) { design({spreadOf(ids.mid(100 + i * 8, 8))}); },
        [&](int) { listed = int(templates.spreadMatches().size()); });
    report("first spreadMatches, 8 photographs", strip, 6);
    std::printf("  %d layouts listed\n", listed);

    // 3. Sixty spreads of 4 to 8 photographs laid out again on wider pages.
    QList<AlbumSpread> spreads;
    for (int s = 0, next = 0; s < kSpreads; ++s) {
        const int n = 4 + s % 5;
        spreads << spreadOf(ids.mid(next, n));
        next += n;
    }
    design(spreads);
    Album wide = session->album();
    wide.pageWidthMm *= 1.4;
    int unlaid = 0;
    const double relayout = median(
        3, [](int) {}, [&](int) { templates.relaidOut(wide, &unlaid); });
    report("relaidOut, 60 spreads of 4-8 photographs", relayout, 60);
    std::printf("  unlaid %d; load %s\n", unlaid, loadAverage().c_str());

    templates.setContext(nullptr, nullptr);
    album.setContext(nullptr, nullptr, nullptr);
    paths::setRootOverride(QString());
    return 0;
}
