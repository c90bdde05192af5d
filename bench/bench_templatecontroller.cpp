// Times the template controller's layout-driven commands on the GUI thread,
// next to a 16.7 ms frame, in a project of 600 photographs of mixed shapes
// on facing pages:
// 1. addPhotosToSpread bringing a spread from 7 to 8 photographs (a drop);
// 2. the first spreadMatches of a new 8-photograph spread (the layout strip);
// 3. relaidOut of a 60-spread album of 4 to 8 photographs each (a page-shape
//    change).
// Goals: a drop or strip query within 6 frames (100 ms), the relayout within
// 60 frames (1 s).
// Then the start of the library (initialize and a first project) with no user
// templates and with 5000 of 60 cells each, which should cost about the same,
// and the first read of the browser's items once the 5000 are shown, with
// the frames of the cards a full grid makes.
#include "albumcontroller.h"
#include "albumops.h"
#include "catalog.h"
#include "machineload.h"
#include "paths.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "shapedphotos.h"
#include "templatecontroller.h"
#include "templatenode.h"
#include "thumbnailcache.h"
#include "timing.h"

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

// A spread template of five rows of twelve photographs.
AlbumTemplate sixtyCells(int i)
{
    const QString row = QStringLiteral("H(P,P,P,P,P,P,P,P,P,P,P,P)");
    AlbumTemplate t;
    t.id = QStringLiteral("user-%1").arg(i);
    t.name = QStringLiteral("Grid %1").arg(i);
    t.blocks = {
        {QStringLiteral("spread"),
         *TemplateNode::fromText(QStringLiteral("V(%1)").arg(QStringList(5, row).join(u',')))
              .value}};
    return t;
}

// The median start of a template library on this catalog: initialize, then
// the first project.
double startMilliseconds(CatalogStore& catalog, ProjectSession* session, AlbumController* album)
{
    return medianMs(
        5, [](int) {},
        [&](int) {
            TemplateController t;
            t.initialize(&catalog);
            t.setContext(session, album);
            t.setContext(nullptr, nullptr);
        });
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

    // The open album changes through the designer's document.
    auto design = [&](const QList<AlbumSpread>& spreads) {
        Album value = album.beginChange();
        value.spreads = spreads;
        album.change(value, QStringLiteral("Design"));
        album.setCurrentSpread(0);
    };

    const int runs = 7;
    // 1. A drop of one photograph onto a spread of seven.
    const double drop = medianMs(
        runs, [&](int i) { design({spreadOf(ids.mid(i * 8, 7))}); },
        [&](int i) { templates.addPhotosToSpread({ids.at(i * 8 + 7)}); });
    report("addPhotosToSpread, 7 -> 8 photographs on facing pages", drop, 6);

    // 2. The layout strip's first query for a spread of eight it has not seen.
    int listed = 0;
    const double strip = medianMs(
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
    const double relayout = medianMs(
        3, [](int) {}, [&](int) { templates.relaidOut(wide, &unlaid); });
    report("relaidOut, 60 spreads of 4-8 photographs", relayout, 60);
    std::printf("  unlaid %d; load %s\n", unlaid, loadAverage().c_str());

    // 4. The start of the library, empty and with 5000 user templates.
    CatalogStore users;
    users.open(dir.path() + QStringLiteral("/users"));
    const double empty = startMilliseconds(users, session.get(), &album);
    for (int i = 0; i < 5000; ++i) {
        const AlbumTemplate t = sixtyCells(i);
        if (!users.saveTemplate(t.id, t.name, t.category, t.toBytes()).ok) {
            std::printf("cannot store user templates\n");
            return 1;
        }
    }
    const double full = startMilliseconds(users, session.get(), &album);
    std::printf("library start: no user templates %.1f ms, 5000 of 60 cells %.1f ms (goal: "
                "about the same)\n",
                empty, full);
    TemplateController shown;
    shown.initialize(&users);
    shown.setContext(session.get(), &album);
    shown.setCategory(QStringLiteral("mine"));
    int described = 0;
    const double firstRead = medianMs(
        1, [](int) {}, [&](int) { described = int(shown.items().size()); });
    // The cards of a full grid at 1920 x 1080 resolve their frames as made.
    const double firstCards = medianMs(1, [](int) {}, [&](int) {
        const QVariantList items = shown.items();
        for (int i = 0; i < 40 && i < items.size(); ++i)
            shown.framesOf(items[i].toMap().value(QStringLiteral("id")).toString());
    });
    std::printf("  first read of %d user items %.1f ms, with the frames of the first 40 cards "
                "%.1f ms; load %s\n",
                described, firstRead, firstRead + firstCards, loadAverage().c_str());
    shown.setContext(nullptr, nullptr);

    templates.setContext(nullptr, nullptr);
    album.setContext(nullptr, nullptr, nullptr);
    paths::setRootOverride(QString());
    return 0;
}
