/*
 * Drives the real main window with simulated mouse and key input and compares what its pages show
 * with the state of the controller behind it. A test first builds a project, through openLibrary,
 * openPictures, openShoot or its own steps, loads the window on it and then looks items up by
 * object name to click, type into or measure. The tests share the members for the controller, the
 * engine, the window and the photographs' folder, which are set anew for each test and data row. A
 * failed check inside a helper returns from that helper alone, so callers ask
 * QTest::currentTestFailed() before they use what it set up. Layout, picture loading and fades
 * take several turns of the event loop, so such results are polled up to a time limit.
 */
#include "appfixture.h"
#include "developsettings.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "photoexportcontroller.h"
#include "photoexportjob.h"
#include "photofixtures.h"
#include "photolistmodel.h"
#include "skips.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickGraphicsConfiguration>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTime>
#include <QVariant>
#include <QVariantList>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <functional>

using namespace brevo;
using namespace brevo::apptest;

namespace {

// What a press at a point of the window meets first: the topmost item there
// that takes presses, as the window delivers them (a clipping item hides what
// lies outside it).
QQuickItem* pressedAt(QQuickItem* item, QPointF scene)
{
    // The point is mapped afresh at each level of the recursion, so the position, scale and
    // scrolling of the items in between are taken into account.
    const QPointF local = item->mapFromScene(scene);
    // An invisible item ends the search for its whole subtree. Being outside the item ends it only
    // for a clipping one, since the children of any other item may reach beyond its bounds and
    // still be pressed there.
    if (!item->isVisible() || (item->clip() && !item->contains(local))) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // The sort has to be stable: siblings of equal z keep their order, in which the later one lies
    // on top. With z values 1, 0, 0 for A, B and C the order becomes B, C, A, and the loop below
    // asks A, then C, then B.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem* found = pressedAt(*child, scene)) return found;
    // An item that accepts no mouse button, such as a plain label, gives null, and the caller's
    // loop goes on to the sibling beneath it. An item is therefore the answer only when none of
    // its children took the point.
    return item->contains(local) && item->acceptedMouseButtons() != Qt::NoButton ? item : nullptr;
}

// Compared with a control through isOrHolds, the result tells whether a click at this point would
// reach that control or something lying over it. It is null when nothing there takes presses.
QQuickItem* topmostAt(QQuickWindow* window, QPoint at)
{
    return pressedAt(window->contentItem(), at);
}

// Walks up from the inner item through its visual parents. This is needed because the topmost item
// over a button may be a part inside it rather than the button itself. A null inner item gives
// false, so the result of topmostAt can be passed on unchecked.
bool isOrHolds(const QQuickItem* outer, const QQuickItem* inner)
{
    for (; inner; inner = inner->parentItem())
        if (inner == outer) return true;
    return false;
}

} // namespace

