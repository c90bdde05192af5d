/*
 * Exercises the template library, layout matching and spread editing of the album through a Desk,
 * a fixture that holds a temporary catalog, a project session, the album controller and the
 * template controller under test. A typical test seeds the catalog with its own templates, designs
 * an album, calls the template controller, and then reads the result back from the session's
 * album, the undo stack and the text sent with the notify signal. The relayout hook of the album
 * controller leads back into the template controller, so a change of page format also runs through
 * the code tested here. Order matters in the fixture: photographs are added before the spreads
 * that name them, and the controllers let go of a session before it is replaced or destroyed.
 */
#include "albumcontroller.h"
#include "albumops.h"
#include "builtintemplates.h"
#include "catalog.h"
#include "layerlooks.h"
#include "paths.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "skips.h"
#include "templatecontroller.h"
#include "templatefiles.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSignalSpy>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <cmath>
#include <memory>

using namespace brevo;

namespace
{
// A user template of single pages laid out by one block.
AlbumTemplate pageTemplate(const QString& id, const QString& name, const QString& layout,
                           const QString& category = {})
{
    // The parsed layout is dereferenced without a check, so the text passed in must be a valid
    // layout such as "H(P,P)". Margin and spacing are zero so that tests can state frame positions
    // exactly and see at once when a margin or an album gap has been put on top.
    AlbumTemplate t;
    t.id = id;
    t.name = name;
    t.category = category;
    t.spread = false;
    t.margin = 0;
    t.spacing = 0;
    t.blocks = {{QStringLiteral("page"), *TemplateNode::fromText(layout).value}};
    return t;
}

// A user template of single pages with one free frame of this aspect.
AlbumTemplate slotTemplate(const QString& id, double aspect)
{
    // Starts from a one-photograph block template only to get the common fields, then drops the
    // blocks so that the single free frame is the whole layout.
    AlbumTemplate t = pageTemplate(id, id, QStringLiteral("P"));
    t.blocks.clear();
    TemplateSlot slot;
    // The box is half as high as the page and aspect times that in width: an aspect of 1.5 gives
    // 0.75 by 0.5, with its right edge at 0.85. The frame has the requested aspect only on a
    // square page; on another page it is stretched with the page.
    slot.box = QRectF(0.1, 0.1, 0.5 * aspect, 0.5);
    slot.layer = albumops::makeFrame(QRectF(0, 0, 10, 10));
    t.slotList = {slot};
    return t;
}

AlbumLayer photoFrame(const QString& asset)
{
    // Each frame gets the same rectangle, so several of them on one spread lie exactly on top of
    // each other. Tests that care about position move them apart first.
    AlbumLayer layer = albumops::makeFrame(QRectF(10, 10, 50, 50));
    layer.asset = asset;
    return layer;
}

AlbumSpread spreadOf(const QStringList& assets, const QList<AlbumLayer>& extra = {})
{
    // The photographs go in first and the extra layers after them, which puts the extras above the
    // photographs in the stack.
    AlbumSpread spread = albumops::makeSpread();
    for (const QString& id : assets)
        spread.layers << photoFrame(id);
    spread.layers += extra;
    return spread;
}

QStringList idsOf(const QVariantList& maps)
{
    // A map without an id adds an empty string instead of being skipped, so the result has as many
    // entries as the input and keeps its order.
    QStringList ids;
    for (const QVariant& m : maps)
        ids << m.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

int largestBuiltin(bool spread)
{
    // Templates for single pages and for facing pages have separate limits, so only those of the
    // requested kind count. The result is 0 if there are none of that kind.
    int largest = 0;
    for (const AlbumTemplate& t : templates::builtin())
        if (t.spread == spread) largest = std::max(largest, t.photoCount());
    return largest;
}

// A catalog, an open project and the two controllers wired as the
// application wires them.
struct Desk {
    // Declared first so that it is destroyed last: the catalog, the session and the cache work
    // inside this directory, and members are destroyed in reverse order.
    QTemporaryDir dir;
    CatalogStore catalog;
    // Null when the desk is built with open set to false. Helpers such as design() and spread()
    // need it and must not be called on such a desk.
    std::unique_ptr<ProjectSession> session;
    PhotoListModel photos;
    AlbumController album;
    // Held by pointer so that a test can put a newly made controller in its place, as after a
    // restart of the application.
    std::unique_ptr<TemplateController> templates;

    explicit Desk(const QList<AlbumTemplate>& own = {}, bool open = true)
    {
        // The root override goes in before the catalog is opened, so that paths derived from it
        // lead into the temporary directory from the start.
        paths::setRootOverride(dir.path() + QStringLiteral("/root"));
        catalog.open(dir.path() + QStringLiteral("/catalog"));
        // The templates are stored before fresh() makes the controller, because it takes its
        // library from the catalog it is initialized with.
        for (const AlbumTemplate& t : own)
            catalog.saveTemplate(t.id, t.name, t.category, t.toBytes());
        if (open) {
            auto made = ProjectSession::create(dir.path() + QStringLiteral("/Trip.brevobook"),
                                               QStringLiteral("Trip"), AlbumSpec{});
            if (made.ok()) session = std::move(*made.value);
            photos.setSession(session.get());
            album.setContext(session.get(), &photos,
                             std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/t")));
        }
        templates = fresh();
        // The hook looks up templates when it is called and not now, so it reaches whichever
        // controller the desk holds at that time. The count n is passed on for the caller to learn
        // how many spreads could not be laid out.
        album.relayout = [this](const Album& a, int* n) { return templates->relaidOut(a, n); };
    }
    ~Desk()
    {
        // The template controller goes first because it was given pointers to the session, the
        // album controller and the catalog. Then the album controller is detached, so neither
        // holds the session when the members are destroyed. The root override is global to the
        // process and has to be cleared by hand.
        templates.reset();
        album.setContext(nullptr, nullptr, nullptr);
        paths::setRootOverride(QString());
    }

    std::unique_ptr<TemplateController> fresh()
    {
        // Reads the same catalog as an earlier controller but starts with none of its in-memory
        // state, which shows what was really stored. Without a session it gets no album controller
        // either, so the two are given or withheld together.
        auto t = std::make_unique<TemplateController>();
        t->initialize(&catalog);
        t->setContext(session.get(), session ? &album : nullptr);
        return t;
    }

    // The album with these spreads, single pages unless facing is asked for.
    void design(const QList<AlbumSpread>& spreads, bool facing = false)
    {
        // The album has to exist before it can be copied and altered. The changed copy goes in
        // through the album controller, like an edit of the user, so "Design" is a step on the
        // undo stack; tests that count steps take their starting count after this call.
        session->ensureAlbum();
        Album value = session->album();
        value.spreads = spreads;
        value.spread = facing;
        album.beginChange();
        // A failed check leaves design() only. The failure is recorded, but the calling test runs
        // on unless it asks for it.
        QVERIFY(album.change(value, QStringLiteral("Design")).ok);
    }

    // New photographs of these stored sizes, their ids.
    QStringList add(const QList<QSize>& sizes)
    {
        // The ids come back in the order of the sizes, which lets tests pair a photograph with its
        // shape by index.
        return test::addPhotosOfSizes(*session, dir.path(), sizes);
    }
    QStringList add(int count, QSize size = QSize(3000, 2000))
    {
        // A count of zero gives an empty list, which one test uses to design an empty spread. The
        // default size is a landscape photograph of 3:2.
        return add(QList<QSize>(count, size));
    }

    void setSpec(const std::function<void(AlbumSpec&)>& change)
    {
        // The whole format is read, changed and written back, so the callback has to set just the
        // fields it cares about and the others keep their values.
        AlbumSpec format = session->spec();
        change(format);
        session->setAlbumSpec(format);
    }

    // Saved, closed and opened again with the album's name changed in the
    // file, as a file written elsewhere may hold it; the controllers follow.
    void reopenWithAlbumName(const QString& name)
    {
        // The callback detaches the controllers in the reverse order of their wiring, since the
        // session they point to is replaced by the reopened one. An empty string from the helper
        // means success; on anything else QCOMPARE returns here and the controllers stay detached.
        QCOMPARE(test::reopenWithAlbumName(session, dir.path(), name,
                                           [this] {
                                               templates->setContext(nullptr, nullptr);
                                               album.setContext(nullptr, nullptr, nullptr);
                                               photos.setSession(nullptr);
                                           }),
                 QString());
        // Wired again in the order of the constructor: the photo list first, because the album
        // controller is given it, and the template controller last, because it is given the album
        // controller.
        photos.setSession(session.get());
        album.setContext(session.get(), &photos,
                         std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/t")));
        templates->setContext(session.get(), &album);
    }

    // Refers into the session's album, so it has to be fetched again after the album has changed.
    // The index must be that of an existing spread.
    const AlbumSpread& spread(int index = 0) const { return session->album().spreads.at(index); }
    const AlbumLayer* frameOf(const QString& asset, int index = 0) const
    {
        // Returns the lowest frame in the stack that holds the photograph, or null if the spread
        // has none, so callers check the pointer before they use it.
        for (const AlbumLayer& l : spread(index).layers)
            if (l.kind == AlbumLayer::Frame && l.asset == asset) return &l;
        return nullptr;
    }
    QStringList layoutIds()
    {
        QStringList ids;
        // The template controller answers only for the current spread, so each spread is made
        // current in turn. The original one is restored at the end, as some tests check that a
        // refused command left it alone.
        const int current = album.currentSpread();
        for (int i = 0; i < session->album().spreads.size(); ++i) {
            album.setCurrentSpread(i);
            ids << templates->currentLayoutId();
        }
        album.setCurrentSpread(current);
        return ids;
    }
    QStringList photosOn(int index) const
    {
        // Empty frames are skipped and the order is that of the layers. A comparison with a list
        // of ids therefore checks the order of the photographs as well as which ones are there.
        QStringList ids;
        for (const AlbumLayer& l : spread(index).layers)
            if (l.kind == AlbumLayer::Frame && !l.asset.isEmpty()) ids << l.asset;
        return ids;
    }
    QStringList ownMatches() const
    {
        // Built-in layouts are ranked in the same list, and a test that named them would break
        // when that set changes. Filtering keeps the relative order of the test's own templates.
        QStringList own;
        for (const QString& id : idsOf(templates->spreadMatches()))
            if (!id.startsWith(QLatin1String("builtin:"))) own << id;
        return own;
    }
};
} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds, and
// QFETCH reads a column by name and declared type. Each run builds its own Desk, so no row sees
// what another stored.
class TestTemplateController : public QObject
{
    Q_OBJECT

  private slots:
    // Points QStandardPaths at its test locations, so that code which asks for standard folders
    // stays away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Library, filters and selection.

    void noAlbumListsBothKinds_data()
    {
        QTest::addColumn<QString>("document");
        // An empty document kind stands for no open project; the other row opens one and activates
        // a document in it that is not an album.
        QTest::newRow("no project") << QString();
        QTest::newRow("carousel") << QStringLiteral("carousel");
    }
    void noAlbumListsBothKinds()
    {
        QFETCH(QString, document);
        Desk desk({pageTemplate("u1", "Mine", "P")}, !document.isEmpty());
        if (!document.isEmpty()) {
            // Another kind of document becomes the active one, so a session exists but there is no
            // album whose page kind could narrow the library.
            Album carousel;
            carousel.id = newId();
            carousel.kind = document;
            carousel.slides = 3;
            const QString id = desk.session->addDocument(carousel, QStringLiteral("New"));
            QVERIFY(desk.session->activateDocument(id));
        }
        TemplateController& t = *desk.templates;
        QCOMPARE(t.canvasKind(), QString());
        // With no album to say whether pages are single or facing, built-in templates of both
        // kinds are counted, plus the one template stored by this test.
        QCOMPARE(t.total(), int(templates::builtin().size()) + 1);
        // -1 means that there is no spread to ask about. It differs from 0, which is the answer
        // for a spread without photographs.
        QCOMPARE(t.spreadPhotos(), -1);
        QCOMPARE(t.matchCount(), -1);
        t.select(QStringLiteral("u1"));
        // A template can be selected and looked at without an album, but it cannot be applied,
        // because there is no spread to put it on.
        QVERIFY(!t.canApply());
    }

    void categoriesFollowTheAlbumKind_data()
    {
        QTest::addColumn<bool>("facing");
        QTest::newRow("pages") << false;
        QTest::newRow("facing") << true;
    }
    void categoriesFollowTheAlbumKind()
    {
        QFETCH(bool, facing);
        Desk desk;
        desk.design({spreadOf({})}, facing);
        desk.templates->setContext(desk.session.get(), &desk.album);
        // Three fixed entries come first, the first of them with an empty value. After them come
        // the built-in categories in their own order, each only if it holds a template for this
        // kind of page.
        QStringList expected = {QString(), QStringLiteral("favourites"), QStringLiteral("mine")};
        for (const QString& name : templates::builtinCategories())
            for (const AlbumTemplate& b : templates::builtin())
                if (b.category == name && b.spread == facing) {
                    expected << name;
                    // One template of the right kind is enough to list the category; without the
                    // break its name would be expected once per template.
                    break;
                }
        QStringList values;
        for (const QVariant& c : desk.templates->categories())
            values << c.toMap().value(QStringLiteral("value")).toString();
        QCOMPARE(values, expected);
        QCOMPARE(desk.templates->canvasKind(),
                 facing ? QStringLiteral("spread") : QStringLiteral("page"));
    }

    void photoFilterIsClamped_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        // The filter runs from -1 to 9, so 12 is stored as 9 and -5 as -1, while 3 stays as it is.
        QTest::newRow("above") << 12 << 9;
        QTest::newRow("below") << -5 << -1;
        QTest::newRow("inside") << 3 << 3;
    }
    void photoFilterIsClamped()
    {
        QFETCH(int, written);
        QFETCH(int, stored);
        Desk desk({}, false);
        desk.templates->setPhotoFilter(written);
        QCOMPARE(desk.templates->photoFilter(), stored);
        for (const QVariant& item : desk.templates->items()) {
            const int n = item.toMap().value(QStringLiteral("photos")).toInt();
            // The ends of the range have meanings of their own: 9 lets through templates with nine
            // photographs or more, and a negative value lets through any number. Values in between
            // ask for exactly that many.
            QVERIFY(stored == 9 ? n >= 9 : stored < 0 || n == stored);
        }
    }

    // The grid's cards carry no frames; each card asks for its own when made,
    // and gets what the chosen template's description shows.
    void cardsAskForTheirFrames()
    {
        Desk desk({pageTemplate("u1", "Two", "H(P,P)"), pageTemplate("u2", "One", "P")}, false);
        TemplateController& t = *desk.templates;
        t.setCategory(QStringLiteral("mine"));
        const QVariantList cards = t.items();
        QCOMPARE(cards.size(), 2);
        // Leaving the frames out of the list keeps it light; a view has to call framesOf() for a
        // card it shows.
        for (const QVariant& card : cards) QVERIFY(!card.toMap().contains(QStringLiteral("frames")));
        t.select(QStringLiteral("u1"));
        const QVariantList frames = t.framesOf(QStringLiteral("u1"));
        QCOMPARE(frames.size(), 2);
        // Both routes must give the same frames, or a card would show another layout than the
        // description of the selected template.
        QCOMPARE(frames, t.selected().value(QStringLiteral("frames")).toList());
        QCOMPARE(t.framesOf(QStringLiteral("u2")).size(), 1);
        // An unknown id yields an empty list and no failure.
        QVERIFY(t.framesOf(QStringLiteral("nobody")).isEmpty());
    }

    void searchIsTrimmedAndCaseBlind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // The text is trimmed, compared without regard to case and found inside the name: "lOnG
        // wAY" matches "The Long Way". The stored category is searched too, but not the label
        // under which a category is shown.
        QTest::newRow("name, spaces, case") << "  lOnG wAY  " << QStringList{"u1"};
        QTest::newRow("stored category") << "travel" << QStringList{"u2"};
        QTest::newRow("not the label") << "my templates" << QStringList{};
    }
    void searchIsTrimmedAndCaseBlind()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Desk desk({pageTemplate("u1", "The Long Way", "P"),
                   pageTemplate("u2", "Other", "P", QStringLiteral("Travel"))},
                  false);
        // Narrows the list to the stored templates first, so that built-in names cannot add hits
        // to the expected ids.
        desk.templates->setCategory(QStringLiteral("mine"));
        desk.templates->setSearch(text);
        QCOMPARE(idsOf(desk.templates->items()), found);
    }

