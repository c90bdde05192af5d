/*
 * Tests the social controller on a real temporary project: making and opening carousels and
 * collages, resizing, placing photographs, applying layouts and designs, and exporting pictures. A
 * typical test puts known layers on the canvas with design(), runs one controller command, then
 * reads the result from the session's album, the undo stack and the last notice. The export tests
 * stop the worker at a known point with hooks and semaphores, so that they can look at a run
 * halfway. Those hooks are set outside the rig and must be cleared before the next test exports.
 */
#include "albumcontroller.h"
#include "albumops.h"
#include "builtintemplates.h"
#include "detail/canvaspresets.h"
#include "detail/carouseldesign.h"
#include "layerlooks.h"
#include "photolistmodel.h"
#include "projectrig.h"
#include "projectsession.h"
#include "skips.h"
#include "slidegeometry.h"
#include "slidelayouts.h"
#include "socialcontroller.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

using namespace brevo;

namespace
{

// A project in a temporary folder with the library's photo list, the album
// controller and the social controller wired as the application wires them.
struct Rig : test::ProjectRig {
    AlbumController albums;
    // Held by pointer so that the destructor, and the test that destroys the controller during an
    // export, can end it while the rest of the rig is still alive.
    std::unique_ptr<SocialController> social = std::make_unique<SocialController>();
    // Listens from construction on, so notices sent while a test sets things up are recorded too;
    // tests that count notices clear the list first or know what came before.
    QSignalSpy notices{social.get(), &SocialController::notify};

    Rig()
    {
        albums.setContext(session.get(), &photos, thumbnails);
        social->setContext(session.get(), &photos, &albums);
        // Leaves an ordinary album as the active document. Tests rely on this: until one creates a
        // carousel or collage, commands meant for those must refuse or find nothing.
        session->ensureAlbum();
    }
    ~Rig()
    {
        // The social controller goes first because it was given pointers to the session, the photo
        // list and the album controller. The other two are then detached before the session itself
        // is destroyed with the rest of the rig.
        social.reset();
        albums.setContext(nullptr, nullptr, thumbnails);
        photos.setSession(nullptr);
    }