// The library page in the real main window on the real controller, with real
// photographs among a deleted one, an unreadable one and a RAW file.
class TestLibraryWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    std::unique_ptr<AppController> m_app;
    // Declared after the controller, so that it is destroyed first by default as well: the QML it
    // holds reads from the controller.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Not deleted by this class. It is set when a test loads its window and is not cleared by
    // cleanup, so it must not be used before the current test has loaded its own.
    QQuickWindow* m_window = nullptr;
    // Set by the functions that build a project. Tests that damage or remove a file later form its
    // path from this folder.
    QString m_photos;

    // Gives the path of the copy, or an empty string when the copy fails. QFile::copy does not
    // overwrite, so the new name must not be taken yet, and the photographs' folder must already
    // exist.
    QString copyPhoto(const QString& name, const QString& as)
    {
        const QString path = m_photos + QLatin1Char('/') + as;
        return QFile::copy(test::cameraPhoto(name), path) ? path : QString();
    }

    // Rows in import order: three photographs, a deleted one, garbage named
    // .jpg, a RAW file and a name that looks like markup.
    void openLibrary()
    {
        m_photos = m_dir->path() + QStringLiteral("/photos");
        QDir().mkpath(m_photos);
        // Copied like the others for now, so that the file is there while its asset is made; it is
        // deleted further down, before the asset joins the project.
        const QString gone = copyPhoto(QStringLiteral("messi5.jpg"), QStringLiteral("gone.jpg"));
        const QString garbage = m_photos + QStringLiteral("/garbage.jpg");
        QFile file(garbage);
        // The file exists but holds no picture, which keeps it apart from the deleted one: its
        // tile has to report a decoding failure, not a missing file.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4000, 'x')) == 4000);
        file.close();
        QImage scene(96, 64, QImage::Format_RGB32);
        scene.fill(QColor(180, 120, 60));
        const QString raw = m_photos + QStringLiteral("/shot.NEF");
        // DNG data under another RAW extension. The inspector test later expects the format to be
        // named after NEF, the extension.
        QVERIFY(test::writeDng(raw, scene));
        QList<PhotoAsset> list;
        for (const auto& [name, as] :
             {std::pair{"leuvenA.jpg", "leuven.jpg"}, std::pair{"grace_hopper.jpg", "grace.jpg"},
              std::pair{"Storm.jpg", "storm.jpg"}})
            list << photoAt(copyPhoto(QLatin1String(name), QLatin1String(as)));
        // Tests address these photographs by number: 0 to 2 are leuven, grace and storm, 3 the
        // deleted file, 4 the garbage, 5 the RAW file and 6 the name with markup. A change of this
        // order breaks their expectations.
        list << photoAt(gone) << photoAt(garbage) << photoAt(raw, PhotoKind::Raw)
             << photoAt(copyPhoto(QStringLiteral("Wood.jpg"), QStringLiteral("<b>bold&amp;.jpg")));
        QVERIFY(!gone.isEmpty() && QFile::remove(gone));
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        // Every photograph must have been taken. One refused here would shift the rows after it,
        // and later checks would look at the wrong tiles.
        QCOMPARE(m_app->session()->addAssets(list), list.size());
        // Run after the assets are in the project and before the window loads, so that the tiles
        // start out knowing which file is gone.
        m_app->refreshMissing();
        showLibrary();
    }

    // The open project's library in the real window, active.
    void showLibrary()
    {
        // Needs m_app with a project already open. Each call makes a fresh engine, so no QML state
        // is carried from one test to the next.
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = loadMainWindow(*m_app, *m_engine);
        QVERIFY(m_window);
        m_window->resize(1600, 1000);
        m_window->requestActivate();
        // The tests send keys to the window and expect its shortcuts to answer, which needs the
        // window to be the active one. Going on earlier could lose the first key presses.
        QVERIFY(QTest::qWaitForWindowActive(m_window, test::kWaitMs));
        // The function called is written in QML, where arguments without a declared type arrive as
        // QVariant, so the page's name is wrapped in one. A plain QString argument would not match
        // the signature.
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
        QVERIFY(page() && page()->property("active").toBool());
    }

    // A project of small pictures made here, at these paths below the
    // photographs' folder, in the real window.
    void openPictures(const QStringList& names)
    {
        // The names may contain folders, as in day/one.jpg, which is how tests get a project
        // spread over more than one folder. Rows follow the order of the names given.
        m_photos = m_dir->path() + QStringLiteral("/photos");
        QList<PhotoAsset> list;
        for (const QString& name : names) {
            writePicture(m_photos + QLatin1Char('/') + name);
            // writePicture reports trouble through the test framework and not by a return value,
            // so the loop has to ask before it makes an asset of the file.
            if (QTest::currentTestFailed()) return;
            list << photoAt(m_photos + QLatin1Char('/') + name);
        }
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        QCOMPARE(m_app->session()->addAssets(list), list.size());
        showLibrary();
    }

    // Searches the QObject tree below the window and gives null when nothing has the name. Items
    // made by a Repeater are not found this way; itemNamed walks the visual tree for those.
    QQuickItem* item(const char* name) const
    {
        return m_window->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // Without a point the click goes to the middle of the target. The default point is (0, 0),
    // which counts as null, so a click on the exact top left corner cannot be asked for.
    void click(QQuickItem* target, QPointF at = {})
    {
        QVERIFY(target);
        if (at.isNull()) at = QPointF(target->width() / 2, target->height() / 2);
        // The pointer comes to the place first, as a hand's would.
        QTest::mouseMove(m_window, target->mapToScene(at).toPoint());
        // The place is mapped a second time for the click, as the arrival of the pointer may
        // itself have moved the target.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
    }

    // Null until the window has built the page. The popup menus are looked up below it as well,
    // see menuEntry.
    QQuickItem* page() const
    {
        return m_window->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
    }
    PhotoListModel* photos() const { return m_app->photos(); }
    // The number is the place in the project, not the row in the view. With a search for storm
    // over leuven, storm and grace, tile(0) shows the photograph that asset(1) returns.
    const PhotoAsset& asset(int row) const { return m_app->session()->assets().at(row); }

    QQuickItem* tile(int row) const
    {
        // Asks the grid's own QML function, with the result and the row passed as QVariant. A row
        // without a tile at the moment gives null, which is why callers poll or bring the row into
        // view first.
        auto* grid = m_window->findChild<QQuickItem*>(QStringLiteral("photoGrid"));
        QVariant item;
        QMetaObject::invokeMethod(grid, "tileAt", Q_RETURN_ARG(QVariant, item),
                                  Q_ARG(QVariant, row));
        return item.value<QQuickItem*>();
    }

    // Null when the row has no tile or the tile has no such part, so a caller can tell both from a
    // part that is merely hidden. With QObject as the type it also finds parts that are read
    // through their properties alone.
    template <typename T = QQuickItem> T* inTile(int row, const char* name) const
    {
        QQuickItem* t = tile(row);
        return t ? t->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // Returns a plain QObject because a menu or popup in Qt Quick Controls is not an item. Callers
    // that need to click an entry cast it to QQuickItem themselves.
    QObject* menuEntry(const char* name) const
    {
        return page()->findChild<QObject*>(QString::fromLatin1(name));
    }

    void rightPress(int row)
    {
        QQuickItem* t = tile(row);
        // The tile must exist and be in view, since the press goes to a real point of the window,
        // 30 pixels in from the tile's corner.
        const QPoint at = t->mapToScene(QPointF(30, 30)).toPoint();
        QTest::mousePress(m_window, Qt::RightButton, {}, at);
        QTest::mouseRelease(m_window, Qt::RightButton, {}, at);
        // A popup counts as opened only when its opening transition is over. A click sent sooner
        // could meet entries still on the move.
        QTRY_VERIFY_WITH_TIMEOUT(menuEntry("photoContextMenu")->property("opened").toBool(),
                                 test::kWaitMs);
    }

    // Clicks an entry of the open photo menu, and waits for the menu to fade
    // out: the window's keys wait while any popup is over it.
    void trigger(const char* name)
    {
        auto* entry = qobject_cast<QQuickItem*>(menuEntry(name));
        // A missing or disabled entry fails here and not later as an effect that never came. The
        // check returns from this helper alone.
        QVERIFY(entry && entry->isEnabled());
        if (entry->isVisible()) {
            QTest::mouseClick(m_window, Qt::LeftButton, {},
                              entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2))
                                  .toPoint());
        } else {
            // An entry of a submenu not shown: as chosen there.
            QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
            // Emitting the signal runs the entry's action without the click that would have closed
            // the menu, so the menu is closed by hand.
            QVERIFY(QMetaObject::invokeMethod(menuEntry("photoContextMenu"), "close"));
        }
        // Waits for visible and not for opened: opened turns false as soon as the fade begins,
        // while the popup still lies over the window until visible does.
        QTRY_VERIFY_WITH_TIMEOUT(!menuEntry("photoContextMenu")->property("visible").toBool(),
                                 test::kWaitMs);
    }

  private slots:
    // Qt Test calls this once before the first test, init before each test and each of its data
    // rows, and cleanup after each of them, also when the test failed or was skipped. Slots whose
    // names end in _data fill the table for the test of the same name, and slots that take
    // arguments are not run as tests.
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup()
    {
        // The order matters: the engine goes first because its QML is bound to the controller,
        // then the controller, and the profile it works in last.
        m_engine.reset();
        m_app.reset();
        tearDownProfile();
    }

    // The window draws in order without a depth buffer (a software rasteriser
    // then skips a depth test and write for every opaque pixel).
    void windowDrawsWithoutADepthBuffer()
    {
        // Loads the window without showLibrary, since no page, photograph or active window is
        // needed for a setting of the window itself.
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = loadMainWindow(*m_app, *m_engine);
        QVERIFY(m_window);
        QVERIFY(!m_window->graphicsConfiguration().isDepthBufferEnabledFor2D());
    }

    // Rows are those laid down by openLibrary: good photographs, a deleted file, garbage, a RAW
    // file and a name with markup. The test checks one property of a tile for each kind, then the
    // count of missing files.
    void tilesShowRealPhotographsAndTheirFailures()
    {
        // One photograph stands for the whole set: an empty path means the set is not there. The
        // skip has to come before openLibrary, where the copies would fail and turn a missing
        // fixture into a test failure.
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            BREVO_SKIP_MISSING_FIXTURE(
                "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        openLibrary();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(photos()->count(), 7);
        // Status 1 is Image.Ready. Pictures load in the background, so the rows that must decode,
        // the RAW one among them, are polled.
        for (int row : {0, 1, 2, 5})
            QTRY_COMPARE_WITH_TIMEOUT(inTile(row, "picture")->property("status").toInt(), 1,
                                      test::kWaitMs);
        // Rows 3 and 4 show the same placeholder, so its text has to tell them apart: one file is
        // not there, the other is there and cannot be read.
        QTRY_VERIFY_WITH_TIMEOUT(inTile(3, "noPicture")->isVisible(), test::kWaitMs);
        QCOMPARE(inTile<QObject>(3, "noPictureText")->property("text").toString(),
                 QStringLiteral("File not found"));
        QTRY_VERIFY_WITH_TIMEOUT(inTile(4, "noPicture")->isVisible(), test::kWaitMs);
        QCOMPARE(inTile<QObject>(4, "noPictureText")->property("text").toString(),
                 QStringLiteral("Cannot be decoded"));
        QVERIFY(inTile(5, "formatBadge")->isVisible());
        // The badge item exists on an ordinary JPEG too, hidden, so visibility is what is
        // compared.
        QVERIFY(!inTile(0, "formatBadge")->isVisible());
        QObject* name = inTile<QObject>(6, "nameLine");
        QCOMPARE(name->property("text").toString(), QStringLiteral("<b>bold&amp;.jpg"));
        // The text alone would match even if the tile rendered it as markup. With the default
        // format a name such as <b>bold could be taken for rich text, so plain text has to be set.
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        auto* pill = m_window->findChild<QObject*>(QStringLiteral("missingText"));
        // One, not two: the garbage file cannot be decoded but is in its place, so it does not
        // count as missing.
        QCOMPARE(pill->property("text").toString(), QStringLiteral("1 missing"));
    }

    // A file taken away while the program runs and keeps the focus, after
    // its tile showed it: the next picture the tile asks for (here after an
    // edit) shows it as missing, not as a picture that cannot be decoded.
    void aFileDeletedWhileTheWindowIsActiveShowsAsMissing()
    {
        openPictures({QStringLiteral("kept.png"), QStringLiteral("gone.png")});
        if (QTest::currentTestFailed()) return;
        // Both tiles must have shown their picture first. Otherwise the deletion could meet a
        // first load still under way, and the test would prove nothing about a picture asked for
        // later.
        for (int row : {0, 1})
            QTRY_COMPARE_WITH_TIMEOUT(inTile(row, "picture")->property("status").toInt(), 1,
                                      test::kWaitMs);
        QCOMPARE(photos()->missingCount(), 0);
        QVERIFY(QFile::remove(m_photos + QStringLiteral("/gone.png")));
        const QString gone = photos()->assetAt(1).id;
        // The edit is what makes the tile ask for a new picture. The window stays active and
        // nothing here calls refreshMissing, so the failed load itself has to lead to the missing
        // mark.
        QVERIFY(m_app->editor()->setEditValueOf(gone, QStringLiteral("exposure"), 1.0));
        QTRY_VERIFY_WITH_TIMEOUT(inTile(1, "noPicture")->isVisible(), test::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(inTile<QObject>(1, "noPictureText")->property("text").toString(),
                                  QStringLiteral("File not found"), test::kWaitMs);
        // The count was 0 before the deletion. It shows that the photograph is marked in the model
        // too, not just described so on its tile.
        QCOMPARE(photos()->missingCount(), 1);
    }

    // A photograph that cannot be decoded shows in the large preview the card
    // the editor shows for it, with the reason the editor gives; the good one
    // beside it shows its picture.
    void theLoupeSaysWhyAPhotographCannotBeOpened_data()
    {
        // The value tells writeUnreadablePhoto which kind of damage to produce; the name of the
        // row says in words what the file looks like.
        QTest::addColumn<QString>("kind");
        QTest::newRow("a JPEG cut within its data") << "cut-data";
        QTest::newRow("a JPEG cut after its header") << "cut";
        QTest::newRow("words named .jpg") << "text";
        QTest::newRow("a PNG with garbled data") << "bad-png";
    }
    void theLoupeSaysWhyAPhotographCannotBeOpened()
    {
        QFETCH(QString, kind);
        m_photos = m_dir->path() + QStringLiteral("/photos");
        const QString good = m_photos + QStringLiteral("/good.jpg");
        writePicture(good);
        const QString bad = test::writeUnreadablePhoto(m_photos, kind);
        QVERIFY(!bad.isEmpty());
        // The expected text comes from the editor's own loader and is not written out here, so the
        // two views are held to the same words whatever they are for this kind of damage.
        const QString reason = EditorController::loadPhoto(bad).error;
        QVERIFY(!reason.isEmpty());
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        // The good photograph becomes row 0 and the bad one row 1; the selections below rely on
        // it.
        QCOMPARE(m_app->session()->addAssets({photoAt(good), photoAt(bad)}), 2);
        showLibrary();
        photos()->select(1, false, false);
        QVERIFY(QMetaObject::invokeMethod(page(), "toggleLoupe"));
        // The large preview may not exist until it is asked for, so its appearance is polled. It
        // is looked up through the visual tree, and again below once it is known to be there.
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(page(), QStringLiteral("loupeView")), test::kWaitMs);
        QQuickItem* loupe = itemNamed(page(), QStringLiteral("loupeView"));
        QQuickItem* card = itemNamed(loupe, QStringLiteral("loupeProblem"));
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), test::kWaitMs);
        QCOMPARE(itemNamed(card, QStringLiteral("emptyTitle"))->property("text").toString(),
                 QStringLiteral("This photograph cannot be opened"));
        // Polled apart from the title, because the reason may arrive later than the card itself.
        QTRY_COMPARE_WITH_TIMEOUT(
            itemNamed(card, QStringLiteral("emptyDetail"))->property("text").toString(), reason,
            test::kWaitMs);

        // Changes the photograph with the preview still open: the same card must go away once a
        // good picture takes its place, not stay from the one before.
        photos()->select(0, false, false);
        QTRY_COMPARE_WITH_TIMEOUT(
            itemNamed(loupe, QStringLiteral("loupePicture"))->property("status").toInt(), 1,
            test::kWaitMs); // Image.Ready
        QVERIFY(!card->isVisible());
    }

    // Runs the same two photographs through keys, bin menu and removal, so each step relies on the
    // selection the step before it left.
    void keysAndMenuMarkBinAndRemove()
    {
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            BREVO_SKIP_MISSING_FIXTURE(
                "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        openLibrary();
        if (QTest::currentTestFailed()) return;
        // Created before the first action, so that the message about the second bin is recorded.
        Messages messages(*m_app);
        photos()->select(0, false, false);
        // The second argument adds the row to the selection in place of starting a new one, so
        // rows 0 and 1 are both selected when the keys come.
        photos()->select(1, true, false);
        // The four keys set, in turn, three stars, the pick flag, a quarter turn to the right and
        // the green label. Each has to reach both selected photographs, as the loop below checks.
        QTest::keyClick(m_window, Qt::Key_3);
        QTest::keyClick(m_window, Qt::Key_P);
        QTest::keyClick(m_window, Qt::Key_BracketRight);
        QTest::keyClick(m_window, Qt::Key_8);
        for (int row : {0, 1}) {
            QCOMPARE(asset(row).marks.stars, 3);
            QCOMPARE(asset(row).marks.flag, 1);
            QCOMPARE(asset(row).marks.rotation, 90);
            QCOMPARE(asset(row).marks.colorLabel, QStringLiteral("green"));
        }
        // Row 2 was outside the selection and must stay untouched.
        QCOMPARE(asset(2).marks.stars, 0);
        // The turn must show on the tile's picture, not just be stored with the marks.
        QCOMPARE(inTile(0, "picture")->rotation(), 90.0);

        // A right press inside the selection keeps it; the bin takes both.
        rightPress(1);
        QCOMPARE(photos()->selectedCount(), 2);
        trigger("newBinItem");
        QCOMPARE(m_app->session()->bins().size(), 1);
        QCOMPARE(m_app->session()->bins().first().assetIds.size(), 2);
        rightPress(1);
        // The same command a second time: the name is taken, so it must report an error and leave
        // the one bin as it was.
        trigger("newBinItem");
        QCOMPARE(messages.last(), QStringLiteral("A bin named “New Bin” already exists."));
        QVERIFY(messages.lastIsError());
        QCOMPARE(m_app->session()->bins().size(), 1);

        // A right press outside the selection makes it the selection alone.
        rightPress(4);
        // The two photographs selected before must be let go, or the removal below would take
        // three and leave four instead of six.
        QCOMPARE(photos()->selectedCount(), 1);
        trigger("removeItem");
        QCOMPARE(photos()->count(), 6);
        // One undo step brings the removed photograph back, from six to seven.
        QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(photos()->count(), 7);
    }

    // Drags a tile by the pointer onto a point of the window, pausing over it
    // so that the caller can look at the drop target.
    void dragTile(int row, QPoint to, const std::function<void()>& whileOver = {})
    {
        // The tile must be in view. The press lands 40 pixels inside it, and both ends of the drag
        // are points of the window.
        const QPoint from = tile(row)->mapToScene(QPointF(40, 40)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
        // Moves in twelve steps because a drag begins only after the pointer has travelled some
        // distance, and the target needs moves over it to notice the drag. For an offset of (120,
        // 60) the first step is (10, 5) and the twelfth the full offset, so the last move ends
        // exactly on the target.
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(m_window, from + (to - from) * i / 12);
        // Runs with the button still down. A check that fails inside the callback returns from the
        // callback alone, so the release below still happens and no button stays pressed.
        if (whileOver) whileOver();
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
    }

    // Items a Repeater makes are not the page's QObject children; search the item tree.
    static QQuickItem* itemNamed(QQuickItem* root, const QString& name)
    {
        // The root itself counts, and the search goes depth first, so the first match in the
        // visual tree wins, hidden or not. The root must not be null; a name that is not there
        // gives null.
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = itemNamed(child, name)) return found;
        return nullptr;
    }

    // QTest's keyClicks takes widgets only.
    void typeText(const QString& text)
    {
        // Keys go to whatever has the focus in the window, so the field must be clicked first. A
        // character outside Latin-1 becomes a null character here, so such text cannot be typed
        // this way.
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    QColor themeColor(const char* name) const
    {
        // The theme is a QML name and not a C++ object, so its colour is read by evaluating an
        // expression in the page's own context. That gives the colour of the theme in use at that
        // moment.
        QQmlExpression read(qmlContext(page()), page(),
                            QStringLiteral("Theme.") + QString::fromLatin1(name));
        return read.evaluate().value<QColor>();
    }

    // One long walk through the side panels on a single library. Later parts count on tags, bins
    // and undo steps left by earlier ones, so their order cannot be changed freely.
    void panelsFilterFillBinsAndDescribe()
    {
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            BREVO_SKIP_MISSING_FIXTURE(
                "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        openLibrary();
        if (QTest::currentTestFailed()) return;
        // A tag goes to the selected photograph: Beach to row 1, the one with markup to row 0. The
        // search, the inspector's chip and the tag field below all use these two.
        photos()->select(1, false, false);
        m_app->addTag(QStringLiteral("Beach"));
        photos()->select(0, false, false);
        m_app->addTag(QStringLiteral("<b>Family</b>"));

        // The search field filters as the user types, blanks and all.
        auto* search = itemNamed(page(), QStringLiteral("searchField"));
        QVERIFY(search && search->isVisible());
        // The bar lays itself out in a polish pass; a click before it lands where the field is not
        // yet.
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          search->mapToScene(QPointF(60, 15)).toPoint());
        // The text matches the tag Beach on grace.jpg although it is in lower case and has blanks
        // around it, while the filter keeps the blanks as typed. Trimming the stored text would
        // take blanks away from under the user's cursor.
        typeText(QStringLiteral(" bea "));
        QCOMPARE(photos()->filterText(), QStringLiteral(" bea "));
        QCOMPARE(photos()->count(), 1);
        // rows() turns the place in the filtered view into the place in the project, which is what
        // asset() expects.
        QCOMPARE(asset(photos()->rows().first()).fileName, QStringLiteral("grace.jpg"));
        QVERIFY(itemNamed(page(), QStringLiteral("clearButton"))->isVisible());
        photos()->clearFilters();
        // Clearing the filters through the model must empty the field too, or it would show a
        // search that is no longer on.
        QCOMPARE(search->property("text").toString(), QString());
        QCOMPARE(photos()->count(), 7);

        // Tiles dropped on a bin row add the selection: a pressed tile that
        // was not selected alone, else the whole selection.
        const QString bin = m_app->createBin(QStringLiteral("Family"));
        QVERIFY(!bin.isEmpty());
        QQuickItem* binRow = nullptr;
        // The row for a new bin is made after the bin is, and its object name ends in the bin's
        // id, so it is polled for by that name.
        QTRY_VERIFY_WITH_TIMEOUT((binRow = itemNamed(page(), QStringLiteral("binRow_") + bin)),
                                 test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        const QPoint onBin = binRow->mapToScene(QPointF(60, 15)).toPoint();
        // Reads the count from the list the controller offers the window, not from the session, so
        // it also shows that this list has been brought up to date.
        const auto inBin = [this] { return m_app->bins().first().toMap().value("count").toInt(); };
        // Row 0 is selected but row 2 is dragged. Only the dragged one may land in the bin, so the
        // count must be 1 and not 2.
        photos()->select(0, false, false);
        dragTile(2, onBin, [&] {
            QVERIFY(binRow->property("dragOver").toBool());
            QCOMPARE(binRow->property("color").value<QColor>(), themeColor("pressed"));
            QCOMPARE(QQmlProperty::read(binRow, QStringLiteral("border.width")).toInt(), 1);
        });
        QTRY_COMPARE_WITH_TIMEOUT(inBin(), 1, test::kWaitMs);
        QVERIFY(m_app->session()->bins().first().assetIds.contains(asset(2).id));
        // The row is made again when the bin's count changes.
        QTRY_VERIFY_WITH_TIMEOUT((binRow = itemNamed(page(), QStringLiteral("binRow_") + bin)),
                                 test::kWaitMs);
        QVERIFY(!binRow->property("dragOver").toBool());
        // The first call starts a new selection and the other four add to it, giving rows 0 to 4.
        // Dragging row 3 then carries all five; row 2 is in the bin already, so the count becomes
        // 5 and not 6.
        for (int row = 0; row < 5; ++row)
            photos()->select(row, row > 0, false);
        dragTile(3, onBin);
        QTRY_COMPARE_WITH_TIMEOUT(inBin(), 5, test::kWaitMs);
        QCOMPARE(m_app->undoText(), QStringLiteral("Undo Add to Bin"));
        // Dropping the same five again changes nothing, so it must leave no undo step. The
        // selection must also survive a press on one of its tiles.
        const int steps = m_app->session()->undoStack().count();
        dragTile(1, onBin);
        QCOMPARE(photos()->selectedCount(), 5);
        QCOMPARE(m_app->session()->undoStack().count(), steps);

        // The inspector describes the current photograph; the bin in view
        // goes when it is deleted and stays away after undo.
        auto* inspector = itemNamed(page(), QStringLiteral("inspectorPane"));
        QVERIFY(inspector);
        // An empty string stands for a field that is missing, hidden or without a value, so a
        // comparison fails with readable text and not by using a null pointer.
        const auto fieldText = [inspector](const char* name) {
            auto* field = itemNamed(inspector, QString::fromLatin1(name));
            auto* value = field ? itemNamed(field, QStringLiteral("fieldValue")) : nullptr;
            return field && field->isVisible() && value ? value->property("text").toString()
                                                        : QString();
        };
        photos()->select(5, false, false);
        QCOMPARE(fieldText("formatField"), QStringLiteral("NEF (camera RAW)"));
        photos()->select(0, false, false);
        QCOMPARE(fieldText("binsField"), QStringLiteral("Family"));
        auto* chip = itemNamed(inspector, QStringLiteral("chipText"));
        QVERIFY(chip);
        QCOMPARE(chip->property("text").toString(), QStringLiteral("<b>Family</b>"));
        // As on the tile, a tag that looks like markup must be shown letter by letter, so the
        // format is checked besides the text.
        QCOMPARE(chip->property("textFormat").toInt(), int(Qt::PlainText));
        // A tag of blanks, or one the photograph has in another case, makes
        // no step.
        photos()->select(1, false, false);
        auto* tagField = itemNamed(inspector, QStringLiteral("tagField"));
        QVERIFY(tagField);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          tagField->mapToScene(QPointF(60, 15)).toPoint());
        // Counted after the field has been clicked, so only the two entries typed below can add to
        // it.
        const int before = m_app->session()->undoStack().count();
        // Both entries must empty the field on Return without changing anything. BEACH matches the
        // Beach given earlier, and the tag keeps the spelling it was first given.
        for (const QString& typed : {QStringLiteral("   "), QStringLiteral("BEACH")}) {
            typeText(typed);
            QTest::keyClick(m_window, Qt::Key_Return);
            QCOMPARE(tagField->property("text").toString(), QString());
        }
        QCOMPARE(m_app->session()->undoStack().count(), before);
        QCOMPARE(asset(1).marks.tags, QStringList{QStringLiteral("Beach")});

        photos()->select(3, false, false);
        QVERIFY(itemNamed(inspector, QStringLiteral("missingBlock"))->isVisible());
        // There is no file to show in its folder, so the button has to be off while the block
        // about the missing file is on.
        QVERIFY(!itemNamed(inspector, QStringLiteral("revealButton"))->isEnabled());

        // The view narrows to the bin's five photographs. Deleting that bin has to drop the filter
        // as well, or the view would filter by a bin that is not there; undo brings back the bin
        // but not the filter.
        photos()->setBinFilter(bin);
        QCOMPARE(photos()->count(), 5);
        m_app->deleteBin(bin);
        QCOMPARE(photos()->binFilter(), QString());
        QCOMPARE(photos()->count(), 7);
        m_app->undo();
        QCOMPARE(m_app->bins().size(), 1);
        QCOMPARE(photos()->binFilter(), QString());

        // The large preview steps through the view.
        photos()->select(0, false, false);
        auto* loupeButton = itemNamed(page(), QStringLiteral("loupeButton"));
        QVERIFY(loupeButton);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          loupeButton->mapToScene(QPointF(15, 15)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(page(), QStringLiteral("loupeView")), test::kWaitMs);
        auto* loupe = itemNamed(page(), QStringLiteral("loupeView"));
        QVERIFY(loupe);
        auto* next = itemNamed(loupe, QStringLiteral("nextButton"));
        QVERIFY(next);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          next->mapToScene(QPointF(15, 15)).toPoint());
        QCOMPARE(photos()->currentIndex(), 1);
        // The position counts from 1 and the model from 0, so index 1 reads as 2 of 7.
        QCOMPARE(itemNamed(loupe, QStringLiteral("loupePosition"))->property("text").toString(),
                 QStringLiteral("2 of 7"));
        QTRY_COMPARE_WITH_TIMEOUT(
            itemNamed(loupe, QStringLiteral("loupePicture"))->property("status").toInt(), 1,
            test::kWaitMs);
        auto* strip = itemNamed(loupe, QStringLiteral("filmstrip"));
        QVERIFY(strip);
        // The strip must follow a step made with the button, not just clicks on the strip itself.
        QCOMPARE(strip->property("currentIndex").toInt(), 1);
    }

    // Runs once the editor offers its clipboard and presets.
    void copyPasteAndPresetFromTheLibrary()
    {
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            BREVO_SKIP_MISSING_FIXTURE(
                "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        // The members are looked for by name in the class's meta-object, so this test still
        // compiles without them and is skipped, not failed. Methods have to be given with their
        // normalised argument types.
        const QMetaObject* editor = &EditorController::staticMetaObject;
        for (const char* member : {"canPaste", "presets"})
            if (editor->indexOfProperty(member) < 0)
                BREVO_SKIP(qPrintable(QStringLiteral("the editor has no property %1 yet")
                                          .arg(QLatin1String(member))));
        for (const char* member :
             {"copyEditsFrom(QString)", "pasteSettings()", "applyPreset(QString)"})
            if (editor->indexOfMethod(member) < 0)
                BREVO_SKIP(qPrintable(
                    QStringLiteral("the editor has no method %1 yet").arg(QLatin1String(member))));
        openLibrary();
        if (QTest::currentTestFailed()) return;
        DevelopSettings brighter;
        brighter.setValue(QStringLiteral("exposure"), 1);
        // Sets the recipe straight on the session, so that the test does not depend on the
        // editor's controls. Row 0 is the source; rows 1 and 2 start without edits and receive the
        // paste.
        m_app->session()->setEdits({{asset(0).id, brighter.toBytes()}}, QStringLiteral("Exposure"));
        photos()->select(0, false, false);
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // The copy has to be reported as ready before the paste key is sent, since a paste without
        // it would have nothing to apply.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->editor()->property("canPaste").toBool(), test::kWaitMs);
        photos()->select(1, false, false);
        photos()->select(2, true, false);
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(DevelopSettings::fromBytes(asset(1).recipe).value(QStringLiteral("exposure")),
                 1.0);
        QCOMPARE(DevelopSettings::fromBytes(asset(2).recipe).value(QStringLiteral("exposure")),
                 1.0);
        QVERIFY(inTile(1, "editedBadge")->isVisible());

        rightPress(2);
        // The press on row 2 falls inside the selection of rows 1 and 2, so the entry must name
        // both photographs.
        QCOMPARE(menuEntry("pasteEditsItem")->property("text").toString(),
                 QStringLiteral("Paste Edits to 2 Photos"));
        trigger("applyPresetItem");
        QObject* picker = menuEntry("presetPicker");
        QTRY_VERIFY_WITH_TIMEOUT(picker->property("opened").toBool(), test::kWaitMs);
        const QVariantList shown = picker->property("shown").toList();
        QVERIFY(!shown.isEmpty());
        // Takes whichever preset the picker lists first, so the test does not hang on the name or
        // order of the presets.
        const QString preset = shown.first().toMap().value(QStringLiteral("id")).toString();
        // Kept before the preset is applied: row 1 already carries the pasted exposure, so the
        // check below has to show a change from that recipe, not merely that there is one.
        const QByteArray before = asset(1).recipe;
        auto* list = picker->findChild<QQuickItem*>(QStringLiteral("presetList"));
        QVERIFY(list);
        QQuickItem* row = nullptr;
        // The list makes its rows when it is laid out, so both the call and the row it gives are
        // polled. The row stays null until it exists.
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(list, "itemAtIndex",
                                                           Q_RETURN_ARG(QQuickItem*, row),
                                                           Q_ARG(int, 0)) &&
                                     row,
                                 test::kWaitMs);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, row->mapToScene(QPointF(20, 18)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!picker->property("visible").toBool(), test::kWaitMs);
        QVERIFY2(asset(1).recipe != before, qPrintable(preset));
        QCOMPARE(m_app->undoText(),
                 QStringLiteral("Undo Preset: %1")
                     .arg(shown.first().toMap().value(QStringLiteral("name")).toString()));
    }

    // A file written anew under its name, or removed, by another program
    // shows so on its tile, by each way the library hears of it, the other
    // tiles unchanged.
    void aTileFollowsItsFileChangedElsewhere_data()
    {
        // The door is the way by which the library gets to know of the change: the program coming
        // to the front, or the photograph being opened in the editor.
        QTest::addColumn<QString>("door");
        QTest::addColumn<bool>("removed");
        QTest::newRow("back from another program") << QStringLiteral("activated") << false;
        QTest::newRow("opened in the editor") << QStringLiteral("editor") << false;
        QTest::newRow("removed, back from another program") << QStringLiteral("activated") << true;
    }

    void aTileFollowsItsFileChangedElsewhere()
    {
        QFETCH(QString, door);
        QFETCH(bool, removed);
        openPictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        if (QTest::currentTestFailed()) return;
        // Judges by the pixel drawn in the middle of the tile's picture, so a stale picture is
        // caught even when the model is right. A difference under 24 for each of red, green and
        // blue is allowed, as JPEG and scaling shift colours a little.
        const auto shows = [&](int row, QColor wanted) {
            QQuickItem* picture = inTile(row, "picture");
            if (!picture || !picture->isVisible() || picture->property("status").toInt() != 1)
                return false;
            const QColor c = m_window->grabWindow().pixelColor(
                picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2))
                    .toPoint());
            return qAbs(c.red() - wanted.red()) < 24 && qAbs(c.green() - wanted.green()) < 24 &&
                   qAbs(c.blue() - wanted.blue()) < 24;
        };
        // Dark cyan is the colour the made pictures start with. Seeing it first on both tiles
        // proves that the later colour comes from the changed file.
        QTRY_VERIFY_WITH_TIMEOUT(shows(0, Qt::darkCyan), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shows(1, Qt::darkCyan), test::kWaitMs);
        QImage other(8, 6, QImage::Format_RGB32);
        // Red is 250 here and 0 in dark cyan, far beyond the tolerance of 24, so the old and the
        // new picture cannot be mistaken for each other.
        other.fill(QColor(250, 200, 0));
        if (removed)
            QVERIFY(QFile::remove(asset(0).sourcePath));
        else
            QVERIFY(other.save(asset(0).sourcePath, "JPG"));
        if (door == QLatin1String("activated")) {
            // Emits the application's own signal as if the user had just come back from another
            // program, so the window does not really have to lose and regain the focus.
            QVERIFY(QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                              Q_ARG(Qt::ApplicationState, Qt::ApplicationActive)));
        } else {
            photos()->makeCurrent(0);
            QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
            QTRY_COMPARE_WITH_TIMEOUT(m_app->editor()->property("fileName").toString(),
                                      QStringLiteral("a.jpg"), test::kWaitMs);
            // Waits until the editor has finished with the file before going back, so that the
            // tile is judged after the editor's load and not during it.
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->editor()->property("loading").toBool(), test::kWaitMs);
            QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
            QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible(), test::kWaitMs);
        }
        if (removed) {
            // The tile may be made anew meanwhile, so the part is looked up on each poll and
            // checked for null before use.
            QTRY_VERIFY_WITH_TIMEOUT(inTile(0, "noPicture") && inTile(0, "noPicture")->isVisible(),
                                     test::kWaitMs);
            QCOMPARE(inTile<QObject>(0, "noPictureText")->property("text").toString(),
                     QStringLiteral("File not found"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shows(0, QColor(250, 200, 0)), test::kWaitMs);
        }
        QVERIFY(shows(1, Qt::darkCyan));
    }

    // A photograph whose stored recipe this version cannot read shows its own
    // mark, not the Edited badge, however its recipe cannot be read.
    void aRecipeThatDoesNotReadIsMarkedOnItsTile()
    {
        openPictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                      QStringLiteral("d.jpg")});
        if (QTest::currentTestFailed()) return;
        DevelopSettings brighter;
        brighter.setValue(QStringLiteral("exposure"), 1);
        // Row 0 gets a good recipe, row 1 one that is well formed but has a higher version number,
        // and row 2 one cut off in the middle. Row 3 gets none and must show neither mark.
        m_app->session()->setEdits({{asset(0).id, brighter.toBytes()},
                                    {asset(1).id, R"({"v":2,"exposure":1.5})"},
                                    {asset(2).id, R"({"v":1,"exposure":)"}},
                                   QStringLiteral("Edit"));
        // A frame made here lays the grid out, so its tiles know they are in view.
        m_window->grabWindow();
        // The expected state by row. No row has both marks: a recipe that cannot be read must not
        // pass for an ordinary edit.
        const bool unread[] = {false, true, true, false};
        const bool edited[] = {true, false, false, false};
        for (int row = 0; row < 4; ++row) {
            // Makes sure that the view's order is the project's here, since the rest of the loop
            // uses one number for both the asset and its tile.
            QCOMPARE(photos()->data(photos()->index(row), PhotoListModel::AssetIdRole).toString(),
                     asset(row).id);
            QVERIFY(tile(row));
            QCOMPARE(inTile(row, "editedBadge")->isVisible(), edited[row]);
            QQuickItem* mark = inTile(row, "recipeUnreadMark");
            QVERIFY(mark);
            QCOMPARE(mark->isVisible(), unread[row]);
            auto* badge = inTile<QObject>(row, "recipeUnreadBadge");
            // The mark is present on each tile and merely hidden, while the badge exists only on a
            // tile that needs it, so the one is tested by visibility and the other by null.
            QCOMPARE(badge != nullptr, unread[row]);
        }
    }

    // A click on a tile takes the keyboard back from the search field, and
    // Escape lets go of it, so the culling keys reach the photographs.
    // A photograph an export could not write stays named with its reason,
    // over the library and in the editor, after the passing message has gone,
    // until the photographer dismisses it.
    void exportFailuresStayUntilDismissed()
    {
        openPictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        if (QTest::currentTestFailed()) return;
        QFile damaged(m_photos + QStringLiteral("/b.jpg"));
        // Spoiled after the import: the project still lists the photograph and its file exists,
        // but the export cannot decode it.
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(damaged.write(QByteArray(4000, 'x')), 4000);
        damaged.close();
        photos()->selectAll();
        PhotoExportController* run = m_app->editor()->photoExport();
        // The spy is connected before the export starts, so that its end cannot pass unseen.
        QSignalSpy finished(&run->exportJob(), &PhotoExportJob::finished);
        run->exportSelection(m_dir->path() + QStringLiteral("/out"), QStringLiteral("jpg"));
        QVERIFY(finished.wait(test::kWaitMs));

        QQuickItem* bar = item("exportFailuresBar");
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), test::kWaitMs);
        // The toast has to be seen before its absence means anything; without this first wait the
        // next check could pass before it had ever appeared.
        QTRY_VERIFY_WITH_TIMEOUT(item("toast")->isVisible(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!item("toast")->isVisible(), test::kWaitMs);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->findChild<QQuickItem*>(QStringLiteral("noticeText"))->property("text"),
                 QVariant(QStringLiteral("2 photographs exported · 1 failed")));
        QCOMPARE(bar->findChild<QQuickItem*>(QStringLiteral("exportFailureList"))
                     ->property("count")
                     .toInt(),
                 1);
        // The entry starts with the file's name without its extension, followed by the reason.
        QVERIFY(run->exportFailures().first().startsWith(QLatin1String("b: ")));

        // The editor has the whole window: it shows them too, and dismisses them.
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        QQuickItem* inEditor = item("exportFailures");
        QVERIFY(inEditor);
        QTRY_VERIFY_WITH_TIMEOUT(inEditor->isVisible(), test::kWaitMs);
        click(inEditor->findChild<QQuickItem*>(QStringLiteral("exportReportDismiss")));
        QTRY_VERIFY_WITH_TIMEOUT(!inEditor->isVisible(), test::kWaitMs);
        // Both views show the same report of the controller, so dismissing it in the editor
        // empties it for the library too, as the last check of this test confirms.
        QVERIFY(run->exportReport().isEmpty());
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
        QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible(), test::kWaitMs);
        QVERIFY(!bar->isVisible());
    }

    // A notice over the library keeps its room while the pointer is on it or
    // on the page: a double-click on Dismiss closes it and leaves the toolbar
    // where it was, so the second click does not land on Remove. Once the
    // pointer has left for the sidebar the page takes the room back. The
    // failures of an export, which come when it ends, float over the page's
    // foot instead: the toolbar stays in reach and never moves, and their
    // place stays blank only while the pointer is on it.
    void aDoubleClickOnDismissLeavesTheToolbarWhereItWas_data()
    {
        // The first column is the object name of the Dismiss button to press, which also tells the
        // test which notice to bring about. The second puts the pointer on the grid before the
        // notice comes.
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("onGrid");
        QTest::newRow("failures of an export") << "exportReportDismiss" << false;
        QTest::newRow("failures of an export, the pointer on the grid")
            << "exportReportDismiss" << true;
        QTest::newRow("catalog set aside at start") << "startupNoticeDismiss" << false;
    }
    void aDoubleClickOnDismissLeavesTheToolbarWhereItWas()
    {
        QFETCH(QString, notice);
        QFETCH(bool, onGrid);
        const bool exporting = notice == QLatin1String("exportReportDismiss");
        // The bad catalog has to be in the profile before the controller is made, since the notice
        // about it belongs to the start.
        if (!exporting)
            QVERIFY(test::writeFile(root() + QStringLiteral("/AppData/catalog.db"),
                                    QByteArray(3000, 'x')));
        // Neither photograph reads, so an export of both fails on both.
        m_photos = m_dir->path() + QStringLiteral("/photos");
        QVERIFY(QDir().mkpath(m_photos));
        QList<PhotoAsset> list;
        for (const char* name : {"a.jpg", "b.jpg"}) {
            const QString path = m_photos + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(test::writeFile(path, QByteArray(4000, 'x')));
            list << photoAt(path);
        }
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        QCOMPARE(m_app->session()->addAssets(list), 2);
        showLibrary();
        if (QTest::currentTestFailed()) return;
        // A smaller window than the one showLibrary asks for; the positions compared below are all
        // taken after this.
        m_window->resize(1320, 820);
        photos()->selectAll();
        auto* remove = item("removeButton");
        QVERIFY(remove);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        // The place of the Remove button stands for the toolbar as a whole. Two reference values
        // are used: this one from before any export, and removeAt from just before the click.
        const QPointF removeBefore = remove->mapToScene(QPointF(0, 0));
        if (onGrid) {
            auto* grid = item("photoGrid");
            // Near the foot of the grid, 20 pixels above its lower edge, the part of the page
            // where the export's notice will float. The test goes on only when the page reports
            // that the room is held.
            QTest::mouseMove(m_window,
                             grid->mapToScene(QPointF(grid->width() / 2, grid->height() - 20))
                                 .toPoint());
            QTRY_VERIFY_WITH_TIMEOUT(item("noticeRoom")->property("held").toBool(), test::kWaitMs);
        }
        if (exporting) {
            PhotoExportController* run = m_app->editor()->photoExport();
            QSignalSpy finished(&run->exportJob(), &PhotoExportJob::finished);
            run->exportSelection(m_dir->path() + QStringLiteral("/out"), QStringLiteral("jpg"));
            QVERIFY(finished.wait(test::kWaitMs));
            QCOMPARE(run->exportReport(), QStringLiteral("0 photographs exported · 2 failed"));
        }
        auto* dismiss = item(qPrintable(notice));
        QVERIFY(dismiss);
        QTRY_VERIFY_WITH_TIMEOUT(dismiss->isVisible(), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        const QPoint at = dismiss->mapToScene(QPointF(dismiss->width() / 2, dismiss->height() / 2))
                              .toPoint();
        // In sight at once: nothing covers its Dismiss. With the pointer on
        // the grid it lies over the page, which has not moved.
        QVERIFY(isOrHolds(dismiss, topmostAt(m_window, at)));
        if (onGrid) QCOMPARE(remove->mapToScene(QPointF(0, 0)), removeBefore);
        // Tests the middle of a control by what a press there would meet, so a control that is
        // visible but covered by the notice does not count as in reach.
        const auto inReach = [&](const char* name) {
            auto* control = page()->findChild<QQuickItem*>(QLatin1String(name));
            const QPoint middle =
                control->mapToScene(QPointF(control->width() / 2, control->height() / 2))
                    .toPoint();
            return isOrHolds(control, topmostAt(m_window, middle));
        };
        if (exporting) {
            for (const char* control : {"searchField", "removeButton", "flagBox"})
                QVERIFY2(inReach(control), control);
            QCOMPARE(remove->mapToScene(QPointF(0, 0)), removeBefore);
        }

        // On the notice the page may move beneath it: the pointer is not there.
        QTest::mouseMove(m_window, at);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        QVERIFY(isOrHolds(dismiss, topmostAt(m_window, at)));
        // Measured with the pointer already on Dismiss and the layout settled, so any later
        // difference can come only from the clicks.
        const QPointF removeAt = remove->mapToScene(QPointF(0, 0));
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(!dismiss->isVisible(), test::kWaitMs);
        // The second click comes once the window has laid out the first one's effect.
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        // A second click that landed on Remove would have taken both selected photographs. The
        // selection is compared too, since a click on the grid would have changed it.
        QCOMPARE(m_app->session()->assets().size(), 2);
        QCOMPARE(photos()->selectedCount(), 2);
        QCOMPARE(remove->mapToScene(QPointF(0, 0)), removeAt);

        if (exporting) {
            // Off the blank place onto the page, the place goes, and nothing
            // above the toolbar is left.
            auto* grid = item("photoGrid");
            QTest::mouseMove(m_window,
                             grid->mapToScene(QPointF(grid->width() / 2, 20)).toPoint());
            // The place left blank goes only when the pointer leaves it, so the move onto the
            // upper part of the grid is needed before this can turn true.
            QTRY_VERIFY_WITH_TIMEOUT(!item("exportFailuresLeftPlace")->isVisible(),
                                     test::kWaitMs);
            QCOMPARE(remove->mapToScene(QPointF(0, 0)), removeBefore);
            QVERIFY(inReach("removeButton"));
            // The failures float over the page, so the room kept for notices above the toolbar
            // must have no height at all.
            QCOMPARE(item("noticeRoom")->height(), 0.0);
            return;
        }
        auto* sidebar = item("sidebar");
        QTest::mouseMove(m_window,
                         sidebar->mapToScene(QPointF(sidebar->width() / 2, sidebar->height() / 2))
                             .toPoint());
        // The startup notice did take room above the toolbar, so once that room is given back the
        // button must lie higher than at the time of the click.
        QTRY_VERIFY_WITH_TIMEOUT(remove->mapToScene(QPointF(0, 0)).y() < removeAt.y(),
                                 test::kWaitMs);
        QVERIFY(!item("noticeLeftPlace")->isVisible());
        if (onGrid) QCOMPARE(remove->mapToScene(QPointF(0, 0)), removeBefore);
        QCOMPARE(m_app->session()->assets().size(), 2);
    }

    // Tells where the keyboard is by what a key does: with the grid in charge, 3 and P set marks,
    // while in the search field they would change its text. So the field's text is compared after
    // the keys as well.
    void clickOrEscapeGivesTheKeysBackToTheGrid()
    {
        openPictures({QStringLiteral("leuven.jpg"), QStringLiteral("storm.jpg"),
                      QStringLiteral("grace.jpg")});
        if (QTest::currentTestFailed()) return;
        auto* search = page()->findChild<QQuickItem*>(QStringLiteral("searchField"));
        click(search, QPointF(20, 15));
        QTRY_VERIFY_WITH_TIMEOUT(search->hasActiveFocus(), test::kWaitMs);
        for (const char key : QByteArrayLiteral("storm"))
            QTest::keyClick(m_window, key);
        QTRY_COMPARE_WITH_TIMEOUT(photos()->count(), 1, test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(tile(0), test::kWaitMs);
        click(tile(0));
        QTest::keyClick(m_window, Qt::Key_3);
        // Of the three photographs only storm is in view, as tile 0, and it is number 1 in the
        // project.
        QCOMPARE(asset(1).marks.stars, 3);
        QCOMPARE(search->property("text").toString(), QStringLiteral("storm"));
        QCOMPARE(photos()->count(), 1);

        // Escape while typing gives the keyboard back and still takes its
        // step: the large preview closes, the selection stays.
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(page()->property("loupe").toBool(), test::kWaitMs);
        click(search, QPointF(20, 15));
        QTRY_VERIFY_WITH_TIMEOUT(search->hasActiveFocus(), test::kWaitMs);
        QTest::keyClick(m_window, Qt::Key_Escape);
        // Checked without waiting: a single Escape must do both things, leave the field and close
        // the preview, before the next key arrives.
        QVERIFY(!search->hasActiveFocus());
        QVERIFY(!page()->property("loupe").toBool());
        QTest::keyClick(m_window, Qt::Key_P);
        QCOMPARE(asset(1).marks.flag, 1);
        QCOMPARE(search->property("text").toString(), QStringLiteral("storm"));
        QCOMPARE(photos()->selectedCount(), 1);

        // A press where the grid has no tile takes the keyboard back too.
        click(search, QPointF(20, 15));
        QTRY_VERIFY_WITH_TIMEOUT(search->hasActiveFocus(), test::kWaitMs);
        auto* grid = m_window->findChild<QQuickItem*>(QStringLiteral("photoGrid"));
        // The one tile left by the search sits at the top left, so a point 60 pixels from the
        // lower right corner is bare grid.
        click(grid, QPointF(grid->width() - 60, grid->height() - 60));
        QVERIFY(!search->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_4);
        QCOMPARE(search->property("text").toString(), QStringLiteral("storm"));
    }

    // Up, Down, the page keys, Home and End move the selection and the details
    // through the grid by its rows, Shift grows the selection from its anchor
    // as with Left and Right, and the current tile comes into view; a text
    // field with the keyboard keeps them. A start is the tile clicked, by its
    // column and row; a row of -1 is the row below the first page.
    void gridKeysMoveTheSelectionInView_data()
    {
        // The landing place is given in words because the number of columns is known only once the
        // window is laid out; the test turns the word into a row. The start holds the column as x
        // and the row as y.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("typing");
        const auto to = [](const char* where) { return QString::fromLatin1(where); };
        QTest::newRow("Down") << int(Qt::Key_Down) << false << QPoint(2, 0) << to("row below")
                              << false;
        QTest::newRow("Up") << int(Qt::Key_Up) << false << QPoint(2, 2) << to("row above") << false;
        QTest::newRow("Up on the first row")
            << int(Qt::Key_Up) << false << QPoint(3, 0) << to("stay") << false;
        QTest::newRow("Page Down")
            << int(Qt::Key_PageDown) << false << QPoint(1, 0) << to("page below") << false;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << false << QPoint(1, -1)
                                 << to("page above") << false;
        QTest::newRow("Home") << int(Qt::Key_Home) << false << QPoint(3, 2) << to("first") << false;
        QTest::newRow("End") << int(Qt::Key_End) << false << QPoint(1, 0) << to("last") << false;
        QTest::newRow("Shift+Down")
            << int(Qt::Key_Down) << true << QPoint(2, 1) << to("row below") << false;
        QTest::newRow("Shift+Up") << int(Qt::Key_Up) << true << QPoint(2, 1) << to("row above")
                                  << false;
        QTest::newRow("Shift+End")
            << int(Qt::Key_End) << true << QPoint(2, 1) << to("last") << false;
        QTest::newRow("Shift+Left")
            << int(Qt::Key_Left) << true << QPoint(2, 1) << to("left") << false;
        QTest::newRow("Down while typing")
            << int(Qt::Key_Down) << false << QPoint(2, 0) << to("stay") << true;
        QTest::newRow("Page Down while typing")
            << int(Qt::Key_PageDown) << false << QPoint(2, 0) << to("stay") << true;
    }

    void gridKeysMoveTheSelectionInView()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QPoint, start);
        QFETCH(QString, to);
        QFETCH(bool, typing);
        QStringList names;
        // Padded with zeros, p00.jpg to p59.jpg, so that the order by name is the order by number.
        for (int i = 0; i < 60; ++i)
            names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        openPictures(names);
        if (QTest::currentTestFailed()) return;
        QQuickItem* grid = item("photoGrid");
        // The page lays out its full size a moment after it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(tile(0) && grid->property("columns").toInt() > 3, test::kWaitMs);
        const int columns = grid->property("columns").toInt();
        const int cellHeight = grid->property("cellHeight").toInt();
        // Whole rows that fit in the view, rounded down. It is the step the page keys are expected
        // to take.
        const int shown = int(grid->height()) / cellHeight;
        // Enough rows for a page below the start and one above it.
        QVERIFY2(shown >= 1 && 60 / columns > 2 * shown + 2,
                 qPrintable(QStringLiteral("%1 columns, %2 rows").arg(columns).arg(shown)));
        // Starting one row below the first page keeps Page Up from running into the top. With 7
        // columns and 2 rows in view, column 1 gives row 3 and photograph 22; a page up is 14
        // less, photograph 8, in row 1.
        const int startRow = start.y() < 0 ? shown + 1 : start.y();
        const int from = startRow * columns + start.x();
        // A row scrolled far away may have no tile, which counts as not in view. Half a pixel is
        // allowed at both edges for positions that are not whole numbers.
        const auto inView = [&](int row) {
            QQuickItem* t = tile(row);
            if (!t || !t->isVisible()) return false;
            const QRectF r = t->mapRectToItem(grid, QRectF(0, 0, t->width(), t->height()));
            return r.top() >= -0.5 && r.bottom() <= grid->height() + 0.5;
        };
        // Selecting the row scrolls it into view so that it can be clicked. The click is then what
        // gives the grid the keyboard and sets the anchor Shift works from.
        photos()->select(from, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(inView(from), test::kWaitMs);
        click(tile(from));
        QCOMPARE(photos()->currentIndex(), from);
        if (typing) {
            auto* search = page()->findChild<QQuickItem*>(QStringLiteral("searchField"));
            click(search, QPointF(20, 15));
            QTRY_VERIFY_WITH_TIMEOUT(search->hasActiveFocus(), test::kWaitMs);
        }

        QTest::keyClick(m_window, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        // All landing places are worked out, and the data row picks one. With 7 columns and a
        // start at column 2 of row 1, photograph 9, the row below is 16 and the row above is 2.
        const QHash<QString, int> landing = {
            {QStringLiteral("row below"), from + columns},
            {QStringLiteral("row above"), from - columns},
            {QStringLiteral("page below"), from + shown * columns},
            {QStringLiteral("page above"), from - shown * columns},
            {QStringLiteral("first"), 0},
            {QStringLiteral("last"), photos()->count() - 1},
            {QStringLiteral("left"), from - 1},
            {QStringLiteral("stay"), from},
        };
        // An unknown word would otherwise read as 0 and pass for the first photograph.
        QVERIFY(landing.contains(to));
        const int expected = landing.value(to);
        QSet<QString> selected;
        // With Shift the whole run between start and landing is expected, both ends included and
        // in either direction: from 9 to 16 that is eight photographs. Without it only the landing
        // row is.
        for (int row = shift ? std::min(from, expected) : expected;
             row <= (shift ? std::max(from, expected) : expected); ++row)
            selected.insert(photos()->describe(row).value(QStringLiteral("assetId")).toString());
        QCOMPARE(photos()->currentIndex(), expected);
        // Ids are compared as a set, so the order in which the rows were selected does not matter.
        QCOMPARE(photos()->selectedIds(), selected);
        const QString current =
            photos()->describe(expected).value(QStringLiteral("assetId")).toString();
        // The details must follow the keys as well as the selection does, so the inspector's own
        // data is asked which photograph it describes.
        QTRY_COMPARE_WITH_TIMEOUT(item("inspectorPane")
                                      ->property("info")
                                      .toMap()
                                      .value(QStringLiteral("assetId"))
                                      .toString(),
                                  current, test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(inView(expected), test::kWaitMs);
    }

    // Ctrl+Q closes the window, which saves the changes and closes the project.
    void quitKeyClosesAsTheWindowDoes()
    {
        openPictures({QStringLiteral("a.jpg")});
        if (QTest::currentTestFailed()) return;
        // Otherwise Qt would end the application when the test's window closes, and the tests
        // after this one could not run their event loops.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        auto* file = m_window->findChild<QObject*>(QStringLiteral("fileMenu"));
        QVERIFY(file);
        const int count = file->property("count").toInt();
        // Menu entries are reached by their index through the menu's own function, since the
        // separator checked below has no text to be found by.
        const auto entry = [file](int index) {
            QQuickItem* at = nullptr;
            QMetaObject::invokeMethod(file, "itemAt", Q_RETURN_ARG(QQuickItem*, at),
                                      Q_ARG(int, index));
            return at;
        };
        QCOMPARE(entry(count - 1)->objectName(), QStringLiteral("quitItem"));
        QCOMPARE(entry(count - 1)->property("text").toString(), QStringLiteral("Quit"));
        QCOMPARE(entry(count - 1)->property("hint").toString(), QStringLiteral("Ctrl+Q"));
        QVERIFY(QByteArray(entry(count - 2)->metaObject()->className()).contains("Separator"));

        // Read before the project is closed, because it is needed afterwards to look into the
        // saved file.
        const QString path = m_app->projectPath();
        m_app->setProjectName(QStringLiteral("Wedding day"));
        // The change must be unsaved at this point, or the name found in the file at the end would
        // not prove that closing saved it.
        QCOMPARE(m_app->saveState(), QStringLiteral("dirty"));
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), test::kWaitMs);
        QVERIFY(!m_app->hasProject());
        // Reads the name back from the project on disk, not from the controller, which no longer
        // has a project.
        QCOMPARE(projectNameIn(path), QStringLiteral("Wedding day"));
    }

    // Removing every photograph of the folder chosen in the folder filter
    // turns the filter off, so the others show.
    void filterOnAFolderNoLongerThereIsCleared()
    {
        openPictures({QStringLiteral("day/one.jpg"), QStringLiteral("day/two.jpg"),
                      QStringLiteral("night/three.jpg")});
        if (QTest::currentTestFailed()) return;
        QQuickItem* folders = item("folderBox");
        QTRY_VERIFY_WITH_TIMEOUT(folders->isVisible(), test::kWaitMs);
        // The filter is set to the folder of the third picture, the only one in night, so one of
        // the three photographs stays in view.
        photos()->setFolderFilter(PhotoListModel::folderKey(asset(2)));
        QTRY_COMPARE_WITH_TIMEOUT(photos()->count(), 1, test::kWaitMs);
        click(tile(0));
        // Select all reaches just the photographs the filter shows, so Delete takes one and leaves
        // two.
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Delete);
        QCOMPARE(m_app->session()->assets().size(), 2);
        // With its last photograph gone the folder cannot be chosen any more. A filter left on it
        // would show an empty library with no entry to explain it.
        QCOMPARE(photos()->folderFilter(), QString());
        QVERIFY(!photos()->filtersActive());
        QCOMPARE(photos()->count(), 2);
        // The two left share one folder, so there is nothing to choose between and the box goes.
        QTRY_VERIFY_WITH_TIMEOUT(!folders->isVisible(), test::kWaitMs);
    }

    // At the window's first size the filters, the order and its direction
    // share one row, also with a folder box among them.
    void sortDirectionStaysOnTheFilterRow_data()
    {
        // The number of folders decides whether the folder box appears, so the two rows cover the
        // filter row with and without it.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one folder")
            << QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
        QTest::newRow("two folders")
            << QStringList{QStringLiteral("day/a.jpg"), QStringLiteral("night/b.jpg")};
    }

    void sortDirectionStaysOnTheFilterRow()
    {
        QFETCH(QStringList, names);
        openShoot(names);
        if (QTest::currentTestFailed()) return;
        m_window->resize(1320, 820);
        QQuickItem* row = item("filterRow");
        const auto in = [row](const char* name) {
            return row->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        // The boxes appear because openShoot gives the photographs two cameras and two days; with
        // one of each there would be nothing to filter by.
        QTRY_VERIFY_WITH_TIMEOUT(in("cameraBox")->isVisible() && in("dayBox")->isVisible(),
                                 test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(row->mapToScene({row->width(), 0}).x() <= 1320, test::kWaitMs);
        const auto top = [&in](const char* name) { return in(name)->mapToScene({0, 0}).y(); };
        // Equal tops mean one shared row: a control wrapped to the next line would lie lower than
        // the search field.
        QTRY_COMPARE_WITH_TIMEOUT(top("directionButton"), top("searchField"), test::kWaitMs);
        QCOMPARE(top("sortBox"), top("searchField"));
    }

    // A project of photographs at these paths, taken on two days with two
    // cameras of long names.
    void openShoot(const QStringList& names)
    {
        m_photos = m_dir->path() + QStringLiteral("/photos");
        QList<PhotoAsset> list;
        for (const QString& name : names) {
            writePicture(m_photos + QLatin1Char('/') + name);
            PhotoAsset photo = photoAt(m_photos + QLatin1Char('/') + name);
            photo.metadata.cameraMake = QStringLiteral("Canon");
            // The list still lacks the photograph being made, so it is empty for the first, which
            // gets the longest name; the others share the second camera.
            photo.metadata.cameraModel = list.isEmpty()
                                             ? QStringLiteral("Canon EOS DIGITAL REBEL XTi")
                                             : QStringLiteral("Canon EOS 5D Mark IV");
            // The day comes from the number of photographs made before: 0, 1 and 2 give 1, 2 and 1
            // June, so two days at most however many names there are.
            photo.metadata.capturedAt =
                QDateTime(QDate(2024, 6, 1 + list.size() % 2), QTime(10, 0), Qt::UTC);
            photo.hasMetadata = true;
            list << photo;
        }
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        QCOMPARE(m_app->session()->addAssets(list), list.size());
        showLibrary();
    }

    // Whatever filter is on, the filters, the order and its direction stand
    // on one row, none over the next and every label whole, and the grid and
    // the bins below stay where they were.
    void filterRowStaysOneRowWithAnyFilter_data()
    {
        // Two sizes with two themes make four rows, each named after its size and theme.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("theme");
        for (const QSize size : {QSize(1320, 820), QSize(1920, 1080)})
            for (const char* theme : {"dark", "light"})
                QTest::addRow("%dx%d, %s", size.width(), size.height(), theme)
                    << size << QString::fromLatin1(theme);
    }

    void filterRowStaysOneRowWithAnyFilter()
    {
        QFETCH(QSize, size);
        QFETCH(QString, theme);
        openShoot({QStringLiteral("day/a.jpg"), QStringLiteral("night/b.jpg"),
                   QStringLiteral("night/c.jpg")});
        if (QTest::currentTestFailed()) return;
        m_app->setThemeMode(theme);
        QCOMPARE(m_app->darkTheme(), theme == QLatin1String("dark"));
        // The sidebar open, as it starts, leaves the row its least room.
        m_app->setSidebarCollapsed(false);
        m_window->resize(size);
        QQuickItem* row = item("filterRow");
        // The right edge of the page reaches the window's width only when the layout has caught up
        // with the resize; measuring earlier would compare old positions.
        QTRY_COMPARE_WITH_TIMEOUT(page()->width() + page()->mapToScene({0, 0}).x(),
                                  qreal(size.width()), test::kWaitMs);
        QVERIFY(page()->mapToScene({0, 0}).x() > 200);
        QTRY_VERIFY_WITH_TIMEOUT(item("cameraBox")->isVisible() && item("dayBox")->isVisible() &&
                                     item("folderBox")->isVisible(),
                                 test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        const auto top = [](QQuickItem* i) { return i->mapToScene({0, 0}).y(); };
        // Taken with no filter on, as the measure for each filter below. A filter row that wrapped
        // or grew would push the grid down.
        const qreal gridTop = top(item("photoGrid"));
        const qreal binsTop = top(item("binsPane"));
        // Property names of the photo model with a value for each. The camera comes twice, since
        // its two names differ in length and ask for different widths.
        const QList<std::pair<const char*, QVariant>> filters{
            {"filterText", QStringLiteral("a")},
            {"minStars", 2},
            {"labelFilter", QStringLiteral("red")},
            {"flagFilter", QStringLiteral("unflagged")},
            {"folderFilter", PhotoListModel::folderKey(asset(1))},
            {"dayFilter", QStringLiteral("2024-06-02")},
            {"cameraFilter", QStringLiteral("Canon EOS DIGITAL REBEL XTi")},
            {"cameraFilter", QStringLiteral("Canon EOS 5D Mark IV")},
            {"unusedOnly", true}};
        for (const auto& [filter, value] : filters) {
            // setProperty is false for a name the class does not declare, so a misspelt filter
            // fails here and does not pass as a filter without effect.
            QVERIFY(photos()->setProperty(filter, value));
            QVERIFY(photos()->filtersActive());
            QTRY_VERIFY_WITH_TIMEOUT(item("clearButton")->isVisible(), test::kWaitMs);
            QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
            // Added to the failure messages, so that a failure names the filter, its value and the
            // fit of the row at that time.
            const QByteArray at = QByteArray(filter) + ' ' + value.toString().toUtf8() + " fit " +
                                  QByteArray::number(row->property("fit").toDouble());
            // The row's children in their order from left to right. Hidden ones and those no wider
            // than a pixel take no part, as they cannot be seen to overlap anything.
            QList<QQuickItem*> shown;
            for (QQuickItem* child : row->childItems())
                if (child->isVisible() && child->width() > 1) shown << child;
            for (int i = 0; i < shown.size(); ++i) {
                // Middles are compared and not tops, because the controls may differ in height and
                // still stand on one row. Less than a pixel of difference is allowed.
                QVERIFY2(qAbs(top(shown[i]) + shown[i]->height() / 2 -
                              top(shown[0]) - shown[0]->height() / 2) < 1,
                         at + ' ' + shown[i]->objectName().toUtf8());
                // The right edge of one control may touch the left edge of the next but not pass
                // it.
                if (i > 0)
                    QVERIFY2(shown[i - 1]->mapToScene({shown[i - 1]->width(), 0}).x() <=
                                 shown[i]->mapToScene({0, 0}).x(),
                             at + ' ' + shown[i]->objectName().toUtf8());
            }
            QVERIFY2(row->mapToScene({row->width(), 0}).x() <= size.width(), at);
            QCOMPARE(top(item("photoGrid")), gridTop);
            QCOMPARE(top(item("binsPane")), binsTop);
            // Every label is whole while the row has room for them all; the
            // short row narrows the boxes only for the longest camera names.
            const bool room = row->property("fit").toDouble() >= 1;
            // The wide window must have room for everything with any of the filters; only the
            // short one may fall below a fit of 1.
            QVERIFY2(room || size.width() < 1920, at);
            for (const char* box : {"flagBox", "folderBox", "dayBox", "cameraBox", "sortBox"}) {
                auto* text = item(box)->findChild<QQuickItem*>(QStringLiteral("comboText"));
                QVERIFY2(text && (!room || !text->property("truncated").toBool()), at + ' ' + box);
            }
            // On the short window too, a shortage of room is accepted for a camera filter alone.
            if (size.width() < 1920 && filter != QByteArrayLiteral("cameraFilter"))
                QVERIFY2(room, at);
            // Its hint may yield to a chosen value on the short row; typed text never.
            QQuickItem* search = item("searchField");
            // The field may be narrower than it asks only on the short window and only while it is
            // empty.
            if (size.width() >= 1920 || !photos()->filterText().isEmpty())
                QVERIFY2(search->width() >= search->implicitWidth(), at);
            // Each filter is judged by itself, so the last one is taken off before the next goes
            // on.
            photos()->clearFilters();
        }
    }

    // At the narrowest window, with the sidebar open or folded, a filter left
    // at its all-entry reads it whole and a chosen one reads at least as much.
    void theNarrowestWindowReadsEveryFilter_data()
    {
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("sidebar open") << true;
        QTest::newRow("sidebar folded") << false;
    }
    void theNarrowestWindowReadsEveryFilter()
    {
        QFETCH(bool, sidebar);
        openShoot({QStringLiteral("day/a.jpg"), QStringLiteral("night/b.jpg"),
                   QStringLiteral("night/c.jpg")});
        if (QTest::currentTestFailed()) return;
        // The controller's setting is the opposite of the column: it says folded, the column says
        // open.
        m_app->setSidebarCollapsed(!sidebar);
        const QSize size(940, 600);
        m_window->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(page()->width() + page()->mapToScene({0, 0}).x(),
                                  qreal(size.width()), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("cameraBox")->isVisible() && item("dayBox")->isVisible() &&
                                     item("folderBox")->isVisible(),
                                 test::kWaitMs);
        QQuickItem* row = item("filterRow");
        const auto boxText = [this](const char* box) {
            return item(box)->findChild<QQuickItem*>(QStringLiteral("comboText"));
        };
        // A failed check leaves only this lambda and is still recorded for the test. The text
        // passed in tells which of the two states it was.
        const auto check = [&](const QByteArray& at) {
            QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
            for (const char* box : {"flagBox", "folderBox", "dayBox", "cameraBox"}) {
                QQuickItem* text = boxText(box);
                // A short label must have its full width, a long one at least 60: one that asks
                // for 45 needs 45, one that asks for 180 may be cut down to 60.
                QVERIFY2(text->width() >= std::min(text->implicitWidth(), qreal(60)),
                         at + ' ' + box);
                // Index 0 is the entry for all, and a negative index means none is chosen. Such a
                // box must show its text uncut, whatever the window's width.
                if (item(box)->property("currentIndex").toInt() <= 0)
                    QVERIFY2(!text->property("truncated").toBool(), at + ' ' + box);
            }
            QVERIFY2(row->mapToScene({row->width(), 0}).x() <= size.width(), at);
        };
        check("no filter");
        QVERIFY(photos()->setProperty("cameraFilter", QStringLiteral("Canon EOS 5D Mark IV")));
        QTRY_VERIFY_WITH_TIMEOUT(item("clearButton")->isVisible(), test::kWaitMs);
        check("a camera chosen");
    }

    // The entry of an open menu whose text is this.
    static QQuickItem* entryTexted(QObject* menu, const QString& text)
    {
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* at = nullptr;
            // The result may be null, and a separator has no text property, which reads as an
            // empty string, so neither can match a real text. Null is returned when no entry
            // matches, which lets callers poll.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
            if (at && at->property("text").toString() == text) return at;
        }
        return nullptr;
    }

    // Whatever the bin already held, choosing it in the bin menu closes the
    // menus, and the next keys go to the photographs.
    void binMenuClosesAndGivesTheKeysBack_data()
    {
        // The second column holds the rows put in the bin beforehand, the third the number the
        // chosen bin must have afterwards. It is 2 throughout, as the two selected photographs are
        // not added twice.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<int>("inBin");
        QTest::newRow("bin gains both") << QStringLiteral("Keep") << QList<int>{} << 2;
        QTest::newRow("bin gains one") << QStringLiteral("Keep") << QList<int>{1} << 2;
        QTest::newRow("bin holds both") << QStringLiteral("Keep") << QList<int>{0, 1} << 2;
        QTest::newRow("new bin") << QStringLiteral("New Bin from Selection") << QList<int>{} << 2;
    }

    void binMenuClosesAndGivesTheKeysBack()
    {
        QFETCH(QString, entry);
        QFETCH(QList<int>, held);
        QFETCH(int, inBin);
        openPictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                      QStringLiteral("d.jpg")});
        if (QTest::currentTestFailed()) return;
        const QString keep = m_app->createBin(QStringLiteral("Keep"));
        // The first row starts the selection and later ones add to it. With an empty list nothing
        // is selected and nothing is added.
        for (int i = 0; i < held.size(); ++i)
            photos()->select(held[i], i > 0, false);
        if (!held.isEmpty()) m_app->addSelectionToBin(keep);
        QTRY_VERIFY_WITH_TIMEOUT(tile(1), test::kWaitMs);
        click(tile(0));
        // A click with Ctrl adds the second tile, so rows 0 and 1 are selected whatever was put in
        // the bin before.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::ControlModifier,
                          tile(1)->mapToScene(QPointF(40, 40)).toPoint());
        QCOMPARE(photos()->selectedCount(), 2);
        rightPress(1);
        click(qobject_cast<QQuickItem*>(menuEntry("addToBinItem")));
        QObject* binMenu = menuEntry("binMenu");
        QTRY_VERIFY_WITH_TIMEOUT(binMenu->property("opened").toBool(), test::kWaitMs);
        QQuickItem* chosen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chosen = entryTexted(binMenu, entry)), test::kWaitMs);
        click(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(!binMenu->property("visible").toBool(), test::kWaitMs);
        // Closing the submenu alone would not do: the photo menu beneath it would still hold the
        // keys.
        QVERIFY(!menuEntry("photoContextMenu")->property("visible").toBool());
        const QList<Bin> bins = m_app->session()->bins();
        // The last bin is the one just made when a new one was chosen; in the other rows Keep is
        // the only bin.
        QCOMPARE(bins.last().assetIds.size(), inBin);
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(page()->property("loupe").toBool(), test::kWaitMs);
        QTest::keyClick(m_window, Qt::Key_Right);
        // The right press made row 1 current, so Right in the large preview must lead to row 2. A
        // menu still holding the keyboard would have taken both keys.
        QCOMPARE(photos()->currentIndex(), 2);
    }

    // The project's own count, whatever the library's view shows.
    void homeAndProjectsCountTheWholeProject_data()
    {
        // Two rows carry no value, because a bin's id and a folder's key exist only once the
        // project is open; the test fills them in.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("search, one") << QStringLiteral("filterText") << QVariant("a.jpg") << 1;
        QTest::newRow("search, none") << QStringLiteral("filterText") << QVariant("zzz") << 0;
        QTest::newRow("rating") << QStringLiteral("minStars") << QVariant(3) << 0;
        QTest::newRow("label") << QStringLiteral("labelFilter") << QVariant("red") << 0;
        QTest::newRow("flag") << QStringLiteral("flagFilter") << QVariant("pick") << 0;
        QTest::newRow("missing") << QStringLiteral("missingOnly") << QVariant(true) << 0;
        QTest::newRow("unused") << QStringLiteral("unusedOnly") << QVariant(true) << 3;
        QTest::newRow("bin") << QStringLiteral("binFilter") << QVariant() << 0;
        QTest::newRow("folder") << QStringLiteral("folderFilter") << QVariant() << 1;
    }

    void homeAndProjectsCountTheWholeProject()
    {
        QFETCH(QString, filter);
        QFETCH(QVariant, value);
        QFETCH(int, shown);
        openPictures({QStringLiteral("day/a.jpg"), QStringLiteral("day/b.jpg"),
                      QStringLiteral("night/c.jpg")});
        if (QTest::currentTestFailed()) return;
        // A bin without photographs, so the view becomes empty while the project still has three.
        if (filter == QLatin1String("binFilter"))
            value = m_app->createBin(QStringLiteral("Empty"));
        if (filter == QLatin1String("folderFilter"))
            value = PhotoListModel::folderKey(asset(2));
        QVERIFY(photos()->setProperty(filter.toLatin1().constData(), value));
        // Confirms that the filter really narrows the view as planned, since the counts below
        // would otherwise be right without proving anything.
        QCOMPARE(photos()->count(), shown);
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("home")));
        QQuickItem* details = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((details = item("cardDetails")) && details->isVisible(),
                                 test::kWaitMs);
        // Only the start is compared, as the text goes on with other details after the number of
        // photographs.
        QVERIFY2(details->property("text").toString().startsWith(QStringLiteral("3 photos  ·  ")),
                 qPrintable(details->property("text").toString()));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("projects")));
        QQuickItem* value2 = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((value2 = item("photosValue")) && value2->isVisible(),
                                 test::kWaitMs);
        QCOMPARE(value2->property("text").toString(), QStringLiteral("3"));
    }

    // The library's toolbar fits a window size chosen while another page was
    // shown: every button as wide as it asks, none over the next.
    void toolbarFitsASizeChosenOnAnotherPage_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        const QSize large(1920, 1080), small(1320, 820);
        // Five pages, each with a change to the smaller and to the larger size, make ten rows. The
        // library itself is among them as the case where the page stays in sight.
        for (const char* where : {"library", "home", "album", "settings", "projects"}) {
            QTest::addRow("%s, smaller", where) << QString::fromLatin1(where) << large << small;
            QTest::addRow("%s, larger", where) << QString::fromLatin1(where) << small << large;
        }
    }

    void toolbarFitsASizeChosenOnAnotherPage()
    {
        QFETCH(QString, where);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        openPictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        if (QTest::currentTestFailed()) return;
        photos()->select(0, false, false);
        m_window->resize(from);
        // The page must have taken up the first size before it is left, so that it really has an
        // old layout to correct afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(page()->width() + page()->mapToScene({0, 0}).x(),
                                  qreal(from.width()), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, where));
        // The page has to be hidden before the resize unless it is the one being shown; otherwise
        // it would be laid out in the usual way and the case would not arise.
        QTRY_COMPARE_WITH_TIMEOUT(page()->isVisible(), where == QLatin1String("library"),
                                  test::kWaitMs);
        m_window->resize(to);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), to.width(), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
        QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible(), test::kWaitMs);
        // Back on the page, its right edge must meet the new width before any button is measured.
        QTRY_COMPARE_WITH_TIMEOUT(page()->width() + page()->mapToScene({0, 0}).x(),
                                  qreal(to.width()), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(m_window, test::kWaitMs));
        const bool compact = page()->property("compact").toBool();
        QQuickItem* last = nullptr;
        // The names stand in the order of the buttons from left to right; the check on overlaps
        // compares each with the one before it.
        for (const char* name : {"loupeButton", "editButton", "addPhotosButton", "addFolderButton",
                                 "removeButton", "infoButton"}) {
            QQuickItem* button = item(name);
            QVERIFY2(button, name);
            // In the compact layout no button has a text. Otherwise all but the two that show an
            // icon alone, loupeButton and infoButton, must have one.
            QCOMPARE(button->property("text").toString().isEmpty(),
                     compact || !QByteArray(name).endsWith("Button") ||
                         QByteArray(name) == "loupeButton" || QByteArray(name) == "infoButton");
            // Waits until a button has exactly the width it asks for, since its left and right
            // edges are measured right after.
            QTRY_COMPARE_WITH_TIMEOUT(button->width(), button->implicitWidth(), 60000);
            const qreal left = button->mapToScene({0, 0}).x();
            if (last) QVERIFY2(last->mapToScene({last->width(), 0}).x() <= left, name);
            last = button;
        }
        QVERIFY(last->mapToScene({last->width(), 0}).x() <= to.width());
    }

    // The window's built-in dialog of that class, shown.
    // A right press on a tile of a selection that has no current photograph
    // keeps the selection and makes that tile current, as a click would, so
    // the commands on the selection are on.
    void rightPressOnASelectionWithoutACurrentMakesItCurrent_data()
    {
        // The column says how the selection comes to have no current photograph, the number how
        // many photographs it holds then.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("selected");
        QTest::newRow("escape, then select all") << QStringLiteral("escape") << 4;
        QTest::newRow("invert selection") << QStringLiteral("invert") << 3;
        QTest::newRow("filter hid the current") << QStringLiteral("filter") << 3;
    }

    void rightPressOnASelectionWithoutACurrentMakesItCurrent()
    {
        QFETCH(QString, how);
        QFETCH(int, selected);
        openPictures({QStringLiteral("a.jpg"), QStringLiteral("b2.jpg"), QStringLiteral("c2.jpg"),
                      QStringLiteral("d2.jpg")});
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(tile(3), test::kWaitMs);
        // Makes row 0 current first, so that each of the ways below has a current photograph to
        // lose.
        click(tile(0));
        if (how == QLatin1String("escape")) {
            QTest::keyClick(m_window, Qt::Key_Escape);
        } else if (how == QLatin1String("invert")) {
            // Inverting turns off row 0, the only one selected, and selects the other three, so no
            // select all is needed after it.
            QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            // The name a.jpg has no 2 in it, so the filter hides the current photograph and leaves
            // three. The click on bare grid gives the grid the keyboard for select all.
            photos()->setFilterText(QStringLiteral("2"));
            QTRY_COMPARE_WITH_TIMEOUT(photos()->count(), 3, test::kWaitMs);
            auto* grid = item("photoGrid");
            click(grid, QPointF(grid->width() - 60, grid->height() - 60));
        }
        if (how != QLatin1String("invert")) QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        // The state the test is about: a selection is there, but no photograph is current. Without
        // this check the right press could seem to work because one still was.
        QCOMPARE(photos()->currentIndex(), -1);
        QCOMPARE(photos()->selectedCount(), selected);
        rightPress(2);
        QCOMPARE(photos()->currentIndex(), 2);
        QCOMPARE(photos()->selectedCount(), selected);
        // These entries act on the current photograph or the selection and would be off if the
        // press had not made the tile current.
        for (const char* name : {"openInEditorItem", "largePreviewItem", "addToBinItem",
                                 "revealItem", "removeItem"})
            QVERIFY2(menuEntry(name)->property("enabled").toBool(), name);
        QVERIFY(!page()->property("info").isNull());
        // The page's details must describe a photograph too. An empty map is not null, so both are
        // checked.
        QVERIFY(!page()->property("info").toMap().isEmpty());
    }
};

// Makes the program's entry point for the class. The generated moc source is included after it
// because the class with Q_OBJECT is defined here and not in a header.
BREVO_TEST_MAIN(TestLibraryWindow)
#include "tst_librarywindow.moc"
