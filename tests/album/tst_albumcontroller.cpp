/*
 * Exercises AlbumController against a real project in a temporary folder, checking commits and
 * undo, publishing, picture loading and caching, and the spread pictures served to QML. Apart from
 * two tests on a bare controller, each test builds its own Rig, adds photographs, lays out an
 * album with design() and connects the controller with attach(). The order of those last two
 * matters: design() goes through the controller when it already has the project open, and straight
 * to the project otherwise. Signals are counted with spies made before the action under test.
 * Loads finish on other threads, so their results show only after events have run, through
 * loaded(), settleLoads() or a timed wait.
 */
#include "albumcontroller.h"
#include "albumops.h"
#include "imageloading.h"
#include "projectrig.h"
#include "projectsession.h"
#include "skips.h"
#include "spreadthumbnailprovider.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPainter>
#include <QPair>
#include <QQmlContext>
#include <QQmlImageProviderBase>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRectF>
#include <QSGRendererInterface>
#include <QSet>
#include <QSignalSpy>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

using namespace brevo;

namespace
{
// The fill runs from the top left to the bottom right corner between two different colours, so a
// mirrored copy is a visibly different picture. The timeline test relies on that when it writes a
// file anew. The size must not be empty, or there is nothing to paint on.
QImage gradient(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(20, 90, 200));
    fill.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(picture.rect(), fill);
    return picture;
}

// The asset may be a photograph's id, an id the project does not know, such as "elsewhere", or
// empty for a frame without a photograph. The tests use all three to see which frames count.
AlbumLayer frame(const QString& asset, const QRectF& rect = QRectF(10, 10, 100, 100))
{
    AlbumLayer layer = albumops::makeFrame(rect);
    layer.asset = asset;
    return layer;
}

// Replaces the layers and background of a freshly made spread, so the result holds just what the
// caller lists. An empty list gives a blank spread.
AlbumSpread spreadOf(const QList<AlbumLayer>& layers, const QString& background = "#ffffff")
{
    AlbumSpread spread = albumops::makeSpread();
    spread.background = background;
    spread.layers = layers;
    return spread;
}

// Size and pixels, so that two pictures compare by what they show.
QByteArray pictureBytes(const QImage& image)
{
    // One common format gives every pixel four bytes in the same layout, so two pictures that look
    // alike compare equal whatever format they were rendered in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes = QByteArray::number(argb.width()) + 'x' + QByteArray::number(argb.height());
    // Rows are copied singly, width * 4 bytes each, so the result does not depend on how the image
    // spaces its lines. The size in front, as in "64x32", tells apart pictures whose bytes match
    // but whose shapes differ.
    for (int y = 0; y < argb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(argb.constScanLine(y)), argb.width() * 4);
    return bytes;
}

// A project in a temporary folder with the shared thumbnail cache and the
// controller, as the application wires them.
struct Rig : test::ProjectRig {
    // Being a member of the derived struct, the controller is destroyed before the session and
    // cache that the base holds.
    AlbumController album;

    // This body runs while the controller, the session and the cache are all still alive, so the
    // controller lets go of the project before any of them is torn down.
    ~Rig() { album.setContext(nullptr, nullptr, thumbnails); }

    // Without an argument the rig's own session is used. Calling it again with another project
    // switches the controller over, as the thread test does.
    void attach(ProjectSession* project = nullptr)
    {
        album.setContext(project ? project : session.get(), nullptr, thumbnails);
    }

    // A photograph stored at size; its file holds picture, or is missing when
    // the picture is null.
    QString add(const QString& name, QSize stored, const QImage& picture = {}, int rotation = 0,
                ProjectSession* into = nullptr)
    {
        PhotoAsset photo = photoAt(name);
        // The recorded size is independent of the file's real one: a photograph can be stored as
        // 6000 x 4000 with a 60 x 40 picture behind it, which keeps size tests cheap. It is the
        // size before the rotation is applied, and a default QSize records -1 x -1, a photograph
        // whose size is unknown.
        photo.width = stored.width();
        photo.height = stored.height();
        photo.marks.rotation = rotation;
        return addPhoto(photo, picture, into);
    }

    // The project's album, with these spreads, committed as one step: by
    // the document when the controller has the project open.
    void design(const QList<AlbumSpread>& spreads, ProjectSession* into = nullptr,
                const std::function<void(Album&)>& shape = {})
    {
        ProjectSession* target = into ? into : session.get();
        target->ensureAlbum();
        // Decides who commits. If the controller has this project open, the change starts from its
        // own working copy; otherwise the session's album is copied and set directly, which is how
        // tests prepare an album before attach().
        const bool open = album.session() == target;
        Album value = open ? album.beginChange() : target->album();
        value.spreads = spreads;
        // Runs after the spreads are in place, so the callback sees the complete album and has the
        // last word before the commit.
        if (shape) shape(value);
        // On failure QVERIFY returns from this helper alone. The failure is recorded, but the
        // calling test carries on.
        QVERIFY((open ? album.change(value, QStringLiteral("Design"))
                      : target->setAlbum(value, QStringLiteral("Design")))
                    .ok);
    }

    // Loads the photograph's canvas picture and returns it.
    QImage loaded(const QString& id)
    {
        // The spy exists before the first request, so an arrival cannot slip by between asking and
        // waiting.
        QSignalSpy arrived(&album, &AlbumController::imagesChanged);
        // A file written anew is announced before its picture is read again.
        for (int announced = 0; announced < 3; ++announced) {
            const QImage image = album.imageFor(id);
            if (!image.isNull()) return image;
            // A timeout ends in a null image, which the caller's own check then reports. The
            // signal does not say which photograph arrived, so after each one the loop simply asks
            // again.
            if (!arrived.wait(test::kWaitMs)) return {};
        }
        return album.imageFor(id);
    }
};

// Lets every load task finish and hands its result over.
void settleLoads(AlbumController& album)
{
    // Waiting blocks this thread without running its event loop, so results handed to it stay
    // queued until the next two calls deliver them. Reversing the order could leave the last
    // results undelivered.
    album.imageLoader()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
} // namespace

// QTest pairs each slot ending in _data with the test of the same name and runs that test once per
// row, with a new Rig each time, so no state passes from row to row.
class TestAlbumController : public QObject
{
    Q_OBJECT