    void overridesAreClampedAndReset_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("stored");
        // A margin is held between 0 and 200, and a value that is not a number becomes 0, so no
        // such value can get into the layout arithmetic.
        QTest::newRow("above") << 250.0 << 200.0;
        QTest::newRow("negative") << -3.0 << 0.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void overridesAreClampedAndReset()
    {
        QFETCH(double, margin);
        QFETCH(double, stored);
        Desk desk({pageTemplate("u1", "One", "P"), pageTemplate("u2", "Two", "H(P,P)")}, false);
        TemplateController& t = *desk.templates;
        t.select(QStringLiteral("u1"));
        QSignalSpy spy(&t, &TemplateController::selectionChanged);
        t.setMargin(margin);
        t.setMargin(margin);
        // The signal is sent for the second call too, although it writes the same value again.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(t.margin(), stored);
        t.setSpacing(150);
        // Spacing has a lower ceiling than the margin: 150 is stored as 100.
        QCOMPARE(t.spacing(), 100.0);
        // Selecting the template that is already selected keeps the changed margin, whereas moving
        // to another one drops it. Otherwise a margin meant for one template would carry over to
        // the next.
        t.select(QStringLiteral("u1"));
        QCOMPARE(t.margin(), stored);
        t.select(QStringLiteral("u2"));
        QCOMPARE(t.margin(), 0.0); // the template's own
        QVERIFY(!t.selected().value(QStringLiteral("changed")).toBool());
        // An id that is not in the library clears the selection instead of keeping the previous
        // one.
        t.select(QStringLiteral("nobody"));
        QCOMPARE(t.selectedId(), QString());
    }