    QStringList add(int count, QSize size = QSize(3000, 2000)) { return addPhotos(count, size); }
    void select(const QStringList& ids)
    {
        // Photographs are picked in the order of the library list, whatever the order of the ids.
        // An id the list does not hold is passed over without a failure.
        photos.clearSelection();
        for (int row = 0; row < photos.count(); ++row)
            if (ids.contains(photos.assetAt(row).id)) photos.select(row, true, false);
    }
    QString lastNotice() const
    {
        // An empty string stands for no notice so far, so a test can compare with an empty message
        // to check that a command stayed silent.
        return notices.isEmpty() ? QString() : notices.constLast().at(0).toString();
    }
    // The slides of a carousel lie side by side on one canvas, the first spread, so this list
    // covers the whole document. It refers to the session's own album: read it again after a
    // command that changes the document.
    const QList<AlbumLayer>& layers() const { return session->album().spreads.constFirst().layers; }
    // The active carousel with these frames on its canvas, committed as one step.
    void design(const QList<AlbumLayer>& frames)
    {
        // Works on a copy, so the session's album changes only through the commit, which becomes a
        // step named "Design". A failed check in here marks the test as failed but returns only
        // from this helper, and the caller goes on.
        Album document = session->album();
        document.spreads.first().layers = frames;
        albums.beginChange();
        QVERIFY(albums.change(document, QStringLiteral("Design")).ok);
    }
    QRectF slide(int index) const { return social::slideRect(session->album(), index); }
};

AlbumLayer frame(const QRectF& rect, const QString& asset = {})
{
    // Without an asset the result is an empty frame, which the controller treats differently from
    // a photograph: exports warn about it and layouts may take it off.
    AlbumLayer layer = albumops::makeFrame(rect);
    layer.asset = asset;
    return layer;
}

const AlbumTemplate* builtinTemplate(const QString& id)
{
    // The pointer leads into the list that builtin() hands out and is valid only as long as that
    // list. An unknown id gives null.
    for (const AlbumTemplate& t : templates::builtin())
        if (t.id == id) return &t;
    return nullptr;
}

QStringList idsOf(const QVariantList& list)
{
    // Keeps the order of the entries, which the tests of stepping through layouts depend on.
    QStringList ids;
    for (const QVariant& entry : list)
        ids << entry.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

// Holds each picture before it is written until the test lets it go.
struct ExportGate {
    // Counts the pictures that have reached the hook; the test acquires it to know that the worker
    // is now waiting. Declare the gate before the rig: the rig's destructor waits for a running
    // export, and the worker still uses these semaphores until then.
    QSemaphore entered;
    // Each permit lets one picture through. Permits add up, so releasing three in advance lets
    // three pictures pass without stopping.
    QSemaphore go;
    ExportGate()
    {
        socialexport::setBeforeCommit([this](const QString&) {
            entered.release();
            go.acquire();
        });
    }
    // The hook captures this object, so it must not outlive it; an empty function also lets the
    // exports of later tests run without a stop.
    ~ExportGate() { socialexport::setBeforeCommit({}); }
};

QStringList pictures(const QString& folder)
{
    // Sorted by name, so the result can be compared with a fixed list whatever order the files
    // were written in. A folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TstSocialController : public QObject
{
    Q_OBJECT

  private slots:
    // Every command of the carousel designer builds on the designer's working
    // copy: an edit made there and not stored yet is stored first, as a step
    // of its own, and kept, whether the command changes the document or
    // another one takes its place.
    void aCommandKeepsWhatTheDesignerHolds_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("step");
        QTest::newRow("add slide") << "add" << "Add Slide";
        QTest::newRow("move later") << "later" << "Move Slide";
        QTest::newRow("delete another slide") << "delete" << "Delete Slide";
        QTest::newRow("number of slides") << "slides" << "Number of Slides";
        QTest::newRow("canvas size") << "size" << "Canvas Size";
        QTest::newRow("rename") << "rename" << "Rename";
        // Opening a document makes no step of its own here, so the stored typing is itself the
        // newest step. The other rows expect their command's step on top of it.
        QTest::newRow("open another") << "open" << "Edit Text";
        QTest::newRow("new carousel") << "new" << "New Carousel";
    }

    void aCommandKeepsWhatTheDesignerHolds()
    {
        QFETCH(QString, command);
        QFETCH(QString, step);
        Rig rig;
        // Created first so that the three-slide carousel, created second, is the active document
        // the commands work on. This one is the target of the "open" row.
        const QString other = rig.social->create(QStringLiteral("carousel"), {}, {}, 1);
        const QString id = rig.social->create(QStringLiteral("carousel"), {}, {}, 3);
        QVERIFY(!other.isEmpty() && !id.isEmpty());
        const AlbumLayer text = albumops::makeText(QRectF(5, 5, 30, 10), QStringLiteral("Hi"));
        // "Hi" is committed to the session, while "Typed" below stays in the designer's working
        // copy. If a command started from the stored album instead, the text would still read "Hi"
        // at the end.
        rig.design({text});
        rig.albums.select(text.id, false);
        rig.albums.setLayerValue(QStringLiteral("text"), QStringLiteral("Typed"));

        bool done = true;
        if (command == u"add") done = rig.social->insertSlide(0);
        if (command == u"later") done = rig.social->moveSlide(0, 1);
        // Deletes the last of the three slides. The text lies on the first slide, so the deletion
        // itself cannot take it away.
        if (command == u"delete") done = rig.social->deleteSlide(2);
        if (command == u"slides") done = rig.social->setSlides(4);
        if (command == u"size") done = rig.social->setSize(1200, 1500);
        if (command == u"rename") done = rig.social->rename(QStringLiteral("Coast"));
        if (command == u"open") done = rig.social->open(other);
        if (command == u"new")
            done = !rig.social->create(QStringLiteral("carousel"), {}, {}, 1).isEmpty();
        QVERIFY(done);
        QString stored;
        // Looks through the documents of the project rather than the active album, because "open"
        // and "new" have made another document active by now.
        for (const Album& document : rig.session->allDocuments())
            if (document.id == id)
                for (const AlbumLayer& layer : document.spreads.first().layers)
                    if (layer.id == text.id) stored = layer.text;
        QCOMPARE(stored, QStringLiteral("Typed"));
        const UndoStack& undo = rig.session->undoStack();
        QCOMPARE(undo.undoLabel(), step);
        // Steps count from 0, so the newest is applied() - 1 and the one before it applied() - 2.
        // This proves that the typing was stored as a separate step before the command's own.
        if (step != u"Edit Text")
            QCOMPARE(undo.label(undo.applied() - 2), QStringLiteral("Edit Text"));
    }

    // Qt Test calls this slot once before the first test function, wherever it stands in the
    // class.
    void initTestCase() { qputenv("LANG", "C.UTF-8"); }

    void create_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("summary"); // empty: refused
        QTest::addColumn<QString>("message");

        // The name loses its outer spaces, the unknown preset falls back to 1080 × 1350, and 99
        // slides are cut to the limit of 20.
        QTest::newRow("carousel, trimmed, portrait fallback, 20 slides")
            << "carousel"
            << "  Summer "
            << "bogus" << 99 << "Summer|carousel|20|1080|1350"
            << "";
        QTest::newRow("a carousel looks only in its own presets")
            << "carousel"
            << "Trip"
            << "postcard" << 2 << "Trip|carousel|2|1080|1350"
            << "";
        // The test makes collages A and B beforehand, so a third one without a name is numbered 3.
        // A collage has one slide even when 0 is asked for.
        QTest::newRow("collage, numbered name, square")
            << "collage"
            << ""
            << "" << 0 << "Collage 3|collage|1|1080|1080"
            << "";
        QTest::newRow("album") << "album"
                               << "Summer"
                               << "" << 1 << ""
                               << "Unknown kind of document.";
    }
    void create()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, preset);
        QFETCH(int, slides);
        QFETCH(QString, summary);
        QFETCH(QString, message);
        Rig rig;
        rig.social->create(QStringLiteral("collage"), QStringLiteral("A"), {}, 1);
        rig.social->create(QStringLiteral("collage"), QStringLiteral("B"), {}, 1);
        const QString id = rig.social->create(kind, name, preset, slides);
        // Checked for both outcomes: a refusal must give its reason, and a success must send no
        // notice, for which the row holds an empty message.
        QCOMPARE(rig.lastNotice(), message);
        QCOMPARE(id.isEmpty(), summary.isEmpty());
        if (id.isEmpty()) return;
        const QVariantMap current = rig.social->current();
        QCOMPARE(current.value("id").toString(), id);
        // Joined into one string so that a failing row shows name, kind, slide count and size
        // together.
        QCOMPARE(
            QStringList({current.value("name").toString(), current.value("kind").toString(),
                         current.value("slides").toString(), current.value("widthPx").toString(),
                         current.value("heightPx").toString()})
                .join(u'|'),
            summary);
    }

    void openingACollageMakesItACarouselInOneStep()
    {
        Rig rig;
        const QString collage = rig.social->create(QStringLiteral("collage"), {}, {}, 1);
        // Makes another document active, so that opening the collage is a real change of document
        // and not a call on the one already open.
        rig.social->create(QStringLiteral("carousel"), {}, {}, 3);
        const int before = rig.steps();
        QVERIFY(rig.social->open(collage));
        QCOMPARE(rig.social->kind(), QStringLiteral("carousel"));
        QCOMPARE(rig.steps(), before + 1);
        // Opening changes the kind of the document, and that conversion can be undone, so it must
        // appear in the history as one step with its own name.
        QCOMPARE(rig.session->undoStack().undoLabel(), QStringLiteral("Collage to Carousel"));
        QVERIFY(!rig.social->open(QStringLiteral("no such document")));
    }

    void duplicateGivesNewIdsThroughout()
    {
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("Trip"), {}, 2);
        rig.design({frame(rig.slide(0)), frame(rig.slide(1))});
        // Taken by value before duplicating, because the copy becomes the session's active album
        // afterwards.
        const Album original = rig.session->album();
        const QString id = rig.social->duplicate();
        const Album copy = rig.session->album();
        QCOMPARE(copy.id, id);
        QCOMPARE(copy.name, QStringLiteral("Trip copy"));
        QVERIFY(copy.id != original.id);
        // Ids must be new at each level, document, spread and layer; otherwise a lookup by id
        // could reach the original through its copy. The geometry must stay the same.
        QVERIFY(copy.spreads.first().id != original.spreads.first().id);
        for (int i = 0; i < 2; ++i)
            QVERIFY(copy.spreads.first().layers.at(i).id !=
                    original.spreads.first().layers.at(i).id);
        QCOMPARE(copy.spreads.first().layers.at(1).rect,
                 original.spreads.first().layers.at(1).rect);
    }

    void removeActivatesTheAlbumAndUndoRestores()
    {
        Rig rig;
        const QString id =
            rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        QVERIFY(rig.social->remove());
        QCOMPARE(rig.session->album().kind, QStringLiteral("album"));
        QVERIFY(rig.social->current().isEmpty());
        // The album is active now, and it is not a document this controller may remove, so a
        // second call must refuse instead of deleting it.
        QVERIFY(!rig.social->remove());
        rig.session->undoStack().undo();
        // Undo has to bring the carousel back under its old id, not as a new document.
        QVERIFY(idsOf(rig.social->carousels()).contains(id));
    }

    void setSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("accepted");
        // The limits of 64 and 8000 are themselves allowed. The refused rows lie one pixel
        // outside, one by width and one by height, so that both sides are tested.
        QTest::newRow("smallest") << 64 << 64 << true;
        QTest::newRow("largest") << 8000 << 8000 << true;
        QTest::newRow("too narrow") << 63 << 100 << false;
        QTest::newRow("too tall") << 1080 << 8001 << false;
    }
    void setSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, accepted);
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        const Album before = rig.session->album();
        QCOMPARE(rig.social->setSize(width, height), accepted);
        QCOMPARE(rig.lastNotice(),
                 accepted ? QString()
                          : QStringLiteral("A size must be between 64 and 8000 pixels."));
        if (!accepted)
            QCOMPARE(rig.session->album(), before);
        else
            QCOMPARE(rig.social->current().value("widthPx").toInt(), width);
    }

    void slideSizesComeBackOrAreRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("refused");
        QTest::newRow("half and back") << QSize(540, 675) << QString() << false;
        QTest::newRow("largest and back") << QSize(8000, 8000) << QString() << false;
        QTest::newRow("square preset and back") << QSize() << "square" << false;
        QTest::newRow("story preset and back") << QSize() << "story" << false;
        // The caption is 6 mm high at 1350 px. At 80 px it would shrink to 6 × 80 / 1350, about
        // 0.36 mm, which is under the 1 mm limit, so the size is refused.
        QTest::newRow("smallest, a caption under 1 mm") << QSize(64, 80) << QString() << true;
    }
    void slideSizesComeBackOrAreRefused()
    {
        QFETCH(QSize, size);
        QFETCH(QString, preset);
        QFETCH(bool, refused);
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        // Starts from the size the test returns to at the end, so each layer has an exact earlier
        // value to be compared with.
        QVERIFY(rig.social->setSize(1080, 1350));
        AlbumLayer framed = frame(QRectF(5, 5, 90, 60));
        // Border, corner radius and font size are lengths too. They are set here to prove that
        // they scale along with the rectangles in both directions.
        framed.borderWidth = 2;
        framed.cornerRadius = 4;
        AlbumLayer caption = albumops::makeText(QRectF(10, 100, 80, 6), QStringLiteral("Caption"));
        caption.fontSize = 18;
        rig.design({framed, caption});
        const Album before = rig.session->album();
        const bool changed = preset.isEmpty() ? rig.social->setSize(size.width(), size.height())
                                              : rig.social->setPreset(preset);
        QCOMPARE(changed, !refused);
        if (refused) {
            QCOMPARE(
                rig.lastNotice(),
                QStringLiteral("At this size a layer would be smaller than 1 mm and could not "
                               "be brought back. Choose a larger size, or enlarge the smallest "
                               "layers first."));
            QCOMPARE(rig.session->album(), before);
            return;
        }
        // The way back always goes through the preset, also when the way there was a free size:
        // both must scale the layers alike.
        QVERIFY(rig.social->setPreset(QStringLiteral("portrait")));
        const QList<AlbumLayer>& back = rig.layers();
        QCOMPARE(back.size(), before.spreads.first().layers.size());
        // Scaling there and back leaves rounding errors. The tolerance is relative for large
        // values and still allows 1e-6 near zero: for a width of 90 it is 0.000091.
        const auto near = [](double a, double b) {
            return std::abs(a - b) <= 1e-6 * (1 + std::abs(b));
        };
        for (int i = 0; i < back.size(); ++i) {
            const AlbumLayer& was = before.spreads.first().layers.at(i);
            const AlbumLayer& is = back.at(i);
            QVERIFY(near(is.rect.left(), was.rect.left()) && near(is.rect.top(), was.rect.top()));
            QVERIFY(near(is.rect.width(), was.rect.width()) &&
                    near(is.rect.height(), was.rect.height()));
            QVERIFY(near(is.fontSize, was.fontSize));
            QVERIFY(near(is.borderWidth, was.borderWidth) &&
                    near(is.cornerRadius, was.cornerRadius));
        }
    }

    void fewerSlidesDropTheLayersBeyond()
    {
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 5);
        const double w = rig.slide(0).width();
        // With five slides of width w, the first frame starts at 3.5 w, beyond the new end at 3 w,
        // and goes. The second starts at 2.5 w and reaches 3.5 w: it crosses the end but begins on
        // a slide that stays, so it is kept at its place.
        rig.design({frame(QRectF(3.5 * w, 0, 10, 10)), frame(QRectF(2.5 * w, 0, w, 10))});
        QVERIFY(rig.social->setSlides(3));
        QCOMPARE(rig.layers().size(), 1);
        QCOMPARE(rig.layers().first().rect.x(), 2.5 * w);
        QCOMPARE(
            rig.lastNotice(),
            QStringLiteral("1 layer beyond the new last slide was removed. Undo brings it back."));
    }

    void insertingBeforeTheFirstSlideShowsIt()
    {
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        QSignalSpy requested(rig.social.get(), &SocialController::slideRequested);
        // Inserting after slide -1 means before the first one. The signal carries the slide to
        // show and a number of slides, here the new slide 0 and 1.
        QVERIFY(rig.social->insertSlide(-1));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first(), QVariantList({0, 1}));
        QCOMPARE(rig.session->album().slides, 3);
    }

    void placingFillsOnlyFreeSlides()
    {
        Rig rig;
        const QStringList ids = rig.add(7);
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 5);
        // Slide 1 is taken from the start by the seventh photograph, which is left out of the
        // selection, so it can be told apart from the ones being placed.
        rig.design({frame(rig.slide(1), ids.at(6))});
        rig.select(ids.mid(0, 6));
        QCOMPARE(rig.social->placeOnSlides(24), 4);
        QCOMPARE(rig.lastNotice(), QStringLiteral("4 of 6 photographs placed; the other 2 did not "
                                                  "fit. Add slides (up to 20)."));
        QStringList perSlide;
        // Four of the five slides are free. Photographs 0 to 3 go to slides 0, 2, 3 and 4 in
        // library order, slide 1 keeps its own, and photographs 4 and 5 remain for the notice.
        for (int s = 0; s < 5; ++s)
            perSlide << social::photosOnSlides(rig.session->album(), s, 1).join(u',');
        QCOMPARE(perSlide, QStringList({ids.at(0), ids.at(6), ids.at(1), ids.at(2), ids.at(3)}));
    }

    // What did not fit is counted in the slides the user asked for, one or more.
    void autoBuildSaysWhatDidNotFit_data()
    {
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("message");
        QTest::newRow("one slide")
            << 1 << "1 of 3 photographs were placed; the other 2 did not fit in 1 slide.";
        QTest::newRow("two slides")
            << 2 << "2 of 3 photographs were placed; the other 1 did not fit in 2 slides.";
    }
    void autoBuildSaysWhatDidNotFit()
    {
        QFETCH(int, slides);
        QFETCH(QString, message);
        Rig rig;
        rig.add(3);
        // The call returns the number of photographs placed, not of slides; at one photograph a
        // slide the two are equal.
        QCOMPARE(rig.social->autoBuild(QStringLiteral("portrait"), slides, 1), slides);
        QCOMPARE(rig.lastNotice(), message);
    }

    void autoBuild_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("perSlide");
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("message");
        // Expected when the controller picks both numbers itself. 11 photographs at 2 a slide need
        // 6 slides, 41 at 3 need 14, and 61 at 4 need 16. 100 at 4 would need 25, but 20 is the
        // limit, so 80 find a place.
        QTest::newRow("7") << 7 << 1 << 7 << "";
        QTest::newRow("11") << 11 << 2 << 6 << "";
        QTest::newRow("41") << 41 << 3 << 14 << "";
        QTest::newRow("61") << 61 << 4 << 16 << "";
        QTest::newRow("100")
            << 100 << 4 << 20
            << "80 of 100 photographs were placed; the other 20 did not fit in 20 slides.";
    }
    void autoBuild()
    {
        QFETCH(int, photos);
        QFETCH(int, perSlide);
        QFETCH(int, slides);
        QFETCH(QString, message);
        Rig rig;
        const QStringList ids = rig.add(photos);
        // The last slide may be partly empty, so the product is an upper bound: 41 photographs on
        // 14 slides of 3 give 41, not 42. For 100 photographs, 4 × 20 gives 80.
        const int placed = std::min(photos, perSlide * slides);
        QCOMPARE(rig.social->autoBuild(QStringLiteral("portrait"), 0, 0), placed);
        QCOMPARE(rig.lastNotice(), message);
        const Album built = rig.session->album();
        QCOMPARE(built.kind, QStringLiteral("carousel"));
        QCOMPARE(built.slides, slides);
        QCOMPARE(rig.session->undoStack().undoLabel(), QStringLiteral("Auto Build Carousel"));
        QStringList onSlides;
        int most = 0;
        for (int s = 0; s < slides; ++s) {
            // Gathers the photographs slide by slide and remembers the fullest slide, which must
            // hold exactly the expected number.
            const QStringList here = social::photosOnSlides(built, s, 1);
            most = std::max(most, int(here.size()));
            onSlides += here;
        }
        QCOMPARE(most, perSlide);
        // Sorted on both sides because the order on the slides is not the point here: the first
        // photographs of the library must each appear once, with none lost or doubled.
        std::sort(onSlides.begin(), onSlides.end());
        QStringList expected = ids.mid(0, placed);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(onSlides, expected);
    }

    void neighbouringSlidesGetDifferentLayouts()
    {
        Rig rig;
        rig.add(10);
        QCOMPARE(rig.social->autoBuild(QStringLiteral("square"), 0, 0), 10);
        const QString id = rig.session->album().id;
        // The memory is keyed by document id and slide number. Ten slides make nine neighbouring
        // pairs, so the last comparison is between slides 8 and 9.
        for (int s = 0; s + 1 < 10; ++s) {
            const QString here =
                rig.social->slideLayoutMemory().value(id + ':' + QString::number(s));
            QVERIFY(!here.isEmpty());
            QVERIFY2(here !=
                         rig.social->slideLayoutMemory().value(id + ':' + QString::number(s + 1)),
                     qPrintable(here));
        }
    }

    void aTallPanoramaIsAddedWithAWarning()
    {
        Rig rig;
        // The photograph is 2:3 and three square slides together are 3:1. Filling them shows (2/3)
        // / 3, about 22% of the photograph, which is where the 78% in the notice comes from.
        const QStringList ids = rig.add(1, QSize(2000, 3000));
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"),
                           QStringLiteral("square"), 3);
        rig.select(ids);
        QSignalSpy requested(rig.social.get(), &SocialController::slideRequested);
        QVERIFY(rig.social->addPanorama(0, 3));
        QCOMPARE(rig.layers().size(), 1);
        QCOMPARE(rig.layers().first().asset, ids.first());
        QCOMPARE(requested.first(), QVariantList({0, 3}));
        QCOMPARE(
            rig.lastNotice(),
            QStringLiteral("The photograph is too tall shaped for 3 slides: about 78% of it "
                           "is cropped. Slide it in its frame, or choose a wider photograph."));
        // Starting at slide 1, three slides would need a fourth that the carousel does not have.
        // The call refuses; it does not shorten the panorama.
        QVERIFY(!rig.social->addPanorama(1, 3));
        QCOMPARE(rig.lastNotice(), QStringLiteral("The panorama must lie on slides 1 to 3."));
    }

    void twoSlideLayoutsAreSpreadTemplates()
    {
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 5);
        // Slides are counted from 0, so 3 and 4 are the last two of five. Their joint shape is 2 ×
        // 1080 by 1350, an aspect of 1.6.
        const QVariantList layouts = rig.social->slideLayouts(3, 2, 0);
        QVERIFY(!layouts.isEmpty());
        for (const QVariant& entry : layouts) {
            const QVariantMap map = entry.toMap();
            QCOMPARE(map.value("aspect").toDouble(), 1.6);
            const AlbumTemplate* layout = builtinTemplate(map.value("id").toString());
            QVERIFY(layout && layout->spread);
        }
        // Two slides from the last one would run past the end, so no layout is offered.
        QVERIFY(rig.social->slideLayouts(4, 2, 0).isEmpty());
    }

    void aSmallerLayoutTakesPhotographsOffTheSlide()
    {
        Rig rig;
        const QStringList ids = rig.add(4);
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        QList<AlbumLayer> frames;
        // The four frames share one rectangle. That is enough here, as the test counts photographs
        // and does not look at their places.
        for (const QString& id : ids)
            frames << frame(rig.slide(0).adjusted(10, 10, -10, -10), id);
        rig.design(frames);
        // Asks for layouts for two photographs although the slide holds four, so that applying one
        // has to take two off.
        const QVariantList two = rig.social->slideLayouts(0, 1, 2);
        QVERIFY(!two.isEmpty());
        QVERIFY(rig.social->applySlideLayout(0, 1, idsOf(two).first()));
        QCOMPARE(rig.lastNotice(),
                 QStringLiteral("2 photographs had no frame in this layout and "
                                "were taken off the slide. Undo brings them back."));
        QCOMPARE(rig.social->slidePhotos(0, 1), 2);
        // A single undo must restore the photographs taken off together with the old layout.
        rig.session->undoStack().undo();
        QCOMPARE(rig.social->slidePhotos(0, 1), 4);
        QVERIFY(!rig.social->applySlideLayout(0, 1, QStringLiteral("no such layout")));
        QCOMPARE(rig.lastNotice(), QStringLiteral("That layout is not available."));
    }

    // Every kind of slide layout keeps each frame's own look and the slide's
    // texts and shapes where they lay in the stack, and says what it takes off.
    void slideLayoutsKeepWhatTheSlideHolds_data()
    {
        QTest::addColumn<QString>("layout"); // an id, or how to find one
        QTest::addColumn<int>("photos");     // on the slides afterwards
        QTest::addColumn<int>("leftOut");
        QTest::newRow("one slide") << "builtin:single-page-inset-pair" << 2 << 0;
        // This layout takes one of the two photographs, so the other must be reported as taken
        // off.
        QTest::newRow("texts of its own") << "builtin:editorial-full-chapter" << 1 << 1;
        QTest::newRow("two slides") << "two slides" << 2 << 0;
        QTest::newRow("layout key") << "step" << 2 << 0;
    }
    void slideLayoutsKeepWhatTheSlideHolds()
    {
        QFETCH(QString, layout);
        QFETCH(int, photos);
        QFETCH(int, leftOut);
        Rig rig;
        const QStringList ids = rig.add(2);
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 3);
        // Sets a house style of its own for frames. The edited frame must keep its look through
        // the new layout instead of being restyled with these values.
        rig.social->setBorderPx(12);
        rig.social->setBorderColor(QStringLiteral("#ff0000"));
        const QRectF slide = rig.slide(0);
        AlbumLayer backdrop = albumops::makeShape(slide, QStringLiteral("rect"));
        backdrop.fill = QStringLiteral("#ff0000");
        const double w = slide.width();
        const double h = slide.height();
        const AlbumLayer edited = test::withOwnLook(
            frame(QRectF(slide.left() + 0.1 * w, 0.1 * h, 0.4 * w, 0.4 * h), ids.at(0)));
        const AlbumLayer caption =
            albumops::makeText(QRectF(slide.left() + 0.05 * w, 0.93 * h, 0.3 * w, 0.05 * h),
                               QStringLiteral("Caption"));
        // The order is the stack from bottom to top: backdrop, three frames, caption. The third
        // frame is empty, so a layout may drop it, but must then say so.
        const QList<AlbumLayer> designed = {
            backdrop, edited,
            frame(QRectF(slide.left() + 0.5 * w, 0.5 * h, 0.4 * w, 0.4 * h), ids.at(1)),
            frame(QRectF(slide.left() + 0.3 * w, 0.3 * h, 0.4 * w, 0.4 * h)), caption};
        rig.design(designed);
        const Album before = rig.session->album();

        QString id = layout;
        // Picks the first two-slide layout whose template has an empty slotList. If there were
        // none, id would keep the row's text and the call below would fail with the controller's
        // notice.
        if (layout == "two slides")
            for (const QVariant& entry : rig.social->slideLayouts(0, 2, 2))
                if (builtinTemplate(entry.toMap().value("id").toString())->slotList.isEmpty()) {
                    id = entry.toMap().value("id").toString();
                    break;
                }
        // Drops the notices of the preparation, so that what is gathered further down comes from
        // the layout command alone.
        rig.notices.clear();
        if (layout == "step")
            QVERIFY(rig.social->stepSlideLayout(0, 1));
        else
            QVERIFY2(rig.social->applySlideLayout(0, 1, id), qPrintable(rig.lastNotice()));

        const QList<AlbumLayer>& now = rig.layers();
        QCOMPARE(now.first(), backdrop);
        QVERIFY(now.contains(caption));
        QList<AlbumLayer> placed;
        const AlbumLayer* kept = nullptr;
        for (const AlbumLayer& l : now) {
            if (l.kind != AlbumLayer::Frame) continue;
            placed << l;
            // Points into the session's list and is therefore used up before the undo below
            // replaces the album.
            if (l.asset == ids.at(0)) kept = &l;
            // Frames lie under the caption.
            QVERIFY(now.indexOf(l) < now.indexOf(caption));
        }
        // Counted over two slides, since the two-slide layout may have put a photograph on the
        // second one.
        QCOMPARE(rig.social->slidePhotos(0, 2), photos);
        QVERIFY(kept);
        test::compareLook(*kept, edited);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed()) return;
        // Every photograph shows above the backdrop, not covered by it.
        QCOMPARE(test::coveredPhotographs(rig.session->album(), 0), QStringList());
        QVERIFY(test::idsUnique(now));

        // What went is named: the empty frame when the layout has no place for
        // it, and any photograph left out.
        QStringList said;
        for (const QList<QVariant>& note : std::as_const(rig.notices))
            said << note.at(0).toString();
        // Counts the empty frames that are left. The notice must be there exactly when none is
        // left: a missing notice fails, and so does one about a frame that stayed.
        const int empties = int(std::count_if(
            placed.cbegin(), placed.cend(), [](const AlbumLayer& l) { return l.asset.isEmpty(); }));
        QCOMPARE(said.contains(QStringLiteral("1 empty frame was taken off by the new layout. "
                                              "Undo brings it back.")),
                 empties == 0);
        QCOMPARE(said.contains(QStringLiteral("1 photograph had no frame in this layout and was "
                                              "taken off the slide. Undo brings it back.")),
                 leftOut == 1);
        // One undo must give the exact earlier document and one redo the exact later one, which
        // also proves that the command was a single step.
        const Album after = rig.session->album();
        rig.session->undoStack().undo();
        QVERIFY(rig.session->album() == before);
        rig.session->undoStack().redo();
        QVERIFY(rig.session->album() == after);
    }

    void steppingLayoutsWraps()
    {
        Rig rig;
        const QStringList ids = rig.add(1);
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        // Placed by hand, so no layout is remembered for this slide yet and the first step has
        // nothing to count from.
        rig.design({frame(rig.slide(0), ids.first())});
        const QStringList list = idsOf(rig.social->slideLayouts(0, 1, 0));
        QVERIFY(list.size() > 2);
        const QString key = rig.session->album().id + QStringLiteral(":0");
        // With nothing remembered, a step of 5 gives the first layout and not the sixth. From
        // there -1 wraps round to the last.
        QVERIFY(rig.social->stepSlideLayout(0, 5));
        QCOMPARE(rig.social->slideLayoutMemory().value(key), list.first());
        QVERIFY(rig.social->stepSlideLayout(0, -1));
        QCOMPARE(rig.social->slideLayoutMemory().value(key), list.last());
        // A step of 0 moves forward like +1: from the last layout it wraps to the first.
        QVERIFY(rig.social->stepSlideLayout(0, 0));
        QCOMPARE(rig.social->slideLayoutMemory().value(key), list.first());
        // The carousel has slides 0 and 1, so slide 2 is refused.
        QVERIFY(!rig.social->stepSlideLayout(2, 1));
    }

    void searchNeedsEveryWord()
    {
        Rig rig;
        // Capitals and extra spaces must not matter; the same two words in the other order must
        // give the same list below.
        const QVariantList both = rig.social->designs({}, QStringLiteral("  PHOTO   dump "));
        QVERIFY(!both.isEmpty());
        int expected = 0;
        // Works out the expected number on its own: a design counts when its name and category
        // together contain both words, in any order and also inside longer words.
        for (const social::CarouselDesign& design : social::carouselDesigns()) {
            const QString text = (design.name + ' ' + design.category).toLower();
            expected +=
                text.contains(QStringLiteral("photo")) && text.contains(QStringLiteral("dump"));
        }
        QCOMPARE(both.size(), expected);
        QCOMPARE(rig.social->designs({}, QStringLiteral("dump photo")), both);
        QVERIFY(rig.social->designs(QStringLiteral("travel"), {}).isEmpty());
    }

    void readingOrder_data()
    {
        QTest::addColumn<QList<QRectF>>("rects"); // frame i shows photograph "i"
        QTest::addColumn<QStringList>("order");
        // Slide width 108 mm.
        QTest::newRow("slide, then row, then left edge")
            << QList<QRectF>{{220, 10, 20, 20}, {110, 80, 20, 20}, {150, 10, 20, 20}}
            << QStringList{"2", "1", "0"};
        // This pair and the next are both 0.1 mm apart, yet only this one shares a row. Rows
        // therefore come from fixed steps of the top edge and not from the distance between two
        // frames, which keeps the sorting consistent for any number of frames.
        QTest::newRow("tops 10.1 and 10.2 share a row")
            << QList<QRectF>{{60, 10.2, 20, 20}, {10, 10.1, 20, 20}} << QStringList{"1", "0"};
        QTest::newRow("tops 10.2 and 10.3 do not")
            << QList<QRectF>{{60, 10.2, 20, 20}, {10, 10.3, 20, 20}} << QStringList{"0", "1"};
    }
    void readingOrder()
    {
        QFETCH(QList<QRectF>, rects);
        QFETCH(QStringList, order);
        // Needs no rig: the reading order is worked out from the document alone.
        Album carousel = social::makeCarousel(QStringLiteral("T"),
                                              social::presetNamed(QStringLiteral("portrait")), 3);
        for (int i = 0; i < rects.size(); ++i)
            carousel.spreads.first().layers << frame(rects.at(i), QString::number(i));
        QCOMPARE(SocialController::carouselPhotos(carousel), order);
    }

    void aDesignSaysWhatDidNotFit()
    {
        // Keeps the list alive for the whole test, as the iterator found below points into it.
        const auto designs = social::carouselDesigns();
        const auto six = std::find_if(designs.cbegin(), designs.cend(), [](const auto& d) {
            return d.photoCount() == 6 && d.slideCount() <= 20;
        });
        QVERIFY(six != designs.cend());
        Rig rig;
        const QStringList ids = rig.add(8);
        // The active document is still the plain album, which a design must not overwrite.
        QVERIFY(!rig.social->applyDesign(six->id));
        QCOMPARE(rig.lastNotice(), QStringLiteral("Open a carousel first."));
        // One slide is fewer than the design may need; applying it sets the slide count to the
        // design's own, as checked below.
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 1);
        rig.select(ids);
        QSignalSpy requested(rig.social.get(), &SocialController::slideRequested);
        // Eight photographs are selected and the design holds six, so two are left out and named
        // in the notice.
        QVERIFY(rig.social->applyDesign(six->id));
        QCOMPARE(rig.lastNotice(), QStringLiteral("This design holds 6 photographs; 2 did not fit "
                                                  "and were left out."));
        QCOMPARE(requested.constLast(), QVariantList({0, six->slideCount()}));
        QCOMPARE(rig.session->album().slides, six->slideCount());
        QCOMPARE(SocialController::carouselPhotos(rig.session->album()).size(), 6);
        QVERIFY(!rig.social->applyDesign(QStringLiteral("design:none")));
        QCOMPARE(rig.lastNotice(), QStringLiteral("That design is not available."));
    }

    void noSuggestionsForTheAlbum()
    {
        Rig rig;
        rig.select(rig.add(3));
        QSignalSpy changed(rig.social.get(), &SocialController::suggestionsChanged);
        rig.social->suggest();
        // The signal comes even though there is nothing to suggest, so a view that shows older
        // suggestions is told to clear them.
        QCOMPARE(changed.size(), 1);
        QVERIFY(rig.social->suggestions().isEmpty());
        QCOMPARE(rig.social->suggestionPhotos(), 0);
    }

    void suggestionsBelongToTheirCollage()
    {
        Rig rig;
        rig.select(rig.add(3));
        const QString first =
            rig.social->create(QStringLiteral("collage"), QStringLiteral("A"), {}, 1);
        rig.social->suggest();
        QCOMPARE(rig.social->suggestionPhotos(), 3);
        QVERIFY(!rig.social->suggestions().isEmpty());
        rig.social->create(QStringLiteral("collage"), QStringLiteral("B"), {}, 1);
        const Album other = rig.session->album();
        // The suggestions were made for collage A, but B is active. Applying one must refuse and
        // leave B as it was.
        QVERIFY(!rig.social->applySuggestion(0));
        QCOMPARE(rig.lastNotice(), QStringLiteral("Choose one of the suggested layouts first."));
        QCOMPARE(rig.session->album(), other);
        // Going back to A makes its suggestions usable again without asking for new ones.
        QVERIFY(rig.session->activateDocument(first));
        QVERIFY(rig.social->applySuggestion(0));
        QCOMPARE(rig.layers().size(), 3);
        QCOMPARE(rig.session->undoStack().undoLabel(), QStringLiteral("Collage Layout"));
    }

    // A suggested layout keeps the look of a photograph's frame already on the
    // collage, and its texts and shapes where they lay in the stack.
    void aCollageLayoutKeepsWhatTheCanvasHolds()
    {
        Rig rig;
        const QStringList ids = rig.add(3);
        rig.social->create(QStringLiteral("collage"), QStringLiteral("A"), {}, 1);
        rig.social->setBorderPx(12);
        const QRectF canvas = rig.slide(0);
        AlbumLayer backdrop = albumops::makeShape(canvas, QStringLiteral("rect"));
        backdrop.fill = QStringLiteral("#ff0000");
        const AlbumLayer edited = test::withOwnLook(
            frame(QRectF(canvas.left() + 0.1 * canvas.width(), 0.1 * canvas.height(),
                         0.4 * canvas.width(), 0.4 * canvas.height()),
                  ids.at(0)));
        const AlbumLayer caption = albumops::makeText(
            QRectF(canvas.left() + 1, canvas.bottom() - 3, 10, 2), QStringLiteral("Caption"));
        const QRectF small(canvas.left() + 0.6 * canvas.width(), 0.6 * canvas.height(),
                           0.2 * canvas.width(), 0.2 * canvas.height());
        rig.design({backdrop, edited, frame(small, ids.at(1)), frame(small, ids.at(2)), caption});
        // Nothing is selected in the library, so the three photographs counted next are those on
        // the canvas.
        rig.social->suggest();
        QCOMPARE(rig.social->suggestionPhotos(), 3);
        QVERIFY(rig.social->applySuggestion(0));

        const QList<AlbumLayer>& now = rig.layers();
        // Backdrop, three frames and caption: no layer is lost or added, and the frames stay
        // between the two others in the stack.
        QCOMPARE(now.size(), 5);
        QCOMPARE(now.first(), backdrop);
        QCOMPARE(now.last(), caption);
        const auto kept = std::find_if(now.cbegin(), now.cend(), [&](const AlbumLayer& l) {
            return l.kind == AlbumLayer::Frame && l.asset == ids.at(0);
        });
        QVERIFY(kept != now.cend());
        test::compareLook(*kept, edited);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(test::coveredPhotographs(rig.session->album(), 0), QStringList());
    }

    // More photographs than a suggestion holds get none, and the notice says why.
    void tooManyForACollageIsSaid_data()
    {
        QTest::addColumn<bool>("onCanvas"); // else chosen in the library
        QTest::newRow("on the collage") << true;
        QTest::newRow("chosen in the library") << false;
    }
    void tooManyForACollageIsSaid()
    {
        QFETCH(bool, onCanvas);
        Rig rig;
        // One more than a suggestion holds, 13 against a limit of 12, as the notice spells out.
        const QStringList ids = rig.add(SocialController::kMaxCollagePhotos + 1);
        rig.social->create(QStringLiteral("collage"), QStringLiteral("A"), {}, 1);
        if (onCanvas) {
            const QRectF whole = rig.slide(0);
            QList<AlbumLayer> frames;
            // The frames overlap in one corner, since only their number matters for the limit.
            for (const QString& id : ids)
                frames << frame(QRectF(whole.topLeft(), whole.size() / 4), id);
            rig.design(frames);
        } else {
            rig.select(ids);
        }
        const Album before = rig.session->album();
        rig.notices.clear();
        rig.social->suggest();
        QVERIFY(rig.social->suggestions().isEmpty());
        QCOMPARE(rig.lastNotice(),
                 QStringLiteral("A suggested layout holds up to 12 photographs; there are 13."));
        QCOMPARE(rig.session->album(), before);
    }

    // Whatever a suggested layout has no place for is named, and undo brings it back.
    void aCollageLayoutNamesWhatItTakesOff_data()
    {
        QTest::addColumn<QString>("canvas");
        QTest::addColumn<int>("photos"); // on the collage afterwards
        QTest::addColumn<QString>("notice");
        QTest::newRow("an empty frame beside the photographs")
            << "photos and an empty frame" << 2
            << "1 empty frame was taken off by the new layout. Undo brings it back.";
        QTest::newRow("empty frames, photographs chosen in the library")
            << "empty frames" << 2
            << "2 empty frames were taken off by the new layout. Undo brings them back.";
        QTest::newRow("a photograph the project no longer holds")
            << "a missing photograph" << 2
            << "This layout has room for 2 of the collage's 3 photographs; one was taken off "
               "the collage. Undo brings it back.";
    }
    void aCollageLayoutNamesWhatItTakesOff()
    {
        QFETCH(QString, canvas);
        QFETCH(int, photos);
        QFETCH(QString, notice);
        Rig rig;
        const QStringList ids = rig.add(2);
        rig.social->create(QStringLiteral("collage"), QStringLiteral("A"), {}, 1);
        const QRectF whole = rig.slide(0);
        const QRectF small(whole.left() + 0.1 * whole.width(), 0.1 * whole.height(),
                           0.3 * whole.width(), 0.3 * whole.height());
        QList<AlbumLayer> layers;
        if (canvas == "empty frames") {
            // Here the canvas offers no photographs, so the suggestion draws on the library
            // selection and both empty frames have to go.
            rig.select(ids);
            layers = {frame(small), frame(small.translated(0.5 * whole.width(), 0))};
        } else {
            layers = {frame(small, ids.at(0)),
                      frame(small.translated(0.5 * whole.width(), 0), ids.at(1)),
                      frame(small.translated(0, 0.5 * whole.height()),
                            canvas == "a missing photograph" ? QStringLiteral("gone") : QString())};
        }
        rig.design(layers);
        const Album before = rig.session->album();
        rig.social->suggest();
        // Two in each row: neither the empty frame nor the photograph the project no longer holds
        // is counted.
        QCOMPARE(rig.social->suggestionPhotos(), 2);
        rig.notices.clear();
        QVERIFY(rig.social->applySuggestion(0));

        int placed = 0;
        for (const AlbumLayer& l : rig.layers())
            if (l.kind == AlbumLayer::Frame && !l.asset.isEmpty()) ++placed;
        QCOMPARE(placed, photos);
        QVERIFY(test::idsUnique(rig.layers()));
        QStringList said;
        for (const QList<QVariant>& note : std::as_const(rig.notices))
            said << note.at(0).toString();
        // Compares the whole list, so a second notice, or one for the wrong kind of loss, fails as
        // well.
        QCOMPARE(said, QStringList{notice});
        const Album after = rig.session->album();
        rig.session->undoStack().undo();
        QVERIFY(rig.session->album() == before);
        rig.session->undoStack().redo();
        QVERIFY(rig.session->album() == after);
    }

    void restylingTwiceCommitsOnce()
    {
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        rig.design({frame(rig.slide(0)), frame(rig.slide(1))});
        // A negative radius is taken as 0. The border of 10 px becomes 1 mm, because 1080 px stand
        // for 108 mm.
        rig.social->setRadiusPx(-5);
        rig.social->setBorderPx(10);
        const int before = rig.steps();
        QVERIFY(rig.social->restyle());
        // The frames already have this style, so the second call must not put an empty step into
        // the history.
        rig.social->restyle();
        QCOMPARE(rig.steps(), before + 1);
        QCOMPARE(rig.layers().last().cornerRadius, 0.0);
        QCOMPARE(rig.layers().last().borderWidth, 1.0);
    }

    void exportPictures_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        // The double dot in the carousel's name is reduced to one in the file names. Pictures get
        // a two-digit number, while the archive is a single file without one.
        QTest::newRow("pictures") << false << "jpg"
                                  << QStringList{"Trip.2024-01.jpg", "Trip.2024-02.jpg",
                                                 "Trip.2024-03.jpg"}
                                  << "3 pictures exported (1080 × 1350 px) · 1 warning: There is "
                                     "an empty frame.";
        QTest::newRow("archive") << true << "zip" << QStringList{"Trip.2024.zip"}
                                 << "3 pictures exported (1080 × 1350 px) in Trip.2024.zip · 1 "
                                    "warning: There is an empty frame.";
    }
    void exportPictures()
    {
        QFETCH(bool, archive);
        QFETCH(QString, format);
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("Trip..2024"), {}, 3);
        // One empty frame on the middle slide yields the one warning in the notice; the export
        // goes through all the same.
        rig.design({frame(rig.slide(1))});
        const QString folder = rig.dir.path() + QStringLiteral("/out");
        QSignalSpy changed(rig.social.get(), &SocialController::exportChanged);
        // The folder is given as a file URL here and as a plain path in the tests below, so both
        // forms are covered.
        rig.social->exportPictures(QUrl::fromLocalFile(folder).toString(), QStringLiteral("jpg"),
                                   archive);
        // The run counts as started as soon as the call returns, before a picture is written, so a
        // view can show progress at once.
        QVERIFY(rig.social->exporting());
        QCOMPARE(rig.social->exportTotal(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.social->exporting(), test::kWaitMs);
        QCOMPARE(pictures(folder), files);
        QCOMPARE(rig.lastNotice(), message);
        QCOMPARE(rig.notices.constLast().at(1).toBool(), true);
        QCOMPARE(rig.session->exports().size(), 1);
        const ExportRecord record = rig.session->exports().first();
        QCOMPARE(record.status, QStringLiteral("ok"));
        QCOMPARE(record.format, format);
        // Items count the slides and files the files written: the archive row has 3 items in 1
        // file.
        QCOMPARE(record.items, 3);
        QCOMPARE(record.files.size(), files.size());
        QCOMPARE(record.files.first().w, 1080);
        QVERIFY(record.files.first().bytes > 0);
        QCOMPARE(record.warnings, 1);
        const QJsonObject issue =
            QJsonDocument::fromJson(record.preflight.toUtf8()).array().first().toObject();
        QCOMPARE(issue.value("code").toString(), QStringLiteral("social"));
        QCOMPARE(issue.value("spread").toInt(), -1);
    }

    // Each picture is written and counted while later slides are still being
    // painted, and the history holds how long the run took on the export's clock.
    void exportCountsEachPictureAsItIsWritten()
    {
        QSemaphore lastPainting;
        QSemaphore paint;
        // Atomic because the test changes the time while the export, whose pictures are made on
        // other threads, may read it.
        std::atomic<qint64> now{1'000'000};
        socialexport::setClock([&now] { return now.load(); });
        socialexport::setBeforePaint([&](int slide) {
            // Slides 0 and 1 pass freely; the third one reports that it has arrived and then waits
            // to be painted.
            if (slide != 2) return;
            lastPainting.release();
            paint.acquire();
        });
        Rig rig;
        // Lets the last slide go before the rig waits for the export, however the test ends.
        const auto letGo = qScopeGuard([&] {
            paint.release();
            // The pool must be idle before the hooks are cleared and this function ends, since a
            // worker may still be using the semaphores and the clock, which are local variables.
            QThreadPool::globalInstance()->waitForDone();
            socialexport::setBeforePaint({});
            socialexport::setClock({});
        });
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 3);
        const QString folder = rig.dir.path() + QStringLiteral("/out");
        QList<int> reported;
        QList<qsizetype> onDisk;
        connect(rig.social.get(), &SocialController::exportChanged, this, [&] {
            const int done = rig.social->exportDone();
            // Leaves out signals that do not change the count, and those from before the start or
            // after the end of the run, so that each count is listed once.
            if (!rig.social->exporting() || done == (reported.isEmpty() ? 0 : reported.last()))
                return;
            reported << done;
            onDisk << pictures(folder).size();
        });
        rig.social->exportPictures(folder, QStringLiteral("png"), false);
        QVERIFY(lastPainting.tryAcquire(1, 10000));
        // Waiting here runs the event loop, which lets the counts reach the controller while the
        // third slide is still held.
        QTRY_COMPARE_WITH_TIMEOUT(rig.social->exportDone(), 2, test::kWaitMs);
        QCOMPARE(pictures(folder), QStringList({"T-01.png", "T-02.png"}));
        // The run began before the last slide was held, and ends after it is let go.
        now += 4321;
        paint.release();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.social->exporting(), test::kWaitMs);
        QCOMPARE(reported, QList<int>({1, 2, 3}));
        // A picture must be on disk before it is counted. There may be more files than the count
        // says, because another one can be finished before the signal is handled.
        for (int i = 0; i < reported.size(); ++i)
            QVERIFY(onDisk[i] >= reported[i]);
        QCOMPARE(rig.session->exports().size(), 1);
        QCOMPARE(rig.session->exports().first().durationMs, qint64(4321));
    }

    // The export asked for second is refused with a word, never dropped
    // without one.
    void aSecondExportWhileOneRunsIsRefusedAloud()
    {
        ExportGate gate;
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 2);
        const QString folder = rig.dir.path() + QStringLiteral("/out");
        rig.social->exportPictures(folder, QStringLiteral("png"), false);
        // A failed check lets the run end too.
        const auto open = qScopeGuard([&gate] { gate.go.release(2); });
        // Returns once the first picture is held, so the first export is certain to be running
        // when the second is asked for.
        gate.entered.acquire();
        rig.social->exportPictures(rig.dir.path() + QStringLiteral("/other"), QStringLiteral("jpg"),
                                   false);
        // The first run is still held and has said nothing, so this single notice must be the
        // refusal.
        QCOMPARE(rig.notices.size(), 1);
        QCOMPARE(rig.notices.first().at(0).toString(), exportStillRunning());
        QVERIFY(rig.notices.first().at(1).toBool());
        gate.go.release(2);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.social->exporting(), test::kWaitMs);
        QCOMPARE(pictures(folder), QStringList({"T-01.png", "T-02.png"}));
        // The refused call must not even create its folder.
        QVERIFY(!QFileInfo::exists(rig.dir.path() + QStringLiteral("/other")));
    }

    void cancellingKeepsWhatWasWritten_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("records");
        QTest::newRow("pictures") << false << "Export cancelled. 1 picture was kept." << 1;
        QTest::newRow("archive") << true << "Export cancelled. Nothing was kept." << 0;
    }
    void cancellingKeepsWhatWasWritten()
    {
        QFETCH(bool, archive);
        QFETCH(QString, message);
        QFETCH(int, records);
        ExportGate gate;
        // The archive has its own hook for each entry. Sharing the gate makes both rows stop at a
        // picture in the same way; returning success lets the entry go on once it is released.
        socialexport::setBeforeEntry([&gate](const QString&) {
            gate.entered.release();
            gate.go.acquire();
            return Status::success();
        });
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 3);
        const QString folder = rig.dir.path() + QStringLiteral("/out");
        rig.social->exportPictures(folder, QStringLiteral("png"), archive);
        gate.entered.acquire();
        // Cancelled while the first picture is held. That picture is still finished and kept, and
        // the later ones are not written; an unfinished archive is thrown away as a whole.
        rig.social->cancelExport();
        gate.go.release();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.social->exporting(), test::kWaitMs);
        // The gate's destructor clears only its own hook, so this one, which refers to the gate,
        // is cleared by hand.
        socialexport::setBeforeEntry({});
        QCOMPARE(rig.lastNotice(), message);
        QCOMPARE(rig.notices.constLast().at(1).toBool(), false);
        // The history gets a record only when something was kept: one for the single picture, none
        // for the archive.
        QCOMPARE(rig.session->exports().size(), records);
        if (records == 0) return;
        const ExportRecord record = rig.session->exports().first();
        QCOMPARE(record.status, QStringLiteral("cancelled"));
        QCOMPARE(record.files.size(), 1);
        QCOMPARE(record.files.first().path, folder + QStringLiteral("/T-01.png"));
        QVERIFY(QFileInfo::exists(record.files.first().path));
    }

    void aClosedProjectGetsNoRecord()
    {
        ExportGate gate;
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 1);
        rig.social->exportPictures(rig.dir.path() + QStringLiteral("/out"), QStringLiteral("jpg"),
                                   false);
        gate.entered.acquire();
        // Closes the project during the run and opens the very same session again. The record must
        // still be left out, so comparing session pointers at the end would not be enough to
        // decide where a run belongs.
        rig.social->setContext(nullptr, nullptr, &rig.albums);
        rig.social->setContext(rig.session.get(), &rig.photos, &rig.albums);
        gate.go.release();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.social->exporting(), test::kWaitMs);
        QVERIFY(rig.session->exports().isEmpty());
        // The pictures were written even so, and the user is told; only the entry in the history
        // is missing.
        QCOMPARE(rig.lastNotice(), QStringLiteral("1 picture exported (1080 × 1350 px)"));
    }

    void destroyingWaitsForTheExport()
    {
        ExportGate gate;
        Rig rig;
        rig.social->create(QStringLiteral("carousel"), QStringLiteral("T"), {}, 3);
        const QString folder = rig.dir.path() + QStringLiteral("/out");
        rig.social->exportPictures(folder, QStringLiteral("png"), false);
        gate.entered.acquire();
        // Enough permits for the three slides must be there before the controller is destroyed:
        // its destructor waits for the run, and a held worker would keep it waiting for ever.
        gate.go.release(3);
        rig.social.reset();
        // Nothing is written once the controller is gone: the run had ended.
        const QStringList written = pictures(folder);
        // Asks for at least one file and not for three, so the test holds whether the destructor
        // lets the run finish or cuts it short.
        QVERIFY(!written.isEmpty());
        // Gives any work left in the pool the chance to write a late file, which the comparison
        // would then show.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(pictures(folder), written);
    }
};

BREVO_TEST_MAIN(TstSocialController)
#include "tst_social_controller.moc"
