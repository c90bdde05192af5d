// Times the social controller's synchronous commands on the GUI thread, next to
// a 16.7 ms frame:
// 1. autoBuild of a carousel from 100 photographs of mixed shapes (80 placed,
//    4 to a slide, every slide laid out);
// 2. the first designs("", "") of a new controller, which lays out a preview
//    of every built-in design;
// 3. the same listing again, served from the preview cache.
// Goals: 6 frames (100 ms), 30 frames (500 ms) and 1 frame.
#include "albumcontroller.h"
#include "machineload.h"
#include "paths.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "shapedphotos.h"
#include "socialcontroller.h"
#include "thumbnailcache.h"
#include "timing.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace brevo;

namespace
{
constexpr double kFrameMs = 1000.0 / 60;

void report(const char* what, double ms, double goalFrames)
{
    const double frames = ms / kFrameMs;
    std::printf("%s: %.1f ms = %.2f frames (goal <= %.0f frames)%s\n", what, ms, frames, goalFrames,
                frames <= goalFrames ? "" : " MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    paths::setRootOverride(dir.path() + QStringLiteral("/root"));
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
    const auto thumbnails = std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/t"));
    album.setContext(session.get(), &photos, thumbnails);

    const QList<PhotoAsset> list = shapedPhotos(dir.path(), 100);
    session->addAssets(list);
    session->ensureAlbum();

    {
        SocialController social;
        social.setContext(session.get(), &photos, &album);
        int placed = 0;
        const double build =
            medianMs(5, [&] { placed = social.autoBuild(QStringLiteral("portrait"), 0, 0); });
        report("autoBuild, 100 photographs", build, 6);
        const QString built = session->album().id;
        const auto laid = std::count_if(social.slideLayoutMemory().keyBegin(),
                                        social.slideLayoutMemory().keyEnd(),
                                        [&](const QString& key) { return key.startsWith(built); });
        std::printf("  %d placed, %d slides laid out\n", placed, int(laid));
        social.setContext(nullptr, nullptr, &album);
    }

    // The program's very first listing also builds the design list, once.
    int listed = 0;
    const double firstEver = medianMs(1, [&] {
        SocialController social;
        listed = int(social.designs(QString(), QString()).size());
    });
    report("first designs(\"\", \"\") of the program", firstEver, 30);
    const double first = medianMs(3, [&] {
        SocialController social;
        listed = int(social.designs(QString(), QString()).size());
    });
    report("first designs(\"\", \"\") of a new controller", first, 30);
    std::printf("  %d designs\n", listed);

    SocialController social;
    social.designs(QString(), QString());
    const double again = medianMs(7, [&] { social.designs(QString(), QString()); });
    report("repeated designs(\"\", \"\")", again, 1);
    std::printf("  load %s\n", loadAverage().c_str());

    album.setContext(nullptr, nullptr, thumbnails);
    photos.setSession(nullptr);
    paths::setRootOverride(QString());
    return 0;
}