    void layoutFilterJudgesFrameShapes_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<bool>("passes");
        // The limit for counting as square lies between 1.05 and 1.07. The ratio filter ignores
        // orientation: 2:3 upright passes as 3:2 because 1 divided by 2/3 is 1.5, while a square
        // frame fails.
        QTest::newRow("no-square near") << "no-square" << 1.05 << false;
        QTest::newRow("no-square far") << "no-square" << 1.07 << true;
        QTest::newRow("3:2 square") << "ratio-3-2" << 1.0 << false;
        QTest::newRow("3:2 upright") << "ratio-3-2" << 2.0 / 3 << true;
    }
    void layoutFilterJudgesFrameShapes()
    {
        QFETCH(QString, filter);
        QFETCH(double, aspect);
        QFETCH(bool, passes);
        Desk desk({slotTemplate("u1", aspect)});
        desk.design({spreadOf(desk.add(1))});
        // The filter is set after the design, so the matches read next have to follow the changed
        // format and not a list made earlier.
        desk.setSpec([&](AlbumSpec& s) { s.layoutFilter = filter; });
        QCOMPARE(desk.ownMatches().contains("u1"), passes);
    }

    void onlyThePageFormatRebuilds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("rebuilds");
        // Safe area and name do not alter the area that templates are drawn for, so the cards can
        // stay. Bleed, gutter, width and facing pages do alter it or the set of templates that
        // fits.
        QTest::newRow("safe area") << "safe" << false;
        QTest::newRow("name") << "name" << false;
        QTest::newRow("bleed") << "bleed" << true;
        QTest::newRow("gutter") << "gutter" << true;
        QTest::newRow("width") << "width" << true;
        QTest::newRow("facing") << "facing" << true;
    }
    void onlyThePageFormatRebuilds()
    {
        QFETCH(QString, field);
        QFETCH(bool, rebuilds);
        Desk desk;
        desk.design({spreadOf({})});
        // The spies are made after the design, so they count only what the single change below
        // sets off.
        QSignalSpy items(desk.templates.get(), &TemplateController::itemsChanged);
        QSignalSpy selection(desk.templates.get(), &TemplateController::selectionChanged);
        Album a = desk.session->album();
        if (field == "safe") a.safeMm += 1;
        if (field == "name") a.name = QStringLiteral("Other");
        if (field == "bleed") a.bleedMm += 1;
        if (field == "gutter") a.gutterMm += 1;
        if (field == "width") a.pageWidthMm += 10;
        if (field == "facing") a.spread = !a.spread;
        QVERIFY(desk.album.change(a, QStringLiteral("Change")).ok);
        // A relevant change rebuilds the list exactly once. The selection is announced in each
        // case, since what can be applied depends on more of the album than the cards do.
        QCOMPARE(items.count(), rebuilds ? 1 : 0);
        QVERIFY(selection.count() >= 1);
    }

    // Applying, saving and exchanging.

    void applyTakesOffWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QString>("message");
        // The wording follows the number taken off: 5 photographs less 3 frames leaves 2 and
        // "brings them back", while 4 less 3 leaves "one" and "brings it back".
        QTest::newRow("two off") << 5
                                 << "\"Trio\" has room for 3 of the spread's 5 photographs; 2 were "
                                    "taken off the spread. Undo brings them back.";
        QTest::newRow("one off")
            << 4
            << "\"Trio\" has room for 3 of the spread's 4 photographs; one was "
               "taken off the spread. Undo brings it back.";
    }
    void applyTakesOffWhatDoesNotFit()
    {
        QFETCH(int, photos);
        QFETCH(QString, message);
        Desk desk({pageTemplate("u1", "Trio", "H(P,P,P)")});
        const QStringList ids = desk.add(photos);
        desk.design({spreadOf(ids)});
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        QVERIFY(desk.templates->apply(QStringLiteral("u1")));
        QCOMPARE(notes.count(), 1);
        QCOMPARE(notes.first().at(0).toString(), message);
        // The second argument of notify marks the message as one the user should heed, although
        // the command itself succeeded.
        QCOMPARE(notes.first().at(1).toBool(), true);
        QCOMPARE(desk.photosOn(0).size(), 3);
        QCOMPARE(desk.session->undoStack().label(desk.session->undoStack().count() - 1),
                 QStringLiteral("Apply Template"));
        // One undo step has to bring back the photographs taken off, in their old order, since the
        // message promises it.
        desk.session->undoStack().undo();
        QCOMPARE(desk.photosOn(0), ids);
    }

    void applyTakesTheRightLook_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<double>("left");    // the first frame's left edge
        QTest::addColumn<double>("between"); // space between the two frames
        QTest::addColumn<double>("border");
        // A layout that is also the selected template is applied with the margin and spacing set
        // there: 30 from the edge and the template's own 0 between. Otherwise the album's gap
        // applies, so the frames start at 0 and stand 7 apart.
        QTest::newRow("chosen, margin changed") << true << 30.0 << 0.0 << 0.0;
        QTest::newRow("strip, album gap") << false << 0.0 << 7.0 << 0.0;
        QTest::newRow("border on frames") << false << 0.0 << 7.0 << 2.5;
    }
    void applyTakesTheRightLook()
    {
        QFETCH(bool, chosen);
        QFETCH(double, left);
        QFETCH(double, between);
        QFETCH(double, border);
        Desk desk({pageTemplate("u1", "Pair", "H(P,P)")});
        desk.setSpec([&](AlbumSpec& s) {
            s.gapMm = 7;
            s.borderMm = border;
            s.borderColor = QStringLiteral("#112233");
        });
        // The text makes sure that there is a layer which is not a frame, so the loop below has to
        // sort by kind.
        desk.design({spreadOf(desk.add(2), {albumops::makeText(QRectF(0, 0, 5, 5), "x")})});
        if (chosen) {
            desk.templates->select(QStringLiteral("u1"));
            // Only the margin is changed, so the row shows that the spacing then comes from the
            // template and not from the album's gap of 7.
            desk.templates->setMargin(30);
        }
        QVERIFY(desk.templates->applyLayout(QStringLiteral("u1")));
        QList<AlbumLayer> frames;
        for (const AlbumLayer& l : desk.spread().layers)
            if (l.kind == AlbumLayer::Frame) frames << l;
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0).rect.left(), left);
        QCOMPARE(frames.at(1).rect.left() - frames.at(0).rect.right(), between);
        for (const AlbumLayer& f : frames) {
            QCOMPARE(f.borderWidth, border);
            // Without an album border the colour has no visible effect, so it is compared only
            // when the width is above zero.
            if (border > 0) QCOMPARE(f.borderColor, QStringLiteral("#112233"));
        }
    }

    // With an album border, every frame a template lays out takes it, though the
    // template gives its frames a border of their own.
    void theAlbumBorderCoversATemplatesFrames_data()
    {
        QTest::addColumn<bool>("relayout");
        QTest::newRow("template window") << false;
        QTest::newRow("layouts strip") << true;
    }
    void theAlbumBorderCoversATemplatesFrames()
    {
        QFETCH(bool, relayout);
        AlbumTemplate bordered = slotTemplate("bordered", 1.5);
        // The template's own border differs from the album's in both width and colour, so the
        // result shows which of the two was used: 0.8 and green, or 2 and red.
        bordered.slotList.first().layer.borderWidth = 0.8;
        bordered.slotList.first().layer.borderColor = QStringLiteral("#00ff00");
        Desk desk({bordered});
        desk.setSpec([](AlbumSpec& s) {
            s.borderMm = 2;
            s.borderColor = QStringLiteral("#ff0000");
        });
        const QStringList ids = desk.add(1);
        desk.design({spreadOf(ids)});
        // Both ways to apply a template are run, as they choose margin and spacing differently but
        // have to agree on the border.
        QVERIFY(relayout ? desk.templates->applyLayout(QStringLiteral("bordered"))
                         : desk.templates->apply(QStringLiteral("bordered")));
        const AlbumLayer* framed = desk.frameOf(ids.first());
        QVERIFY(framed);
        QCOMPARE(framed->borderWidth, 2.0);
        QCOMPARE(framed->borderColor, QStringLiteral("#ff0000"));
    }

    void savedTemplatesAreNamedOnce()
    {
        Desk desk({pageTemplate("u1", "Beach Day", "P")});
        desk.design({spreadOf(desk.add(2))});
        TemplateController& t = *desk.templates;
        QSignalSpy notes(&t, &TemplateController::notify);
        // Names are compared trimmed and without regard to case, so "  beach DAY " collides with
        // "Beach Day". A refusal returns an empty id, and the message quotes the name as it is
        // stored.
        QCOMPARE(t.saveSpread(QStringLiteral("  beach DAY "), QString()), QString());
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("You already have a template named \"Beach Day\"."));
        const QString id = t.saveSpread(QStringLiteral("Harbour"), QStringLiteral("Trips"));
        QVERIFY(!id.isEmpty());
        // The new template becomes the selected one, so the user can go on with it at once.
        QCOMPARE(t.selectedId(), id);
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Saved \"Harbour\" to My Templates."));
        // A name is cut to 120 characters. Renaming with the same 130 characters again gives the
        // name the template already has, and that does not count as a clash with itself; the name
        // of another template does.
        QVERIFY(t.rename(id, QString(130, QLatin1Char('n'))));
        QCOMPARE(t.find(id)->name.size(), 120);
        QVERIFY(t.rename(id, QString(130, QLatin1Char('n'))));
        QVERIFY(!t.rename(id, QStringLiteral("BEACH day")));
    }

    void importReadsFilesOffTheInterfaceThread()
    {
        Desk desk({}, false);
        const QString pack = desk.dir.filePath("Trips.brevopack");
        QVERIFY(templates::writeFile(
                    pack, {pageTemplate("t-1", "One", "P"), pageTemplate("t-2", "Two", "H(P,P)")},
                    QStringLiteral("Trips"))
                    .ok);
        TemplateController& t = *desk.templates;
        QSignalSpy imported(&t, &TemplateController::imported);
        QSignalSpy notes(&t, &TemplateController::notify);
        // The file is named by URL here and by plain path further down; both forms are accepted.
        t.startImport(QUrl::fromLocalFile(pack).toString());
        // Read on a worker: nothing is stored or said before the call returns.
        QCOMPARE(notes.count(), 0);
        QCOMPARE(t.userCount(), 0);
        // Waiting runs the event loop, which the result of the worker needs to get back to this
        // thread.
        QVERIFY(imported.wait(test::kWaitMs));
        QCOMPARE(imported.last().at(0).toInt(), 2);
        QCOMPARE(t.userCount(), 2);
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Templates from Trips.brevopack: 2 added."));
        t.startImport(desk.dir.filePath("missing.brevopack"));
        QVERIFY(imported.wait(test::kWaitMs));
        // A failed import still sends imported, with a count of 0, so that whoever waits for the
        // end of the import is released. The message gives only the file name and the system's
        // reason.
        QCOMPARE(imported.last().at(0).toInt(), 0);
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Cannot open missing.brevopack: No such file or directory."));
    }

    void builtinTemplatesStayBuiltIn_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename") << false << "Only your own templates can be renamed.";
        QTest::newRow("delete") << true << "Only your own templates can be deleted.";
    }
    void builtinTemplatesStayBuiltIn()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, message);
        Desk desk({}, false);
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        const QString id = templates::builtin().first().id;
        // Both commands refuse by returning false and say why, each in its own words. The first
        // built-in template serves as the example.
        QVERIFY(!(deleting ? desk.templates->remove(id) : desk.templates->rename(id, "X")));
        QCOMPARE(notes.last().at(0).toString(), message);
    }

    void favouritesPersistSorted()
    {
        Desk desk(
            {pageTemplate("b", "B", "P"), pageTemplate("a", "A", "P"), pageTemplate("c", "C", "P")},
            false);
        // Switched on out of order, so the sorted text in the catalog shows that the order of
        // clicking is not what is stored.
        for (const char* id : {"c", "a", "b"})
            desk.templates->toggleFavourite(QString::fromLatin1(id));
        QCOMPARE(desk.catalog.setting("templates.favourites", {}),
                 QStringLiteral("[\"a\",\"b\",\"c\"]"));
        // Deleting a template also takes its id out of the stored favourites; otherwise the list
        // would keep naming a template that is gone.
        QVERIFY(desk.templates->remove(QStringLiteral("b")));
        QCOMPARE(desk.catalog.setting("templates.favourites", {}), QStringLiteral("[\"a\",\"c\"]"));
        // A second controller on the same catalog stands in for the next start of the application
        // and has to find the favourites again.
        auto again = desk.fresh();
        again->setCategory(QStringLiteral("favourites"));
        QCOMPARE(idsOf(again->items()), (QStringList{"a", "c"}));
    }

    void packsImportAsAddedThenUpdated()
    {
        Desk desk({}, false);
        AlbumTemplate own = pageTemplate("own-1", "Own", "P");
        // The id has the prefix reserved for built-in templates. Such a template is stored under
        // another id, so that it cannot be mistaken for a built-in one.
        AlbumTemplate copied = pageTemplate("builtin:x", "Copied", "H(P,P)");
        const QString pack = desk.dir.filePath("Wedding.brevopack");
        QVERIFY(templates::writeFile(pack, {own, copied}, QStringLiteral("Wedding")).ok);
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        QCOMPARE(desk.templates->importFile(QUrl::fromLocalFile(pack).toString()), 2);
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Templates from Wedding.brevopack: 2 added."));
        // On the second import "own-1" is found by its id and updated, while the copied template
        // was stored under another id and is added once more. The return value counts both: 1
        // added and 1 updated make 2.
        QCOMPARE(desk.templates->importFile(pack), 2);
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Templates from Wedding.brevopack: 1 added, 1 updated."));
        // The import switches the library to the user's own templates, where the new ones can be
        // seen. Templates without a category take the name of the pack as theirs.
        QCOMPARE(desk.templates->category(), QStringLiteral("mine"));
        QCOMPARE(desk.templates->find("own-1")->category, QStringLiteral("Wedding"));
        QVERIFY(!desk.templates->find("builtin:x"));
    }

    void packsCountWhatIsStored_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("notice");
        // Two entries share one id and end up as one stored template, so three entries count as "2
        // added".
        QTest::newRow("one id twice")
            << QStringList{"same", "same", "x"} << QStringList{"Same", "Same again", "X"}
            << QStringList{"same", "x"} << "Templates from Pack.brevopack: 2 added.";
        // A name that begins with a NUL character is refused by the catalog, and the notice shows
        // it without that character. If nothing else is left of the name, the notice speaks of a
        // template without a name. The others in the pack are still stored.
        QTest::newRow("name the library refuses")
            << QStringList{"a", "b", "c"} << QStringList{"A", QString(QChar(0)) + "B", "C"}
            << QStringList{"a", "c"}
            << "Templates from Pack.brevopack: 2 added, 1 could not be used (the template “B” "
               "could not be stored).";
        QTest::newRow("a NUL for a name")
            << QStringList{"a", "b"} << QStringList{"A", QString(QChar(0))} << QStringList{"a"}
            << "Templates from Pack.brevopack: 1 added, 1 could not be used (a template without "
               "a name could not be stored).";
    }
    void packsCountWhatIsStored()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, names);
        QFETCH(QStringList, kept);
        QFETCH(QString, notice);
        Desk desk({}, false);
        QList<AlbumTemplate> pack;
        for (int i = 0; i < ids.size(); ++i)
            pack << pageTemplate(ids.at(i), names.at(i), QStringLiteral("P"));
        const QString file = desk.dir.filePath("Pack.brevopack");
        QVERIFY(templates::writeFile(file, pack, QStringLiteral("Pack")).ok);
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        QCOMPARE(desk.templates->importFile(file), kept.size());
        QCOMPARE(desk.templates->userCount(), kept.size());
        for (const QString& id : kept)
            QVERIFY(desk.templates->find(id));
        const QString said = notes.last().at(0).toString();
        // Only the beginning is compared, and the full text is printed on failure, since a plain
        // false would not show what was said.
        QVERIFY2(said.startsWith(notice), qPrintable(said));
        // The flag is set only if something in the pack could not be used; a complete import is
        // reported as ordinary news.
        QCOMPARE(notes.last().at(1).toBool(), notice.contains(QLatin1String("could not")));
    }

    void exportKeepsOneSuffixAndNeverOverwrites()
    {
        Desk desk({pageTemplate("u1", "Own", "P")}, false);
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        // The suffix is recognised in capitals too, so no second one is appended and the file
        // carries exactly the requested name.
        QVERIFY(desk.templates->exportMine(desk.dir.filePath("x.BREVOPACK")));
        QVERIFY(QFile::exists(desk.dir.filePath("x.BREVOPACK")));
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Exported 1 template to x.BREVOPACK."));
        // The file exists by now, so the second export has to be refused and reported. Just the
        // presence of a message is checked, not its wording.
        QVERIFY(!desk.templates->exportMine(desk.dir.filePath("x.BREVOPACK")));
        QCOMPARE(notes.last().at(1).toBool(), true);
        QVERIFY(!notes.last().at(0).toString().isEmpty());

        // A second desk has a catalog of its own, so the template it finds can only have come from
        // the exported file. The id survives the trip along with the name.
        Desk other({}, false);
        QCOMPARE(other.templates->importFile(desk.dir.filePath("x.BREVOPACK")), 1);
        QCOMPARE(other.templates->find("u1")->name, QStringLiteral("Own"));
    }

    // Layout matching.

    void matchesRankByShapeThenSlotsThenOrder()
    {
        // Photographs three times as tall as wide on a square page.
        AlbumTemplate framed = slotTemplate("s", 1.0 / 3);
        // The single slot is repeated so that the template has as many frames as there are
        // photographs; with one slot it would not be a match for three.
        framed.slotList = {framed.slotList.first(), framed.slotList.first(),
                           framed.slotList.first()};
        Desk desk({pageTemplate("a", "A Square", "V(1:_,1:H(P,P,P),1:_)"),
                   pageTemplate("b", "B Tall", "H(P,P,P)"), pageTemplate("c", "C Tall", "H(P,P,P)"),
                   pageTemplate("d", "D Pair", "H(P,P)"), framed});
        desk.design({spreadOf(desk.add(3, QSize(1000, 3000)))});
        // On a square page "b" and "c" give columns of 1:3, just the shape of the photographs, and
        // keep their library order. In "a" the columns fill only the middle third of the height,
        // which makes them square, so it follows. "s" comes last although its frames have the
        // right shape, and "d" is left out because it holds two.
        QCOMPARE(desk.ownMatches(), (QStringList{"b", "c", "a", "s"}));
        for (const QVariant& m : desk.templates->spreadMatches()) {
            QCOMPARE(m.toMap().value("photos").toInt(), 3);
            QCOMPARE(m.toMap().value("spread").toBool(), false);
        }
        QCOMPARE(desk.templates->matchCount(), desk.templates->spreadMatches().size());
    }

    void stepLayoutWraps_data()
    {
        // With no layout applied yet, a step forward takes the first match and a step back the
        // last. From the last one a further step forward wraps round to the first, so the steps -1
        // and 1 end at place 0.
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("place"); // of the applied match; -1 is the last
        QTest::newRow("first") << QList<int>{1} << 0;
        QTest::newRow("last") << QList<int>{-1} << -1;
        QTest::newRow("past the end") << QList<int>{-1, 1} << 0;
        QTest::newRow("second") << QList<int>{1, 1} << 1;
    }
    void stepLayoutWraps()
    {
        QFETCH(QList<int>, steps);
        QFETCH(int, place);
        Desk desk;
        desk.design({spreadOf(desk.add(2))});
        const QStringList ids = idsOf(desk.templates->spreadMatches());
        // With fewer than three matches the first, the second and the last would not be three
        // different layouts, and the rows could not tell them apart.
        QVERIFY(ids.size() >= 3);
        for (int delta : steps)
            QVERIFY(desk.templates->stepLayout(delta));
        const int k = int(ids.size());
        const int at = place < 0 ? k - 1 : place;
        QCOMPARE(desk.templates->currentLayoutId(), ids.at(at));
        // The position is shown counting from one: with 12 matches the last reads "12 / 12".
        QCOMPARE(desk.templates->layoutPosition(), QStringLiteral("%1 / %2").arg(at + 1).arg(k));
        // Applying a layout must not change the ranking, or the next step would start from a
        // shifted place and could skip or repeat layouts.
        QCOMPARE(idsOf(desk.templates->spreadMatches()), ids);
    }

    void matchCountsWithoutPhotos()
    {
        Desk desk;
        desk.design({spreadOf({})});
        // There is a spread but nothing on it to lay out, so the count is 0 and not the -1 given
        // when there is no album.
        QCOMPARE(desk.templates->matchCount(), 0);
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        QVERIFY(!desk.templates->stepLayout(1));
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Put photographs on the spread to choose a layout for them."));
    }

    void matchesFollowThePhotographsShapes()
    {
        Desk desk(
            {pageTemplate("rows", "Rows", "V(P,P)"), pageTemplate("cols", "Columns", "H(P,P)")});
        const QStringList ids = desk.add(2, QSize(3000, 1000));
        desk.design({spreadOf(ids)});
        // On a square page "rows" makes frames of 2:1 and "cols" frames of 1:2. Photographs of 3:1
        // are closer to the first; turned by 90 degrees they are 1:3 and closer to the second.
        QCOMPARE(desk.ownMatches().first(), QStringLiteral("rows"));
        // The rotation is made on the session and leaves the album as it is, so the ranking has to
        // take note of changes to the photographs as well.
        desk.session->rotate({ids.begin(), ids.end()}, 90);
        QCOMPARE(desk.ownMatches().first(), QStringLiteral("cols"));
    }

    void tooManyNamesTheLargestLayoutOfTheAlbumKind_data()
    {
        QTest::addColumn<bool>("facing");
        QTest::newRow("pages") << false;
        QTest::newRow("facing") << true;
    }
    void tooManyNamesTheLargestLayoutOfTheAlbumKind()
    {
        QFETCH(bool, facing);
        Desk desk;
        const int largest = largestBuiltin(facing);
        // One more than the largest built-in layout of this kind. The desk has no templates of its
        // own that could raise the limit.
        const QStringList ids = desk.add(largest + 1);
        desk.design({spreadOf({})}, facing);
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        QVERIFY(!desk.templates->addPhotosToSpread(ids));
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("No layout holds %1 photographs on one spread. A spread holds up "
                                "to %2.")
                     .arg(largest + 1)
                     .arg(largest));
        // The same limit holds for a new spread, but the message ends with advice for dropping
        // photographs. Neither refusal may leave a layer behind.
        QVERIFY(!desk.templates->createSpread(ids));
        QVERIFY(notes.last().at(0).toString().endsWith(
            QStringLiteral("Drop up to %1 at a time.").arg(largest)));
        QVERIFY(desk.spread().layers.isEmpty());
    }

    // Spread photo editing.

    void createSpreadFillsTheOnlyEmptySpread_data()
    {
        QTest::addColumn<int>("existing"); // photographs on the one spread there is
        QTest::addColumn<int>("spreads");
        QTest::addColumn<int>("target");
        // If the one spread there is holds nothing, it is filled and no second one is made, so a
        // new album does not begin with a blank spread. With 2 photographs on it, a spread is
        // added and becomes the current one at index 1.
        QTest::newRow("empty album") << 0 << 1 << 0;
        QTest::newRow("spread in use") << 2 << 2 << 1;
    }
    void createSpreadFillsTheOnlyEmptySpread()
    {
        QFETCH(int, existing);
        QFETCH(int, spreads);
        QFETCH(int, target);
        Desk desk;
        desk.design({spreadOf(desk.add(existing))});
        const QStringList ids = desk.add(3);
        QVERIFY(desk.templates->createSpread(ids));
        QCOMPARE(desk.session->album().spreads.size(), spreads);
        QCOMPARE(desk.photosOn(target).size(), 3);
        QCOMPARE(desk.album.currentSpread(), target);
        QVERIFY(!desk.templates->currentLayoutId().isEmpty());
        // Filling the empty spread has the same undo label as adding one, since it is the same
        // command to the user.
        QCOMPARE(desk.session->undoStack().label(desk.session->undoStack().count() - 1),
                 QStringLiteral("Add Spread"));
    }

    void textsStayOnTopOfASlotFreeLayout()
    {
        Desk desk({slotTemplate("s", 1.5)});
        const QStringList ids = desk.add(1);
        desk.design({spreadOf({}, {albumops::makeText(QRectF(0, 0, 40, 10), "Title")})});
        // The template with a free frame has room for this photograph, yet a layout picked
        // automatically is not that one. The text that was on the spread stays the topmost layer.
        QVERIFY(desk.templates->addPhotosToSpread(ids));
        const AlbumSpread& s = desk.spread();
        QCOMPARE(s.layers.last().kind, AlbumLayer::Text);
        QVERIFY(desk.templates->currentLayoutId() != QStringLiteral("s"));
        QCOMPARE(desk.photosOn(0), ids);
        // A photograph that is already on the spread is not added twice. The call reports false
        // and adds no undo step, so the label read below is still that of the first call.
        QVERIFY(!desk.templates->addPhotosToSpread(ids)); // all already there
        QCOMPARE(desk.session->undoStack().label(desk.session->undoStack().count() - 1),
                 QStringLiteral("Add Photographs"));
    }

    void moveStepsOnceOrNotAtAll_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("newSpread");
        QTest::addColumn<int>("moved");    // photographs taken from spread 0, of 2
        QTest::addColumn<int>("onSecond"); // photographs on spread 1 before
        QTest::addColumn<QString>("label");
        QTest::addColumn<QList<int>>("counts"); // photographs on each spread afterwards
        // The overfull row needs a second spread that is already at the limit, so that one more
        // photograph is too many.
        const int full = largestBuiltin(false);
        QTest::newRow("between spreads")
            << 0 << 1 << false << 1 << 2 << "Move Photographs" << QList<int>{1, 3};
        // With newSpread set, the target is the index at which the new spread goes in. At 0 it
        // pushes the old ones back, giving 1, 1, 2; at 2 it follows them, giving 1, 2, 1.
        QTest::newRow("new spread first")
            << 0 << 0 << true << 1 << 2 << "Move Photographs" << QList<int>{1, 1, 2};
        QTest::newRow("new spread last")
            << 0 << 2 << true << 1 << 2 << "Move Photographs" << QList<int>{1, 2, 1};
        // A target of -1 takes the photographs off the album. The first spread stays although it
        // is empty afterwards.
        QTest::newRow("removal") << 0 << -1 << false << 2 << 2 << "Remove Photographs"
                                 << QList<int>{0, 2};
        // An empty label marks a move that must be refused: onto the same spread, or onto one that
        // cannot hold another photograph.
        QTest::newRow("same spread") << 0 << 0 << false << 1 << 2 << "" << QList<int>{2, 2};
        QTest::newRow("overfull") << 0 << 1 << false << 1 << full << "" << QList<int>{2, full};
    }
    void moveStepsOnceOrNotAtAll()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, newSpread);
        QFETCH(int, moved);
        QFETCH(int, onSecond);
        QFETCH(QString, label);
        QFETCH(QList<int>, counts);
        Desk desk;
        const QStringList first = desk.add(2);
        const QStringList second = desk.add(onSecond);
        desk.design({spreadOf(first), spreadOf(second)});
        const Album before = desk.session->album();
        // The count before the move is also the index of the step it adds, which is how the label
        // is looked up below.
        const int steps = desk.session->undoStack().count();
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        QCOMPARE(desk.templates->movePhotos(first.mid(0, moved), from, to, newSpread),
                 !label.isEmpty());
        QCOMPARE(desk.session->undoStack().count(), steps + (label.isEmpty() ? 0 : 1));
        QList<int> now;
        for (int i = 0; i < desk.session->album().spreads.size(); ++i)
            now << int(desk.photosOn(i).size());
        QCOMPARE(now, counts);
        if (label.isEmpty()) {
            // A refused move must leave the album equal to what it was, not merely have the same
            // number of photographs on each spread.
            QVERIFY(desk.session->album() == before);
        } else {
            QCOMPARE(desk.session->undoStack().label(steps), label);
            desk.session->undoStack().undo();
            QVERIFY(desk.session->album() == before);
        }
        // True for the overfull row alone, because the other rows put 2 photographs on the second
        // spread. With one moved there, the number asked for is the limit plus one.
        if (onSecond > 2)
            QCOMPARE(notes.last().at(0).toString(),
                     QStringLiteral("No layout holds %1 photographs on one spread. A spread holds "
                                    "up to %2.")
                         .arg(onSecond + 1)
                         .arg(onSecond));
    }

  private:
    // Runs the template command of that name on the album the desk holds,
    // whose photographs are ids.
    static bool changeBy(const QString& command, Desk& desk, const QStringList& ids)
    {
        // Relies on the set-up of both callers: a template "rows", photographs 0 and 1 on the
        // first spread, 2 on the second and 3 on neither, with the first spread current. A name
        // not listed here falls through to the removal.
        if (command == "strip") return desk.templates->applyLayout(QStringLiteral("rows"));
        if (command == "apply") return desk.templates->apply(QStringLiteral("rows"));
        if (command == "add") return desk.templates->addPhotosToSpread({ids.at(3)});
        if (command == "create") return desk.templates->createSpread({ids.at(3)});
        if (command == "move") return desk.templates->movePhotos({ids.at(0)}, 0, 1, false);
        return desk.templates->movePhotos({ids.at(0)}, 0, -1, false);
    }

  private slots:
    void refusedCommitsChangeNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("layouts strip") << "strip";
        QTest::newRow("template window") << "apply";
        QTest::newRow("add photographs") << "add";
        QTest::newRow("new spread") << "create";
        QTest::newRow("move") << "move";
        QTest::newRow("removal") << "remove";
    }
    void refusedCommitsChangeNothing()
    {
        QFETCH(QString, command);
        Desk desk({pageTemplate("one", "One", "P"), pageTemplate("cols", "Columns", "H(P,P)"),
                   pageTemplate("rows", "Rows", "V(P,P)")});
        const QStringList ids = desk.add(4);
        // Each spread gets a layout, so that there is something to lose: a refused command must
        // also leave alone what is known about the layout of each spread.
        desk.design({spreadOf(ids.mid(0, 2)), spreadOf(ids.mid(2, 1))});
        QVERIFY(desk.templates->applyLayout(QStringLiteral("cols")));
        desk.album.setCurrentSpread(1);
        QVERIFY(desk.templates->applyLayout(QStringLiteral("one")));
        // A name of only a tab counts as no name, and storing a change of the album is then
        // refused. The name has to come from the file for the same reason: the commands would not
        // have stored it.
        desk.reopenWithAlbumName(QStringLiteral("\t"));
        desk.album.setCurrentSpread(0);
        const Album before = desk.session->album();
        // Both layouts are still known after the reopening, which the comparison with the state
        // after the refused command depends on.
        const QStringList layouts = desk.layoutIds();
        QCOMPARE(layouts, (QStringList{"cols", "one"}));

        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);
        const bool done = changeBy(command, desk, ids);
        QVERIFY(!done);
        // One refusal gives exactly one message, the reason from the session, and no notice about
        // photographs or frames that were taken off in vain.
        QCOMPARE(notes.count(), 1);
        QCOMPARE(notes.first().at(0).toString(), QStringLiteral("A document needs a name."));
        QVERIFY(notes.first().at(1).toBool());
        QVERIFY(desk.session->album() == before);
        // A new spread normally becomes the current one, so a refused command must not have moved
        // on already.
        QCOMPARE(desk.album.currentSpread(), 0);
        QCOMPARE(desk.layoutIds(), layouts);
    }

    // A change of the templates is built on the designer's working copy: an
    // edit made there and not stored yet is stored first, as a step of its
    // own, and kept.
    void aChangeKeepsWhatTheDesignerHolds_data() { refusedCommitsChangeNothing_data(); }

    void aChangeKeepsWhatTheDesignerHolds()
    {
        QFETCH(QString, command);
        Desk desk({pageTemplate("one", "One", "P"), pageTemplate("cols", "Columns", "H(P,P)"),
                   pageTemplate("rows", "Rows", "V(P,P)")});
        const QStringList ids = desk.add(4);
        AlbumSpread first = spreadOf(ids.mid(0, 2));
        const AlbumLayer text = albumops::makeText(QRectF(5, 5, 30, 10), QStringLiteral("Hi"));
        first.layers << text;
        desk.design({first, spreadOf(ids.mid(2, 1))});
        desk.album.select(text.id, false);
        // The edit goes into the working copy of the album controller and is not in the session's
        // album yet when the command runs.
        desk.album.setLayerValue(QStringLiteral("text"), QStringLiteral("Typed"));

        const bool done = changeBy(command, desk, ids);
        QVERIFY(done);
        // After the command the working copy and the stored album have to agree, or the next edit
        // would write back an older state.
        QCOMPARE(desk.album.album(), desk.session->album());
        // The template window's layouts drop the text; the step below keeps it.
        UndoStack& undo = desk.session->undoStack();
        // The last applied step is the command's own, so the one before it has to be the text
        // edit. Had both been stored as one step, undoing the command would lose the typed text as
        // well.
        QCOMPARE(undo.label(undo.applied() - 2), QStringLiteral("Edit Text"));
        undo.undo();
        const AlbumSpread& edited = desk.session->album().spreads.first();
        QCOMPARE(edited.layers.at(edited.indexOf(text.id)).text, QStringLiteral("Typed"));
    }

    // Every way a spread is laid out again keeps the frames' own looks and the
    // texts and shapes where they lay in the stack, and says what it takes off.
    void relayoutsKeepWhatTheSpreadHolds_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("facing");
        QTest::addColumn<int>("photos");      // on the spread afterwards
        QTest::addColumn<int>("emptyFrames"); // afterwards, of one
        // A resize keeps the empty frame, while a layout picked for the photographs has no use for
        // it and takes it off. The spread starts with 3 photographs: one dropped or dragged in
        // makes 4, one dragged away leaves 2.
        QTest::newRow("album size") << "size" << false << 3 << 1;
        QTest::newRow("single pages") << "single" << true << 3 << 1;
        // What Album Size does with a spread it lays out again rather than scales.
        QTest::newRow("new page shape, laid out again") << "relaid" << false << 3 << 1;
        QTest::newRow("drop on the spread") << "drop" << false << 4 << 0;
        QTest::newRow("drag in from another spread") << "drag in" << false << 4 << 0;
        QTest::newRow("drag to another spread") << "drag away" << false << 2 << 0;
        QTest::newRow("drag to a new spread") << "drag new" << false << 2 << 0;
        QTest::newRow("drag off") << "drag off" << false << 2 << 0;
        QTest::newRow("layouts strip") << "strip" << false << 3 << 0;
        QTest::newRow("layout keys") << "step" << false << 3 << 0;
    }
    void relayoutsKeepWhatTheSpreadHolds()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, facing);
        QFETCH(int, photos);
        QFETCH(int, emptyFrames);
        Desk desk({pageTemplate("trio", "Trio", "H(P,P,P)")});
        // The album has a border, so a frame that was laid out from scratch would show it instead
        // of the look it had been given.
        desk.setSpec([](AlbumSpec& s) {
            s.borderMm = 2;
            s.borderColor = QStringLiteral("#ff0000");
        });
        const QStringList ids = desk.add(4);
        const AlbumLayer edited = test::withOwnLook(photoFrame(ids.at(0)));
        // A shape behind everything, as a backdrop is.
        AlbumLayer backdrop = albumops::makeShape(QRectF(0, 0, 508, 254), QStringLiteral("rect"));
        backdrop.fill = QStringLiteral("#ff0000");
        AlbumSpread spread = albumops::makeSpread();
        // The checks below use these positions: 0 is the backdrop, 1 the frame with its own look,
        // 2 and 3 plain photographs, 4 the empty frame, 5 the caption and 6 the ellipse.
        spread.layers = {backdrop,
                         edited,
                         photoFrame(ids.at(1)),
                         photoFrame(ids.at(2)),
                         albumops::makeFrame(QRectF(20, 150, 40, 40)),
                         albumops::makeText(QRectF(20, 220, 100, 12), QStringLiteral("Caption")),
                         albumops::makeShape(QRectF(240, 240, 10, 10), QStringLiteral("ellipse"))};
        // The frames are 50 wide and start at 10, so starting the others at 80 and 150 leaves the
        // three side by side without overlap.
        spread.layers[2].rect.moveLeft(80);
        spread.layers[3].rect.moveLeft(150);
        desk.design({spread, spreadOf({ids.at(3)})}, facing);
        const Album before = desk.session->album();
        Album expected = before;
        QSignalSpy notes(desk.templates.get(), &TemplateController::notify);

        if (trigger == "size" || trigger == "single") {
            const double width = (trigger == "size" ? 2 : 1) * before.pageWidthMm;
            // The plainly resized album serves as the reference: looks and borders may scale with
            // the page, so the result is compared with this one and not with the album before.
            expected = albumops::resizedAlbum(before, width, before.pageHeightMm, false);
            QVERIFY(desk.album.setSpec(expected.pageWidthMm, expected.pageHeightMm, "mm",
                                       before.dpi, false, before.bleedMm, before.safeMm,
                                       before.gutterMm));
        }
        if (trigger == "relaid") {
            expected =
                albumops::resizedAlbum(before, 2 * before.pageWidthMm, before.pageHeightMm, false);
            // Starts at -1, so a 0 shows that the call really set the count and that each spread
            // could be laid out.
            int unlaid = -1;
            const Album laid = desk.templates->relaidOut(expected, &unlaid);
            QCOMPARE(unlaid, 0);
            QVERIFY(desk.album.change(laid, QStringLiteral("Album Size")).ok);
        }
        if (trigger == "drop") QVERIFY(desk.templates->addPhotosToSpread({ids.at(3)}));
        if (trigger == "drag in") QVERIFY(desk.templates->movePhotos({ids.at(3)}, 1, 0, false));
        if (trigger == "drag away") QVERIFY(desk.templates->movePhotos({ids.at(2)}, 0, 1, false));
        if (trigger == "drag new") QVERIFY(desk.templates->movePhotos({ids.at(2)}, 0, 2, true));
        if (trigger == "drag off") QVERIFY(desk.templates->movePhotos({ids.at(2)}, 0, -1, false));
        if (trigger == "strip") QVERIFY(desk.templates->applyLayout(QStringLiteral("trio")));
        if (trigger == "step") QVERIFY(desk.templates->stepLayout(1));

        QCOMPARE(desk.photosOn(0).size(), photos);
        const AlbumLayer* kept = desk.frameOf(ids.at(0));
        QVERIFY(kept);
        test::compareLook(*kept, expected.spreads.first().layers.at(1));
        // A check that fails in a helper does not end this function, so the test stops here by
        // itself before it compares further.
        if (QTest::currentTestFailed()) return;
        const QList<AlbumLayer>& now = desk.spread().layers;
        QCOMPARE(now.first(), expected.spreads.first().layers.first());
        // The caption and the ellipse keep their place in the stack; a new
        // page shape keeps them clear of the photographs, moved if it must.
        const bool reshaped = trigger == "size" || trigger == "single" || trigger == "relaid";
        for (const int i : {5, 6}) {
            AlbumLayer clear = expected.spreads.first().layers.at(i);
            // Counted from the end, because the number of frames below differs from row to row.
            // With 7 layers the caption is at 5 and the ellipse at 6; after a photograph is
            // dragged off 5 layers are left and they are at 3 and 4.
            const AlbumLayer& kept = now.at(now.size() - 7 + i);
            if (reshaped) {
                QVERIFY(!albumops::liesOnPhotograph(now, kept));
                // On a new page shape the place may differ from the reference, so it is taken over
                // from the result, and the comparison then covers the other properties.
                clear.rect = kept.rect;
            }
            QCOMPARE(kept, clear);
        }
        const int empty = int(std::count_if(now.cbegin(), now.cend(), [](const AlbumLayer& l) {
            return l.kind == AlbumLayer::Frame && l.asset.isEmpty();
        }));
        QCOMPARE(empty, emptyFrames);

        // Every photograph shows above the backdrop, not covered by it.
        QCOMPARE(test::coveredPhotographs(desk.session->album(), 0), QStringList());
        for (const AlbumSpread& each : desk.session->album().spreads)
            QVERIFY(test::idsUnique(each.layers));

        QStringList said;
        for (const QList<QVariant>& note : notes)
            said << note.at(0).toString();
        // The notice must appear exactly when the empty frame is gone. A resize that keeps the
        // frame must not claim to have removed it.
        QCOMPARE(said.contains(QStringLiteral("1 empty frame was taken off by the new layout. "
                                              "Undo brings it back.")),
                 emptyFrames == 0);
        const Album after = desk.session->album();
        // A single undo step has to restore the album completely, and redo has to lead to the
        // identical result, ids included.
        desk.session->undoStack().undo();
        QVERIFY(desk.session->album() == before);
        desk.session->undoStack().redo();
        QVERIFY(desk.session->album() == after);
    }

    // A photograph dragged to another spread takes its frame's look along,
    // whichever spread it lands on.
    void aDraggedPhotographKeepsItsLook_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("newSpread");
        QTest::addColumn<int>("lands"); // the spread it is on afterwards
        // There are two spreads before the move, so a new one at the end gets index 2, and one put
        // in first gets index 0.
        QTest::newRow("another spread") << 1 << false << 1;
        QTest::newRow("a new spread at the end") << 2 << true << 2;
        QTest::newRow("a new spread first") << 0 << true << 0;
    }
    void aDraggedPhotographKeepsItsLook()
    {
        QFETCH(int, to);
        QFETCH(bool, newSpread);
        QFETCH(int, lands);
        Desk desk;
        desk.setSpec([](AlbumSpec& s) {
            s.borderMm = 2;
            s.borderColor = QStringLiteral("#ff0000");
        });
        const QStringList ids = desk.add(3);
        const AlbumLayer edited = test::withOwnLook(photoFrame(ids.at(0)));
        AlbumSpread first = spreadOf({ids.at(1)});
        first.layers.prepend(edited);
        desk.design({first, spreadOf({ids.at(2)})});
        const Album before = desk.session->album();

        QVERIFY(desk.templates->movePhotos({ids.at(0)}, 0, to, newSpread));
        const AlbumLayer* moved = desk.frameOf(ids.at(0), lands);
        QVERIFY(moved);
        test::compareLook(*moved, edited);
        if (QTest::currentTestFailed()) return;
        // A frame with no border of its own takes the album's.
        const AlbumLayer* plain = desk.frameOf(ids.at(1), newSpread && to == 0 ? 1 : 0);
        QVERIFY(plain);
        QCOMPARE(plain->borderWidth, 2.0);
        QCOMPARE(plain->borderColor, QStringLiteral("#ff0000"));
        // Moving the photograph and laying out both spreads is one step, so one undo has to
        // restore them together.
        desk.session->undoStack().undo();
        QVERIFY(desk.session->album() == before);
    }

    // Photographs laid out side by side stay where they were on a wider page,
    // though their shapes would fit other frames better.
    void aResizeKeepsPhotographsInPlace_data()
    {
        QTest::addColumn<QSize>("left");
        QTest::addColumn<QSize>("right");
        QTest::newRow("upright, then wide") << QSize(2000, 3000) << QSize(3000, 2000);
        QTest::newRow("wide, then upright") << QSize(3000, 2000) << QSize(2000, 3000);
    }
    void aResizeKeepsPhotographsInPlace()
    {
        QFETCH(QSize, left);
        QFETCH(QSize, right);
        Desk desk;
        const QStringList ids = desk.add({left, right});
        desk.design({spreadOf(ids)});
        Album album = desk.session->album();
        const double w = album.pageWidthMm;
        const double h = album.pageHeightMm;
        // Each photograph fills one half of the page whatever its shape, so a layout chosen by
        // shape alone could well swap them or put them in rows.
        album.spreads[0].layers[0].rect = QRectF(0, 0, w / 2, h);
        album.spreads[0].layers[1].rect = QRectF(w / 2, 0, w / 2, h);
        QVERIFY(desk.album.change(album, QStringLiteral("Design")).ok);
        // A controller that remembers no layout, as after the project is opened again.
        desk.templates = desk.fresh();
        QVERIFY(desk.album.setSpec(3 * w, h, "mm", album.dpi, false, album.bleedMm, album.safeMm,
                                   album.gutterMm));
        for (int i = 0; i < 2; ++i) {
            const AlbumLayer* frame = desk.frameOf(ids.at(i));
            QVERIFY(frame);
            // The centre of the old half, scaled to the page three times as wide. For a width of
            // 100 the centres were at 25 and 75 and are now expected inside the frames at 75 and
            // 225; the height does not change.
            const QPointF was(3 * (i + 0.5) * w / 2, h / 2);
            QVERIFY2(frame->rect.contains(was), qPrintable(ids.at(i)));
        }
    }

    void facingPagesRelayTheAlbum()
    {
        Desk desk;
        const QStringList ids = desk.add(3);
        desk.design({spreadOf(ids.mid(0, 2)), spreadOf(ids.mid(2))});
        const Album before = desk.session->album();
        // The page size stays the same and only the facing pages are switched on, so it is the
        // kind of layout that has to change and not its proportions.
        QVERIFY(desk.album.setSpec(before.pageWidthMm, before.pageHeightMm, "mm", 300, true,
                                   before.bleedMm, before.safeMm, before.gutterMm));
        QVERIFY(desk.session->album().spread);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(desk.photosOn(i), i == 0 ? ids.mid(0, 2) : ids.mid(2));
            // The layout is known per spread and asked for the current one, so each spread is made
            // current before the question.
            desk.album.setCurrentSpread(i);
            const QString id = desk.templates->currentLayoutId();
            QVERIFY(!id.isEmpty());
            // A layout for single pages kept from before would fail here, since the spreads now
            // need templates made for facing pages.
            QVERIFY(desk.templates->find(id)->spread);
        }
    }

    void widerPagesKeepTheRememberedLayout()
    {
        Desk desk;
        const QStringList ids = desk.add(2);
        // One photograph more than any built-in page layout holds, so this spread cannot be laid
        // out again and shows what happens then.
        const QStringList crowd = desk.add(largestBuiltin(false) + 1);
        desk.design({spreadOf(ids), spreadOf(crowd)});
        // The lowest ranked layout is taken on purpose: if the relayout simply chose the best
        // match, the layout found afterwards would be another one.
        QVERIFY(desk.templates->stepLayout(-1)); // not the layout ranked first
        const QString remembered = desk.templates->currentLayoutId();
        Album wide = desk.session->album();
        wide.pageWidthMm = 2 * wide.pageHeightMm;
        int unlaid = -1;
        const Album laid = desk.templates->relaidOut(wide, &unlaid);
        // The crowded spread is counted as not laid out and returned just as it was passed in,
        // with its photographs in place.
        QCOMPARE(unlaid, 1);
        QCOMPARE(laid.spreads.at(1), wide.spreads.at(1));
        QVERIFY(desk.album.change(laid, QStringLiteral("Album Size")).ok);
        QCOMPARE(desk.templates->currentLayoutId(), remembered);
        QCOMPARE(desk.photosOn(0).size(), 2);
        // Shows that the first spread was really laid out for the wider page, and not merely left
        // as it was under the same layout id.
        QVERIFY(!(desk.spread() == wide.spreads.at(0)));
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the code moc
// generates for it has to be included below, after the class definition.
BREVO_TEST_MAIN(TestTemplateController)
#include "tst_templatecontroller.moc"