  private slots:
    // Runs once before the tests. The graphics API has to be chosen before the first Quick window
    // exists, and the software renderer lets grabWindow() work without a graphics card.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void freshControllerHasNoAlbum()
    {
        AlbumController album;
        QVERIFY(!album.hasAlbum());
        QCOMPARE(album.spreadCount(), 0);
        QCOMPARE(album.currentSpread(), 0);
        QVERIFY(album.selection().isEmpty());
        QVERIFY(album.showBleed() && album.showSafeArea() && album.showGutter());
        QVERIFY(album.snapping() && !album.showGrid());
        QCOMPARE(album.revision(), 0);

        QSignalSpy changed(&album, &AlbumController::changed);
        // The grid starts off, so this sets the value it already has and must emit nothing.
        // Setting it to true is a real change and emits once.
        album.setShowGrid(false);
        QCOMPARE(changed.count(), 0);
        album.setShowGrid(true);
        QCOMPARE(changed.count(), 1);
    }

    void contextPublishes_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("withAlbum");
        QTest::addColumn<int>("publications");
        QTest::addColumn<bool>("hasAlbum");
        QTest::newRow("hidden, no album") << false << false << 1 << false;
        // Attaching publishes once. A controller that is shown and finds no album also makes one,
        // which publishes a second time; when hidden it leaves the project without an album.
        QTest::newRow("shown, no album") << true << false << 2 << true;
        QTest::newRow("shown, album") << true << true << 1 << true;
    }

    void contextPublishes()
    {
        QFETCH(bool, active);
        QFETCH(bool, withAlbum);
        QFETCH(int, publications);
        QFETCH(bool, hasAlbum);
        Rig rig;
        if (withAlbum) rig.session->ensureAlbum();
        rig.album.setActive(active);
        // The spies are made after setActive() and before attach(), so they count what the new
        // context causes and nothing earlier.
        QSignalSpy published(&rig.album, &AlbumController::published);
        QSignalSpy changed(&rig.album, &AlbumController::changed);
        rig.attach();
        QCOMPARE(published.count(), publications);
        // The revision starts at 0 and rises by one per publication, so both numbers must agree.
        QCOMPARE(rig.album.revision(), publications);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(rig.album.hasAlbum(), hasAlbum);
    }

    void showingTwiceMakesOneAlbum()
    {
        Rig rig;
        rig.attach();
        QSignalSpy active(&rig.album, &AlbumController::activeChanged);
        QSignalSpy made(rig.session.get(), &ProjectSession::documentsChanged);
        rig.album.setActive(true);
        rig.album.setActive(true);
        QCOMPARE(active.count(), 1);
        // The second setActive(true) changes nothing: the documents change once, for the one album
        // that was made.
        QCOMPARE(made.count(), 1);
        QVERIFY(rig.album.hasAlbum());
    }

    void currentSpreadStaysInRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("changes");
        // With three spreads the valid indices are 0 to 2, so -5 is pulled up to 0 and 99 down to
        // 2. Asking for the spread already shown must not emit at all.
        QTest::newRow("below") << 1 << -5 << 0 << 1;
        QTest::newRow("beyond") << 0 << 99 << 2 << 1;
        QTest::newRow("same") << 1 << 1 << 1 << 0;
    }

    void currentSpreadStaysInRange()
    {
        QFETCH(int, start);
        QFETCH(int, asked);
        QFETCH(int, expected);
        QFETCH(int, changes);
        Rig rig;
        rig.attach();
        const AlbumLayer text = albumops::makeText(QRectF(0, 0, 50, 20), QStringLiteral("Hi"));
        rig.design({spreadOf({}), spreadOf({text}), spreadOf({})});
        rig.album.setCurrentSpread(start);
        // Only spread 1 holds a layer. On an empty spread value(0) yields a default layer instead
        // of reading past the end, so the row that starts at 0 has no real layer to select.
        rig.album.setSelection({rig.album.spread()->layers.value(0).id});
        const QStringList selected = rig.album.selection();
        QSignalSpy changed(&rig.album, &AlbumController::changed);
        rig.album.setCurrentSpread(asked);
        QCOMPARE(rig.album.currentSpread(), expected);
        QCOMPARE(changed.count(), changes);
        // Asking for the same spread must leave the selection alone, so it is compared only in the
        // row without a change.
        if (changes == 0) QCOMPARE(rig.album.selection(), selected);
    }

    // The album keeps the spread it showed while a carousel was open.
    void spreadInViewSurvivesAnotherDocument_data()
    {
        QTest::addColumn<int>("albumSpread");
        QTest::newRow("second") << 1;
        QTest::newRow("last") << 3;
    }

    void spreadInViewSurvivesAnotherDocument()
    {
        QFETCH(int, albumSpread);
        Rig rig;
        rig.attach();
        rig.design({spreadOf({}), spreadOf({}), spreadOf({}), spreadOf({})});
        // The carousel has a single spread, so an album position such as 3 could not carry over to
        // it; the controller has to keep one position for each document.
        Album carousel;
        carousel.id = newId();
        carousel.kind = QStringLiteral("carousel");
        carousel.slides = 3;
        carousel.spreads = {spreadOf({})};
        const QString carouselId = rig.session->addDocument(carousel, QStringLiteral("New"));
        QVERIFY(!carouselId.isEmpty());

        rig.album.setCurrentSpread(albumSpread);
        // The second visit shows that coming back does not use up the remembered position.
        for (int visit = 0; visit < 2; ++visit) {
            QVERIFY(rig.session->activateDocument(carouselId));
            QCOMPARE(rig.album.currentSpread(), 0);
            rig.session->activateAlbum();
            QCOMPARE(rig.album.currentSpread(), albumSpread);
        }
    }

    void commitsAndUndoComeBackThroughTheProject()
    {
        Rig rig;
        rig.attach();
        const AlbumLayer a = albumops::makeShape(QRectF(0, 0, 20, 20), QStringLiteral("rect"));
        const AlbumLayer b = albumops::makeShape(QRectF(30, 0, 20, 20), QStringLiteral("rect"));
        const AlbumLayer x = albumops::makeShape(QRectF(0, 30, 20, 20), QStringLiteral("rect"));
        rig.design({spreadOf({a, b}), spreadOf({x})});
        UndoStack& undo = rig.session->undoStack();
        const int steps = undo.count();
        QSignalSpy changed(&rig.album, &AlbumController::changed);
        QSignalSpy published(&rig.album, &AlbumController::published);

        // Nothing to commit: no step and no signal.
        rig.album.store(QStringLiteral("Same"));
        QCOMPARE(undo.count(), steps);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(published.count(), 0);

        // x lies on the second spread while the first is in view, so it must be gone from the
        // selection by the check below. The other two keep the order they were given in, b before
        // a.
        rig.album.setSelection({b.id, a.id, x.id});
        // changeSpread() gives write access to the controller's working copy. The project learns
        // of the edit only when store() commits it as one undo step.
        rig.album.changeSpread()->background = QStringLiteral("#102030");
        rig.album.store(QStringLiteral("Background"));
        QCOMPARE(undo.count(), steps + 1);
        QCOMPARE(rig.session->album().spreads.first().background, QStringLiteral("#102030"));
        QCOMPARE(rig.album.selection(), QStringList({b.id, a.id}));
        QCOMPARE(published.count(), 1);

        undo.undo();
        QCOMPARE(rig.album.background(), QStringLiteral("#ffffff"));
        // After an undo made on the project's own stack, the working copy must equal the project's
        // album again, since the next edit starts from it.
        QCOMPARE(rig.album.album(), rig.session->album());
        QCOMPARE(published.count(), 2);
    }

    // An Undo or Redo of a change to a spread not in view brings that spread
    // into view and says where it was; one on the spread in view says nothing.
    void undoAndRedoShowTheSpreadTheyChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<int>("viewed");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("where");
        // The background is changed on index 0, the spread in view after design(). Viewing index 2
        // when the undo comes moves the view back to 0, and the text counts from one: "spread 1".
        QTest::newRow("undo a background") << "background" << false << 2 << 0 << "spread 1";
        QTest::newRow("redo a background") << "background" << true << 2 << 0 << "spread 1";
        // Deleting index 1 of three leaves two spreads, and its undo brings the second back into
        // view.
        QTest::newRow("undo a deletion") << "delete" << false << 0 << 1 << "spread 2";
        // Here the view is on the last of three spreads when the redo removes index 1. Two remain,
        // and index 1 is shown, the place where the deleted one was.
        QTest::newRow("redo a deletion") << "delete" << true << 2 << 1 << "spread 2";
        QTest::newRow("undo on the spread in view") << "background" << false << 0 << 0 << "";
    }

    void undoAndRedoShowTheSpreadTheyChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, redo);
        QFETCH(int, viewed);
        QFETCH(int, shown);
        QFETCH(QString, where);
        Rig rig;
        rig.attach();
        const AlbumLayer x = albumops::makeShape(QRectF(0, 30, 20, 20), QStringLiteral("rect"));
        rig.design({spreadOf({}), spreadOf({}), spreadOf({x})});
        UndoStack& undo = rig.session->undoStack();
        if (change == u"background") {
            rig.album.setBackground(QStringLiteral("#102030"), false);
        } else {
            rig.album.setCurrentSpread(1);
            rig.album.deleteSpread();
        }
        // A redo needs something undone first. That undo may itself move the view, so the viewed
        // spread is set only afterwards.
        if (redo) undo.undo();
        rig.album.setCurrentSpread(viewed);
        rig.album.setSelection({x.id});
        // Reading the text also clears it. This discards whatever the preparation left behind, so
        // the check below sees the result of the tested step alone.
        rig.album.takeShownChange();
        if (redo)
            undo.redo();
        else
            undo.undo();
        QCOMPARE(rig.album.currentSpread(), shown);
        QCOMPARE(rig.album.takeShownChange(), where);
        // The second read is empty because the first one took the text, so the same message cannot
        // be shown twice.
        QCOMPARE(rig.album.takeShownChange(), QString());
        // Moving to another spread drops the selection. The row that stays on its spread is left
        // out.
        if (!where.isEmpty()) QCOMPARE(rig.album.selection(), QStringList());
    }

    void commitWithoutProjectOnlyNotifies()
    {
        AlbumController album;
        QSignalSpy changed(&album, &AlbumController::changed);
        QSignalSpy published(&album, &AlbumController::published);
        // With no project there is nothing to commit to: listeners hear that the controller
        // changed, but no state is published and the revision stays at 0.
        album.store(QStringLiteral("Edit"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(published.count(), 0);
        QCOMPARE(album.revision(), 0);
    }

    void exportsTheCurrentSpreadUnderTheAlbumsName()
    {
        Rig rig;
        // The name has spaces at both ends and two characters unfit for a file name. The spaces
        // are trimmed and "/" and ":" each become "-", giving "Trip-Day-1"; the third spread,
        // index 2, adds "-spread-03".
        rig.design({spreadOf({}), spreadOf({}), spreadOf({}, "#336699")}, nullptr,
                   [](Album& a) { a.name = QStringLiteral(" Trip/Day:1 "); });
        rig.attach();
        rig.album.setCurrentSpread(2);
        QSignalSpy messages(&rig.album, &AlbumController::notify);
        const QString folder = rig.dir.filePath(QStringLiteral("out"));
        rig.album.exportAlbum(QUrl::fromLocalFile(folder).toString(), QStringLiteral("jpg"), false,
                              true);
        // The call returns while the export is still under way. The total is 1 although the album
        // has three spreads, because only the current one is written.
        QVERIFY(rig.album.exporting());
        QCOMPARE(rig.album.exportTotal(), 1);
        // The notification marks the end: by the time it arrives, exporting() is false again and
        // the file is in the folder.
        QVERIFY(messages.wait(test::kWaitMs));
        QVERIFY(!rig.album.exporting());
        QCOMPARE(messages.last().first().toString(), QStringLiteral("1 spread exported"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Trip-Day-1-spread-03.jpg"});
    }

    void refusedCommitIsReportedAndUndone()
    {
        Rig rig;
        rig.attach();
        rig.design({spreadOf({}), spreadOf({})});
        QSignalSpy notified(&rig.album, &AlbumController::notify);
        rig.album.setCurrentSpread(1);
        // Two spreads with the same id make the album invalid, so the project refuses the commit.
        rig.album.changeSpread()->id = rig.album.album().spreads.first().id;
        rig.album.store(QStringLiteral("Edit"));
        QCOMPARE(notified.count(), 1);
        // The second argument of notify is true for a failure, and the first carries the text,
        // which must not be empty.
        QVERIFY(notified.first().at(1).toBool());
        QVERIFY(!notified.first().at(0).toString().isEmpty());
        // A refused edit does not linger in the working copy, which returns to the album the
        // project still holds.
        QCOMPARE(rig.album.album(), rig.session->album());
    }

    void assetMapDescribesPlacedPhotographs()
    {
        Rig rig;
        const QString turned = rig.add("turned.jpg", QSize(6000, 4000), gradient({60, 40}), 90);
        const QString unread = rig.add("unread.jpg", QSize(), gradient({60, 40}));
        const QString missing = rig.add("missing.jpg", QSize(300, 200));
        rig.attach();
        rig.design({spreadOf({frame(turned), frame(unread), frame(missing), frame("elsewhere")})});

        const AlbumSource& source = rig.album;
        const AlbumAssetMap assets = source.assetsFor(source.album());
        // Four frames give three entries, since "elsewhere" is no photograph of the project.
        QCOMPARE(assets.size(), 3);
        // The map gives the size as seen after turning: 6000 x 4000 stored, turned by 90 degrees,
        // becomes 4000 x 6000.
        QCOMPARE(assets.value(turned).pixelSize, QSize(4000, 6000));
        QCOMPARE(assets.value(turned).rotation, 90);
        QVERIFY(!assets.value(turned).path.isEmpty());
        QCOMPARE(assets.value(unread).pixelSize, QSize(-1, -1));
        QVERIFY(assets.contains(missing));
        // A photograph whose file is missing keeps its entry and file name but has an empty path,
        // which tells it apart from an id the project does not know.
        QVERIFY(assets.value(missing).path.isEmpty());
        QCOMPARE(assets.value(missing).fileName, QStringLiteral("missing.jpg"));
        QVERIFY(!assets.contains(QStringLiteral("elsewhere")));

        QStringList order;
        // Declared after the list its connections write to, so it is destroyed first and ends them
        // before the list goes.
        const QObject listening;
        connect(&rig.album, &AlbumController::published, &listening, [&] { order << "published"; });
        connect(&rig.album, &AlbumController::imagesChanged, &listening,
                [&] { order << "images"; });
        const int revision = rig.album.revision();
        rig.session->setEdits({{turned, QByteArray(R"({"exposure":0.5})")}}, "Exposure");
        // The new state is published before the images are announced, so a listener that reads
        // again on imagesChanged already finds the edit. Both come from a single new revision.
        QCOMPARE(order, QStringList({"published", "images"}));
        QCOMPARE(rig.album.revision(), revision + 1);
    }

    void spreadAddressesCarryIndexAndRevision()
    {
        Rig rig;
        const QString a = rig.add("a.jpg", QSize(600, 400), gradient({60, 40}));
        const QString b = rig.add("b.jpg", QSize(600, 400), gradient({60, 40}));
        rig.attach();
        const AlbumLayer text = albumops::makeText(QRectF(0, 0, 50, 20), QStringLiteral("Hi"));
        rig.design(
            {spreadOf({frame(a), frame("elsewhere"), text, frame(b)}), spreadOf({}), spreadOf({})});
        // Publishing until the revision is 5 gives the addresses below a known ending, however
        // many publications the setup took.
        while (rig.album.revision() < 5)
            rig.album.publish();

        const QVariantList spreads = rig.album.spreads();
        QCOMPARE(spreads.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(spreads.at(i).toMap().value("thumb").toString(),
                     QStringLiteral("image://spread/%1/5").arg(i));
        const QVariantList photos = spreads.first().toMap().value("photos").toList();
        // Of four layers only the two frames with known photographs are listed, in layer order;
        // the text and the frame for "elsewhere" are left out.
        QCOMPARE(photos.size(), 2);
        QCOMPARE(photos.at(0).toMap().value("assetId").toString(), a);
        QCOMPARE(photos.at(1).toMap().value("assetId").toString(), b);
        QVERIFY(photos.at(0).toMap().value("thumb").toString().startsWith("image://thumb/"));
    }

    // The list is kept between reads; every change of what it shows still
    // shows at the next read.
    void timelineShowsEveryChangeOfItsPhotographs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("edit") << "edit";
        QTest::newRow("frame filled through the document") << "design";
        QTest::newRow("frame filled in the working copy") << "working copy";
        QTest::newRow("file written anew") << "file";
    }

    void timelineShowsEveryChangeOfItsPhotographs()
    {
        QFETCH(QString, change);
        Rig rig;
        const QString a = rig.add("a.jpg", QSize(60, 40), gradient({60, 40}));
        const QString b = rig.add("b.jpg", QSize(60, 40), gradient({60, 40}));
        rig.attach();
        // The second frame is empty, so the list starts with one photograph. Two of the changes
        // below fill that frame.
        rig.design({spreadOf({frame(a), frame({})})});
        // Reads the list anew at each call. Keeping a copy here would hide exactly the stale list
        // this test looks for.
        const auto photos = [&rig] {
            return rig.album.spreads().first().toMap().value("photos").toList();
        };
        const auto firstThumb = [&photos] {
            return photos().first().toMap().value("thumb").toString();
        };
        const QString before = firstThumb();
        QCOMPARE(photos().size(), 1);
        if (change == "edit") {
            // An edit has to change the thumbnail's address, because an unchanged address would
            // let the interface go on showing the old picture.
            rig.session->setEdits({{a, QByteArray(R"({"exposure":0.5})")}}, "Exposure");
            QVERIFY(firstThumb() != before);
        } else if (change == "design" || change == "working copy") {
            // The first way commits through the document. The second writes to the working copy
            // and never calls store(), yet the next read must show it as well.
            if (change == "design")
                rig.design({spreadOf({frame(a), frame(b)})});
            else
                rig.album.changeSpread()->layers[1].asset = b;
            QCOMPARE(photos().size(), 2);
            QCOMPARE(photos().at(1).toMap().value("assetId").toString(), b);
        } else {
            // The first asset is a.jpg, the photograph already in the frame.
            const QString path = rig.session->resolvePath(rig.session->assets().first());
            QVERIFY(gradient({60, 40}).mirrored().save(path, "JPEG"));
            // Nothing tells the controller about the new file directly, so the address changes
            // only once the project has noticed it. The macro keeps events running while it tries
            // again.
            QTRY_VERIFY_WITH_TIMEOUT(firstThumb() != before, test::kWaitMs);
        }
    }

    void uniqueLayoutsCountInHalfMillimetres_data()
    {
        QTest::addColumn<QList<double>>("lefts");
        QTest::addColumn<int>("expected");
        // Positions are rounded to half millimetres: 10.2 mm is 20.4 halves and rounds to 20, the
        // same as 10.0, while 10.3 is 20.6 and rounds to 21, a second layout.
        QTest::newRow("10.0 and 10.2") << QList<double>{10.0, 10.2} << 1;
        QTest::newRow("10.0 and 10.3") << QList<double>{10.0, 10.3} << 2;
        // A negative left stands for a spread without frames. Such a blank spread counts as a
        // layout of its own, whereas an album with no spreads has none.
        QTest::newRow("no frames") << QList<double>{-1} << 1;
        QTest::newRow("no spreads") << QList<double>{} << 0;
    }

    void uniqueLayoutsCountInHalfMillimetres()
    {
        QFETCH(QList<double>, lefts);
        QFETCH(int, expected);
        Rig rig;
        rig.attach();
        QList<AlbumSpread> spreads;
        for (double left : lefts)
            spreads << spreadOf(left < 0 ? QList<AlbumLayer>{}
                                         : QList<AlbumLayer>{frame({}, QRectF(left, 10, 80, 60))});
        rig.design(spreads);
        QCOMPARE(rig.album.stats().value("uniqueLayouts").toInt(), expected);
    }

    void photographsCountByShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("shape");
        // A difference of 1 per cent, 3030 to 3000, still counts as square; about 3 per cent, 3100
        // to 3000, does not.
        QTest::newRow("3000 x 3030") << QSize(3000, 3030) << "square";
        QTest::newRow("3000 x 3100") << QSize(3000, 3100) << "vertical";
        QTest::newRow("3100 x 3000") << QSize(3100, 3000) << "horizontal";
    }

    void photographsCountByShape()
    {
        QFETCH(QSize, size);
        QFETCH(QString, shape);
        Rig rig;
        rig.add("p.jpg", size);
        // With no known size this one counts in the total but under none of the shapes, so the
        // shapes may add up to less than "photos".
        rig.add("unread.jpg", QSize());
        rig.attach();
        const QVariantMap stats = rig.album.stats();
        QCOMPARE(stats.value("photos").toInt(), 2);
        for (const char* name : {"square", "vertical", "horizontal"})
            QCOMPARE(stats.value(name).toInt(), shape == QLatin1String(name) ? 1 : 0);
    }

    // The album's count of photographs follows the project's, however they
    // come or go: the interface re-reads it on the property's own signal.
    void theCountOfPhotographsFollowsTheProject_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("photos");
        // Both rows start from two photographs, so an import makes three and a removal leaves one.
        QTest::newRow("import") << QStringLiteral("import") << 3;
        QTest::newRow("removal") << QStringLiteral("removal") << 1;
    }
    void theCountOfPhotographsFollowsTheProject()
    {
        QFETCH(QString, change);
        QFETCH(int, photos);
        Rig rig;
        const QString first = rig.add("a.jpg", QSize(3000, 2000));
        rig.add("b.jpg", QSize(2000, 3000));
        rig.attach();
        rig.design({spreadOf({frame(first)})});
        QCOMPARE(rig.album.stats().value("photos").toInt(), 2);
        // The signal is looked up from the property, because a QML binding listens to the one
        // declared there. Spying on a signal by name could pass while the interface stayed stale.
        const QMetaProperty stats =
            rig.album.metaObject()->property(rig.album.metaObject()->indexOfProperty("stats"));
        QSignalSpy told(&rig.album, stats.notifySignal());
        if (change == QLatin1String("import"))
            rig.add("c.jpg", QSize(2000, 2000));
        else
            rig.session->removeAssets({rig.session->assets().last().id});
        QVERIFY(told.count() > 0);
        QCOMPARE(rig.album.stats().value("photos").toInt(), photos);
        // The removed photograph is the last one, which is not placed, so the number in use stays
        // at 1 in both rows.
        QCOMPARE(rig.album.stats().value("used").toInt(), 1);
    }

    void layerTellsPrintResolution()
    {
        Rig rig;
        const QString photo = rig.add("p.jpg", QSize(2000, 2000), gradient({40, 40}));
        rig.attach();
        const AlbumLayer placed = frame(photo, QRectF(10, 10, 100, 100));
        rig.design({spreadOf({placed})});
        // No layer is selected yet, so there is nothing to describe and the map is empty.
        QVERIFY(rig.album.layer().isEmpty());
        rig.album.setSelection({placed.id});
        const QVariantMap layer = rig.album.layer();
        // 2000 pixels across 100 mm are 2000 * 25.4 / 100 = 508 dpi. The enlargement of 59 equals
        // 300 / 508 in per cent.
        QCOMPARE(layer.value("dpi").toInt(), 508);
        QCOMPARE(layer.value("enlargement").toInt(), 59);
        QCOMPARE(layer.value("fileName").toString(), QStringLiteral("p.jpg"));
        QCOMPARE(layer.value("missing").toBool(), false);
    }

    void specSpeaksTheProjectUnit_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<QString>("summary");
        // Two pages of 210 mm make 420 mm, or 420 * 300 / 25.4 = 4960.6, shown as 4961. The
        // rounding applies to the whole spread: rounding each page first would give 2 * 2480 =
        // 4960. The height, 297 mm, gives 3508.
        QTest::newRow("cm") << "cm" << QSizeF(210, 297) << QSizeF(21, 29.7)
                            << "21 × 29.7 cm per page, 2 pages side by side · 300 dpi · "
                               "4961 × 3508 px";
        // 254 mm is exactly 10 inches, so nothing is rounded here: 20 inches by 10 at 300 dpi.
        QTest::newRow("mm") << "mm" << QSizeF(254, 254) << QSizeF(254, 254)
                            << "254 × 254 mm per page, 2 pages side by side · 300 dpi · "
                               "6000 × 3000 px";
    }

    void specSpeaksTheProjectUnit()
    {
        QFETCH(QString, unit);
        QFETCH(QSizeF, page);
        QFETCH(QSizeF, shown);
        QFETCH(QString, summary);
        Rig rig;
        AlbumSpec format;
        format.unit = unit;
        format.widthMm = page.width();
        format.heightMm = page.height();
        // The session is replaced before attach(), so the controller never refers to the one
        // destroyed by this assignment.
        rig.session = rig.newSession(QStringLiteral("Sized"), format);
        rig.session->ensureAlbum();
        rig.attach();
        const QVariantMap spec = rig.album.spec();
        QCOMPARE(spec.value("width").toDouble(), shown.width());
        QCOMPARE(spec.value("height").toDouble(), shown.height());
        QCOMPARE(spec.value("unit").toString(), unit);
        QCOMPARE(spec.value("summary").toString(), summary);
    }

    void canvasEdgeFollowsTheCrowd_data()
    {
        QTest::addColumn<int>("placed");
        QTest::addColumn<int>("edge");
        // The rows sit on both sides of each limit: up to 12 placed frames load at 2048 pixels, 13
        // to 40 at 1280, and from 41 on at 768.
        QTest::newRow("12") << 12 << 2048;
        QTest::newRow("13") << 13 << 1280;
        QTest::newRow("40") << 40 << 1280;
        QTest::newRow("41") << 41 << 768;
    }

    void canvasEdgeFollowsTheCrowd()
    {
        QFETCH(int, placed);
        QFETCH(int, edge);
        Rig rig;
        // The file must be larger than the highest limit of 2048, or the picture would not be
        // scaled down in the first row. It is wider than high, so its width is the long edge.
        const QString photo = rig.add("big.jpg", QSize(2100, 1400), gradient({2100, 1400}));
        rig.attach();
        QList<AlbumLayer> frames;
        // The same photograph fills every frame, which shows that the limit goes by frames and not
        // by different photographs.
        for (int i = 0; i < placed; ++i)
            frames << frame(photo, QRectF(i, 0, 5, 5));
        rig.design({spreadOf(frames)});
        QCOMPARE(rig.loaded(photo).width(), edge);
    }

    void canvasCacheDropsTheOldestFirst_data()
    {
        QTest::addColumn<int>("placed");
        QTest::addColumn<int>("kept");
        // With few frames 40 pictures are kept. With 50 frames the cache grows to 58, so it can
        // hold more pictures than the spread has frames.
        QTest::newRow("10 placed") << 10 << 40;
        QTest::newRow("50 placed") << 50 << 58;
    }

    void canvasCacheDropsTheOldestFirst()
    {
        QFETCH(int, placed);
        QFETCH(int, kept);
        Rig rig;
        QStringList ids;
        // Counting up to and including kept adds one photograph more than the cache holds, so
        // exactly one has to go.
        for (int i = 0; i <= kept; ++i)
            ids << rig.add(QStringLiteral("p%1.png").arg(i), QSize(8, 6), gradient({8, 6}));
        rig.attach();
        QList<AlbumLayer> frames;
        // This id belongs to no photograph, so the frames raise the number placed without bringing
        // pictures of their own into the cache being counted.
        for (int i = 0; i < placed; ++i)
            frames << frame(QStringLiteral("on-spread"));
        rig.design({spreadOf(frames)});
        // Loading one picture at a time, each awaited, fixes the order of arrival, so the first id
        // is known to be the oldest.
        for (const QString& id : std::as_const(ids))
            QVERIFY(!rig.loaded(id).isNull());

        int cached = 0;
        // Asking for the dropped picture also requests it again. No events run in between, so its
        // return cannot disturb the count or the two checks below.
        for (const QString& id : std::as_const(ids))
            cached += rig.album.cachedImage(id).isNull() ? 0 : 1;
        QCOMPARE(cached, kept);
        QVERIFY(rig.album.cachedImage(ids.first()).isNull());
        QVERIFY(!rig.album.cachedImage(ids.at(1)).isNull());
        // The lookups above have requested the dropped picture again, so that load is finished
        // before the rig is destroyed.
        settleLoads(rig.album);
    }

    void repeatedRequestsShareOneLoad()
    {
        Rig rig;
        const QString photo = rig.add("p.jpg", QSize(60, 40), gradient({60, 40}));
        rig.attach();
        QSignalSpy arrived(&rig.album, &AlbumController::imagesChanged);
        QVERIFY(rig.album.imageFor(photo).isNull());
        // The second request comes while the first load is still pending and must join it instead
        // of starting another.
        QVERIFY(rig.album.imageFor(photo).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, test::kWaitMs);
        // One arrival could be followed by a second, so all remaining work is let through before
        // the count is checked again.
        settleLoads(rig.album);
        QCOMPARE(arrived.count(), 1);
        QVERIFY(!rig.album.imageFor(photo).isNull());
    }

    void turningAPhotographLoadsItAnew()
    {
        Rig rig;
        const QString photo = rig.add("p.jpg", QSize(60, 40), gradient({60, 40}));
        rig.attach();
        QCOMPARE(rig.loaded(photo).size(), QSize(60, 40));
        rig.session->rotate({photo}, 90);
        // Turning makes the cached picture out of date at once: it is not handed out in the
        // meantime, and this request starts the new load. The new picture has its sides swapped,
        // 40 x 60.
        QVERIFY(rig.album.imageFor(photo).isNull());
        QCOMPARE(rig.loaded(photo).size(), QSize(40, 60));
    }

    void failedLoadIsNotKept()
    {
        Rig rig;
        // This is the path add() gives the photograph, and the broken file is written first.
        // Adding it without a picture then leaves that file in place.
        const QString path = rig.dir.path() + QStringLiteral("/photos/p.jpg");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        const QString photo = rig.add("p.jpg", QSize(60, 40));
        rig.attach();
        QSignalSpy arrived(&rig.album, &AlbumController::imagesChanged);
        QVERIFY(rig.album.imageFor(photo).isNull());
        settleLoads(rig.album);
        // A failed load announces nothing, as there is no new picture to show.
        QCOMPARE(arrived.count(), 0);

        // The bytes are PNG under a .jpg name, so the load has to go by content and not by suffix.
        // That it succeeds shows that the earlier failure was not remembered against the
        // photograph.
        QVERIFY(gradient({60, 40}).save(path, "PNG"));
        QCOMPARE(rig.loaded(photo).size(), QSize(60, 40));
    }

    // A placed photograph's file that cannot be read is named as such, and
    // one that can again is no longer, however the file changed: in place,
    // or replaced under its name, which ends the watch on the old file.
    void aChangedFileIsJudgedAgain_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("cut short") << QStringList{"cut"};
        QTest::newRow("emptied") << QStringList{"empty"};
        QTest::newRow("cut, then written whole") << QStringList{"cut", "write whole"};
        QTest::newRow("replaced by a cut file") << QStringList{"replace cut"};
        // Several replacements in a row show that each new file under the name is watched in turn;
        // a watch that stayed with the first file would miss the later steps.
        QTest::newRow("replaced, replaced whole, replaced")
            << QStringList{"replace cut", "replace whole", "replace cut"};
        QTest::newRow("cut, replaced whole, cut") << QStringList{"cut", "replace whole", "cut"};
    }

    void aChangedFileIsJudgedAgain()
    {
        QFETCH(QStringList, steps);
        Rig rig;
        const QString photo = rig.add("p.jpg", QSize(600, 400), gradient({600, 400}));
        QVERIFY(!photo.isEmpty());
        const QString path = rig.session->assets().last().sourcePath;
        rig.attach();
        rig.design({spreadOf({frame(photo)})});
        QCOMPARE(rig.album.unreadablePhotos(), QStringList());
        int replacement = 0;
        for (const QString& step : std::as_const(steps)) {
            const bool whole = step.endsWith(u"whole");
            const auto writeTo = [&](const QString& file) {
                QVERIFY(gradient({600, 400}).save(file, "JPG"));
                // Cutting a whole JPEG to 200 bytes leaves a file that exists but holds no
                // complete picture, and 0 bytes an empty one.
                if (!whole) QVERIFY(QFile(file).resize(step == u"empty" ? 0 : 200));
            };
            if (step.startsWith(u"replace")) {
                const QString other =
                    rig.dir.filePath(QStringLiteral("photos/.next-%1.jpg").arg(++replacement));
                writeTo(other);
                // Renaming over an existing name, as POSIX allows, puts a different file at the
                // path in one step, so no half-written state is ever seen there. The other
                // branches change the same file in place.
                QVERIFY(std::rename(QFile::encodeName(other).constData(),
                                    QFile::encodeName(path).constData()) == 0);
            } else if (whole) {
                writeTo(path);
            } else {
                QVERIFY(QFile(path).resize(step == u"empty" ? 0 : 200));
            }
            // A QVERIFY inside the lambda returns from the lambda only, so a failed write has to
            // end the test here.
            if (QTest::currentTestFailed()) return;
            QTRY_COMPARE_WITH_TIMEOUT(rig.album.unreadable(photo), !whole, test::kWaitMs);
        }
    }

    void otherThreadsOnlyAskTheGuiThreadToLoad()
    {
        Rig rig;
        const QString photo = rig.add("p.jpg", QSize(60, 40), gradient({60, 40}));
        rig.attach();
        QSignalSpy arrived(&rig.album, &AlbumController::imagesChanged);
        QImage fromThread;
        // A miss on another thread returns a null image and leaves the loading to the GUI thread.
        // That thread is blocked in join(), so the load gets under way only when the wait below
        // runs events.
        std::thread worker([&] { fromThread = rig.album.imageFor(photo); });
        worker.join();
        QVERIFY(fromThread.isNull());
        QVERIFY(arrived.wait(test::kWaitMs));

        // The canvas' lookup reads the cache and hands its misses over too.
        rig.session->rotate({photo}, 90);
        QVERIFY(rig.album.cachedImage(photo).isNull());
        QVERIFY(arrived.wait(test::kWaitMs));
        QCOMPARE(rig.album.cachedImage(photo).size(), QSize(40, 60));
    }

    void spreadPicturesNeedASpread_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("project");
        // The album has spreads 0 and 1, so -1 and 2 are the nearest indices outside it.
        QTest::newRow("before the first") << -1 << true;
        QTest::newRow("past the last") << 2 << true;
        QTest::newRow("no project") << 0 << false;
    }

    void spreadPicturesNeedASpread()
    {
        QFETCH(int, index);
        QFETCH(bool, project);
        Rig rig;
        rig.design({spreadOf({}), spreadOf({})});
        if (project) rig.attach();
        QVERIFY(rig.album.renderThumbnail(index, 320).isNull());
        // The contrast to the check above: with the project attached, a valid index does give a
        // picture.
        if (project) QVERIFY(!rig.album.renderThumbnail(1, 320).isNull());
    }

    void spreadPictureWidth_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("facing");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("expected");
        // A width of 10 is raised to the smallest allowed, 40. Two facing pages of 254 mm are
        // twice as wide as high, so the height is 20.
        QTest::newRow("width 10") << QSizeF(254, 254) << true << 10 << QSize(40, 20);
        // The spread is 2 * 200 = 400 mm wide, so 320 pixels are 0.8 per mm and 150 mm become 120.
        QTest::newRow("0.8 px per mm") << QSizeF(200, 150) << true << 320 << QSize(320, 120);
        // The width is capped at 8192. A single page of 100 x 10 mm then gives 819.2, so 819
        // pixels in height.
        QTest::newRow("wild width") << QSizeF(100, 10) << false << 1000000 << QSize(8192, 819);
    }

    void spreadPictureWidth()
    {
        QFETCH(QSizeF, page);
        QFETCH(bool, facing);
        QFETCH(int, width);
        QFETCH(QSize, expected);
        Rig rig;
        rig.design({spreadOf({})}, nullptr, [&](Album& a) {
            a.pageWidthMm = page.width();
            a.pageHeightMm = page.height();
            a.spread = facing;
        });
        rig.attach();
        QCOMPARE(rig.album.renderThumbnail(0, width).size(), expected);
    }

    void providerReadsIndexThenRevision_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<int>("spread");
        QTest::addColumn<int>("width");
        // The part before the slash selects the spread, and the rest does not affect which one is
        // drawn. A requested width of 0 or less falls back to 320.
        QTest::newRow("3/17 at 0 x 200") << "3/17" << QSize(0, 200) << 3 << 320;
        QTest::newRow("3") << "3" << QSize() << 3 << 320;
        QTest::newRow("abc/5") << "abc/5" << QSize() << 0 << 320;
        QTest::newRow("/5") << "/5" << QSize() << 0 << 320;
        QTest::newRow("empty") << "" << QSize() << 0 << 320;
        // The number is too large for an int and cannot be read, so it is treated like "abc":
        // spread 0.
        QTest::newRow("eleven digits") << "12345678901/2" << QSize() << 0 << 320;
        QTest::newRow("640 wide") << "1/2" << QSize(640, 0) << 1 << 640;
        QTest::newRow("-5 wide") << "1/2" << QSize(-5, 0) << 1 << 320;
        // This index can be read but names no spread, so the placeholder is returned, 4 pixels
        // wide, and not spread 0. In these rows -1 means that the placeholder is expected.
        QTest::newRow("-1/4") << "-1/4" << QSize() << -1 << 4;
        QTest::newRow("past the last") << "4/4" << QSize() << -1 << 4;
    }

    void providerReadsIndexThenRevision()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(int, spread);
        QFETCH(int, width);
        // Each spread has a colour of its own and no layers, so the centre pixel tells which one
        // was drawn.
        const QStringList colours{"#c02020", "#20c020", "#2020c0", "#c0c020"};
        Rig rig;
        rig.attach();
        QList<AlbumSpread> spreads;
        for (const QString& colour : colours)
            spreads << spreadOf({}, colour);
        rig.design(spreads);

        SpreadThumbnailProvider provider(&rig.album);
        // The flag makes the QML engine call the provider away from the GUI thread, so a slow
        // rendering does not hold up the interface.
        QVERIFY(provider.flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading);
        QSize reported;
        const QImage image = provider.requestImage(id, &reported, requested);
        QCOMPARE(reported, image.size());
        QCOMPARE(image.width(), width);
        if (spread < 0) {
            // Even without a spread the image is not null but small and fully transparent, so the
            // Image element gets something valid to show.
            QCOMPARE(image.size(), QSize(4, 3));
            QVERIFY(image.hasAlphaChannel());
            QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        } else {
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).name(),
                     colours.at(spread));
        }
    }

    void qmlImageShowsTheSpread()
    {
        Rig rig;
        const QString photo = rig.add("p.jpg", QSize(600, 400), gradient({600, 400}));
        rig.attach();
        rig.design({spreadOf({frame(photo, QRectF(300, 20, 150, 100))}, "#c02020")});

        QQmlPropertyMap app;
        app.insert(QStringLiteral("album"), QVariant::fromValue<QObject*>(&rig.album));
        // Declared after the rig and the property map, so the view and its engine are destroyed
        // before the objects their bindings refer to.
        QQuickView view;
        endImageLoadingBeforeEngineGoes(view.engine());
        // The engine takes ownership of the provider, so it is not deleted here.
        view.engine()->addImageProvider(QStringLiteral("spread"),
                                        new SpreadThumbnailProvider(&rig.album));
        // Set before the source is loaded, because the binding in the QML text looks up "app" as
        // soon as the component is created.
        view.rootContext()->setContextProperty(QStringLiteral("app"), &app);
        const QString qml = rig.dir.path() + QStringLiteral("/SpreadImage.qml");
        QVERIFY(writeText(qml, "import QtQuick\n"
                               "Image { width: 320; height: 160; sourceSize.width: 320\n"
                               "        source: app.album.spreads[0].thumb }\n"));
        view.setSource(QUrl::fromLocalFile(qml));
        QVERIFY(view.rootObject());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, test::kWaitMs));
        // Status 1 is Image.Ready. The picture is loaded asynchronously, so this has to wait for
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(view.rootObject()->property("status").toInt(), 1, test::kWaitMs);

        const QImage shown = view.grabWindow();
        // At 320 pixels for 508 mm this point lies about 63 mm in and 127 mm down, outside the
        // frame, and shows the background.
        QCOMPARE(shown.pixelColor(40, 80).name(), QStringLiteral("#c02020"));
        // The frame's left edge at 300 mm falls at pixel 188, and 20 more lands inside it, since
        // it reaches to about 283. Row 40 lies between its top at about 12 and its bottom at about
        // 75.
        QVERIFY(shown.pixelColor(300 * 320 / 508 + 20, 40).name() != QStringLiteral("#c02020"));
    }

    // Plain threads paint while the GUI thread commits, undoes, publishes and
    // switches projects; each picture must be that of one published state.
    void threadsSeeOnlyPublishedStates()
    {
        Rig rig;
        auto other = rig.newSession(QStringLiteral("Other"));
        const QImage picture = gradient({90, 60});
        const QString mine = rig.add("p.jpg", QSize(90, 60), picture);
        const QString theirs = rig.add("p.jpg", QSize(90, 60), picture, 0, other.get());
        const AlbumLayer shape = albumops::makeShape(QRectF(40, 40, 60, 60), "ellipse");
        rig.design({spreadOf({frame(mine)}), spreadOf({shape, frame(mine, {200, 50, 90, 90})})});
        rig.design({spreadOf({frame(theirs)}, "#303030"), spreadOf({shape})}, other.get());

        constexpr int kWidth = 64;
        SpreadThumbnailProvider provider(&rig.album);
        std::array<QSet<QByteArray>, 2> expected;
        // Adds the pictures of both spreads in the current state to the sets of allowed results.
        // Nothing is added while no project is attached.
        const auto record = [&] {
            for (int i = 0; i < 2; ++i)
                if (const QImage shown = rig.album.renderThumbnail(i, kWidth); !shown.isNull())
                    expected[i].insert(pictureBytes(shown));
        };
        rig.attach();
        record(); // stores the photograph's thumbnail, which every later read decodes
        // The first rendering may have used the photograph before its stored thumbnail existed, so
        // its bytes could differ from all later ones. The sets start again without it.
        expected[0].clear();
        expected[1].clear();
        const QObject listening;
        // Sender and receiver live on the GUI thread, so the slot runs inside the emission. Each
        // published state is recorded before the next change can replace it.
        connect(&rig.album, &AlbumController::published, &listening, record);
        // The current state was published before the connection existed, so it has to be recorded
        // by hand.
        record();
        QSize placeholder;
        // There is no spread 9, so this is the placeholder, which the provider may also return
        // while no project is attached.
        const QByteArray none = pictureBytes(provider.requestImage("9/0", &placeholder, {}));

        std::atomic<bool> stop = false;
        std::atomic<int> painted = 0;
        // Each thread appends to its own list only, and the lists are read after all threads have
        // been joined, so they need no lock.
        std::array<QList<QPair<int, QByteArray>>, 3> seen;
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; !stop; ++k) {
                    // Each thread alternates between the two spreads. Threads 0 and 1 start on
                    // different ones and go through the provider; thread 2 asks the controller
                    // directly.
                    const int index = (k + t) % 2;
                    QSize size;
                    const QImage image =
                        t < 2 ? provider.requestImage(QStringLiteral("%1/%2").arg(index).arg(k),
                                                      &size, QSize(kWidth, 0))
                              : rig.album.renderThumbnail(index, kWidth);
                    // The controller returns null while no project is attached, which is no state
                    // to compare. The turn still counts below.
                    if (!image.isNull()) seen[t].append({index, pictureBytes(image)});
                    ++painted;
                }
            });

        ProjectSession* projects[] = {rig.session.get(), other.get()};
        int shownProject = 0;
        // Goes on until the painters have had their turns, however slowly they get them.
        const QDeadlineTimer limit(120000);
        // Runs at least 400 steps, then goes on until 90 pictures have been asked for or the two
        // minutes are over. Without the time limit, stuck painters would keep the test from
        // ending.
        for (int k = 0; k < 400 || (painted < 90 && !limit.hasExpired()); ++k) {
            if (k % 37 == 0) {
                // Detaching before the switch gives the painters a moment without any project. The
                // first step, k = 0, already switches to the other one.
                rig.album.setContext(nullptr, nullptr, rig.thumbnails);
                rig.attach(projects[shownProject = 1 - shownProject]);
            } else if (k % 7 == 0) {
                projects[shownProject]->undoStack().undo();
            } else if (k % 11 == 0) {
                rig.album.publish();
            } else if (rig.album.spread()) {
                rig.album.setCurrentSpread(k % 2);
                // The hue moves on with k, so successive commits differ in colour, and a picture
                // mixing two states would match no recorded one.
                rig.album.changeSpread()->background = QColor::fromHsv(k * 37 % 360, 160, 200).name();
                // Moves the top layer by 0 to 4 mm as well, so one commit changes the background
                // and the layers together.
                if (!rig.album.spread()->layers.isEmpty())
                    rig.album.changeSpread()->layers.last().rect.translate(k % 5, 0);
                rig.album.store(QStringLiteral("Edit"));
            }
            QCoreApplication::processEvents();
        }
        // Has to be set before the joins, since the painters loop until they see it.
        stop = true;
        for (std::thread& thread : threads)
            thread.join();

        QVERIFY(painted >= 90);
        // The comparison waits until all threads have ended, when neither the lists nor the
        // expected sets change any more. Threads 0 and 1 may also have received the placeholder,
        // but thread 2 may not.
        for (int t = 0; t < 3; ++t)
            for (const auto& [index, bytes] : std::as_const(seen[t]))
                QVERIFY2(expected[index].contains(bytes) || (t < 2 && bytes == none),
                         qPrintable(QStringLiteral("thread %1, spread %2").arg(t).arg(index)));
    }

  private:
    // Succeeds only if every byte was written. The file is closed when it goes out of scope, so
    // the QML engine can read it right after the call.
    static bool writeText(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
BREVO_TEST_MAIN(TestAlbumController)
#include "tst_albumcontroller.moc"
