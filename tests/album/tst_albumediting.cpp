/*
 * Drives AlbumController through its public commands and checks what it leaves behind: the working
 * album, the session's stored album, the undo stack and the signals sent. A fixture opens a
 * project in a temporary directory and wires session, photo list and controller together; a second
 * one adds the template controller, so that size changes can lay spreads out again. Most tests are
 * a table of rows and a body which commits a known album, counts the undo steps, runs one command
 * and compares. The random test runs a plain model of session, waiting edits and history beside
 * the real objects and compares both after each action.
 */
#include "albumcontroller.h"
#include "albumops.h"
#include "autobuild.h"
#include "catalog.h"
#include "layoutphoto.h"
#include "paths.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "skips.h"
#include "templatecontroller.h"
#include "testsupport.h"
#include "thumbnailcache.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSignalSpy>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <utility>

using namespace brevo;

using Step = std::function<void(AlbumController&)>;
// The macro lets a Step travel inside a QVariant, which addColumn and QFETCH need for the rows
// that carry a command. It has to stand at global scope, so the alias is declared outside the
// unnamed namespace as well.
Q_DECLARE_METATYPE(Step)

namespace
{
// The tables feed these two to commands as ordinary doubles. The tests expect such a value to be
// refused whole: no change to the layer, no signal and no undo step.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

AlbumLayer shape(const QRectF& rect, double rotation = 0)
{
    AlbumLayer layer = albumops::makeShape(rect, QStringLiteral("rect"));
    layer.rotation = rotation;
    return layer;
}

AlbumLayer text(const QRectF& rect, double fontSize)
{
    AlbumLayer layer = albumops::makeText(rect, QStringLiteral("Words"));
    layer.fontSize = fontSize;
    return layer;
}

// Without an asset the frame is an empty one. Such a frame counts for print warnings and for
// filling, but photoRects leaves it out.
AlbumLayer frame(const QRectF& rect, const QString& asset = {})
{
    AlbumLayer layer = albumops::makeFrame(rect);
    layer.asset = asset;
    return layer;
}

// Only the list of layers is replaced; whatever else makeSpread sets on a new spread stays as it
// is.
AlbumSpread spreadOf(const QList<AlbumLayer>& layers = {})
{
    AlbumSpread spread = albumops::makeSpread();
    spread.layers = layers;
    return spread;
}

// An open project, the library's photo list and the controller editing the
// project's album, as the application wires them.
struct Desk {
    // Members are destroyed in reverse order, so the controller and the photo list go before the
    // session they point at, and the directory is removed last, after the project inside it has
    // been closed. Keep this order when adding members.
    QTemporaryDir dir;
    std::unique_ptr<ProjectSession> session;
    PhotoListModel photos;
    AlbumController album;

    Desk()
    {
        // The override comes first, so that whatever asks for the root while the project is
        // created or used gets a place inside this desk's own directory. It is one setting for the
        // whole process, so two desks must not be alive at once.
        paths::setRootOverride(dir.path() + QStringLiteral("/root"));
        auto made = ProjectSession::create(dir.path() + QStringLiteral("/Trip.brevobook"),
                                           QStringLiteral("Trip"), AlbumSpec{});
        // A constructor cannot report a failed create, so the session then stays null. The random
        // test checks it with QVERIFY before its first use.
        if (made.ok()) session = std::move(*made.value);
        photos.setSession(session.get());
        album.setContext(session.get(), &photos,
                         std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/t")));
    }
    ~Desk()
    {
        // The controller lets go of session, photo list and cache while they still exist; the
        // members are destroyed only after this body has run.
        album.setContext(nullptr, nullptr, nullptr);
        paths::setRootOverride(QString());
    }

    // The album with these spreads and page shape, committed as one step.
    void design(const QList<AlbumSpread>& spreads, const std::function<void(Album&)>& shape = {})
    {
        // Goes through beginChange and change like a real command, so the setup itself leaves an
        // undo step called Design. That is why the tests read undo().count() after this call and
        // compare against that number, not against zero.
        session->ensureAlbum();
        Album value = album.beginChange();
        value.spreads = spreads;
        // The caller's edit runs after the spreads are in place, so it can change page size, kind
        // or bleed and still reach the spreads. It is part of the same commit, hence of the same
        // undo step.
        if (shape) shape(value);
        // Inside a helper a failed QVERIFY marks the test as failed but returns only from this
        // function, so the calling test goes on with its next line.
        QVERIFY(album.change(value, QStringLiteral("Design")).ok);
    }

    // Photographs of these stored sizes; their files need not exist.
    QStringList add(const QList<QSize>& sizes)
    {
        return test::addPhotosOfSizes(*session, dir.path(), sizes);
    }

    // Exactly these photographs selected in the library.
    void pick(const QStringList& ids)
    {
        // Rows are walked in the order of the photo list, so the order of ids given by the caller
        // plays no part. Ids that the list does not hold are passed over.
        photos.clearSelection();
        for (int row = 0; row < photos.count(); ++row)
            if (ids.contains(photos.assetAt(row).id)) photos.select(row, true, false);
    }

    // Asked of the session at each call. Tests that reopen the project replace the session, and a
    // reference kept from before would then point at a stack that no longer exists.
    UndoStack& undo() { return session->undoStack(); }
    // Reads the controller's working copy, which during a gesture runs ahead of what
    // session->album() holds. The reference points into that album, so read it after an edit and
    // do not carry it across the next one.
    const AlbumLayer& layer(int index, int spread = 0) const
    {
        return album.album().spreads.at(spread).layers.at(index);
    }
};

// The desk with the template controller wired as the application wires it,
// so that a new page shape lays out again what came from a layout.
struct LayoutDesk : Desk {
    CatalogStore catalog;
    // Held by pointer so that renameInTheFile can put a fresh controller in its place. It is
    // declared after the catalog it was initialized with, and so is destroyed before it.
    std::unique_ptr<TemplateController> templates = std::make_unique<TemplateController>();

    LayoutDesk()
    {
        catalog.open(dir.path() + QStringLiteral("/catalog"));
        templates->initialize(&catalog);
        templates->setContext(session.get(), &album);
        // Both callbacks capture the desk and look up templates when they are called. After a
        // restart they therefore reach the new controller without being set again.
        album.relayout = [this](const Album& a, int* n) { return templates->relaidOut(a, n); };
        album.followsLayout = [this](const Album& a, const AlbumSpread& s) {
            return templates->followsLayout(a, s);
        };
    }
    // A derived destructor runs before its base's, so the template controller has dropped session
    // and album before the base detaches the album and the session is destroyed.
    ~LayoutDesk() { templates->setContext(nullptr, nullptr); }

    // The project saved, its album renamed in the file, and opened again; with
    // restart, by a template controller of its own, as after the program was
    // quit and started again.
    void renameInTheFile(const QString& name, bool restart = false)
    {
        // The callback runs in the helper so that nothing points at the old session when it is
        // replaced. It undoes the wiring from the outside in: templates first, since they use the
        // album, then the album, then the photo list. The helper's answer must be an empty string,
        // otherwise the comparison shows its text.
        QCOMPARE(test::reopenWithAlbumName(session, dir.path(), name,
                                           [this] {
                                               templates->setContext(nullptr, nullptr);
                                               album.setContext(nullptr, nullptr, nullptr);
                                               photos.setSession(nullptr);
                                           }),
                 QString());
        // A new template controller knows only the catalog and what it will read from the project.
        // If a layout still comes back after this, it was stored in the file and not merely
        // remembered in memory.
        if (restart) {
            templates = std::make_unique<TemplateController>();
            templates->initialize(&catalog);
        }
        // Wired again in the order of the constructors, with the pointers read afresh because the
        // session is now another object. The templates come last, as they take an album that
        // already has its context.
        photos.setSession(session.get());
        album.setContext(session.get(), &photos,
                         std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/t")));
        templates->setContext(session.get(), &album);
    }
};

// Two layers alike but for what scaling may round.
bool alike(const AlbumLayer& a, const AlbumLayer& b)
{
    // The tolerance grows with the value: near zero it is about 0.000001, at 300 mm about 0.0003.
    // Scaling there and back leaves tiny errors in lengths, so those go through this check, while
    // id, rotation and asset are compared exactly because scaling has no reason to touch them.
    const auto near = [](double x, double y) {
        return std::abs(x - y) <= 1e-6 * (1 + std::abs(y));
    };
    return a.id == b.id && near(a.rect.left(), b.rect.left()) && near(a.rect.top(), b.rect.top()) &&
           near(a.rect.width(), b.rect.width()) && near(a.rect.height(), b.rect.height()) &&
           a.rotation == b.rotation && near(a.borderWidth, b.borderWidth) &&
           near(a.cornerRadius, b.cornerRadius) && near(a.fontSize, b.fontSize) &&
           a.asset == b.asset;
}

bool overlaps(const QRectF& a, const QRectF& b)
{
    // Rectangles that merely touch give an intersection without width or height and do not count.
    // Neither does one thinner than a millionth of a millimetre, so rounding at a shared edge is
    // no overlap.
    const QRectF c = a.intersected(b);
    return c.width() > 1e-6 && c.height() > 1e-6;
}

// The rectangles of a spread's photographs.
QList<QRectF> photoRects(const AlbumSpread& spread)
{
    QList<QRectF> rects;
    for (const AlbumLayer& l : spread.layers)
        if (l.kind == AlbumLayer::Frame && !l.asset.isEmpty()) rects << l.rect;
    return rects;
}

// A box of this size 2 mm clear of every photograph of the spread and inside
// the canvas, beside one of them where there is room; empty when none is.
QRectF clearPlace(const AlbumSpread& spread, const QSizeF& box, const QSizeF& canvas)
{
    const QList<QRectF> photos = photoRects(spread);
    // The candidate is grown by 2 mm on each side before the test. For a photograph ending at 100
    // a box starting at 102 grows to start at 100, which only touches, and touching is no overlap,
    // so a box exactly 2 mm away fits.
    const auto fits = [&](const QRectF& r) {
        if (r.left() < 0 || r.top() < 0 || r.right() > canvas.width() ||
            r.bottom() > canvas.height())
            return false;
        for (const QRectF& p : photos)
            if (overlaps(r.adjusted(-2, -2, 2, 2), p)) return false;
        return true;
    };
    // Tries below, above, right and left of each photograph in that order and takes the first that
    // fits. A caption placed this way sits close to a photograph, where a later size change is
    // most likely to push one onto the other.
    for (const QRectF& p : photos)
        for (const QRectF& r : {QRectF(QPointF(p.left(), p.bottom() + 2), box),
                                QRectF(QPointF(p.left(), p.top() - 2 - box.height()), box),
                                QRectF(QPointF(p.right() + 2, p.top()), box),
                                QRectF(QPointF(p.left() - 2 - box.width(), p.top()), box)})
            if (fits(r)) return r;
    // When no place beside a photograph fits, the canvas is scanned in steps of 1 mm, row by row
    // from the top left. For a 50 x 10 box on a 600 x 200 canvas that is at most 551 x 191
    // positions. With none free the result is an empty rectangle, which callers test with isEmpty.
    for (double y = 0; y + box.height() <= canvas.height(); y += 1)
        for (double x = 0; x + box.width() <= canvas.width(); x += 1)
            if (fits(QRectF(QPointF(x, y), box))) return QRectF(QPointF(x, y), box);
    return {};
}

// What a round trip must give back: every layer's place and photograph.
QStringList placesOf(const Album& album)
{
    // Rounds to hundredths so that errors from scaling do not show. A value such as -0.001 rounds
    // to negative zero and would print as -0.00, unlike 0.00 from the other side; the test against
    // zero turns both into the same text.
    const auto mm = [](double v) {
        const double r = std::round(v * 100) / 100;
        return QString::number(r == 0 ? 0.0 : r, 'f', 2);
    };
    QStringList out;
    for (const AlbumSpread& spread : album.spreads) {
        QStringList layers;
        for (const AlbumLayer& l : spread.layers)
            // A layout's frames are new layers; what shows is where each photograph is.
            layers << QStringList{l.kind == AlbumLayer::Frame ? QString() : l.id,
                                  l.asset,
                                  mm(l.rect.left()),
                                  mm(l.rect.top()),
                                  mm(l.rect.width()),
                                  mm(l.rect.height())}
                          .join(QLatin1Char(' '));
        // One string per spread, so a failed comparison of two lists names the first spread that
        // differs.
        out << layers.join(QStringLiteral("; "));
    }
    return out;
}

// A frame holding a wide photograph and a shape beside it, both selected.
void selectFrameAndShape(Desk& desk)
{
    // The photograph is 3:1 and the frame 2:1, so the covering picture is wider than its frame and
    // a pan has room across. With the shape selected too, the same setup serves group resizes.
    const QString id = desk.add({QSize(3000, 1000)}).first();
    desk.design({spreadOf({frame(QRectF(20, 20, 100, 50), id), shape(QRectF(150, 20, 30, 30))})});
    desk.album.selectAll();
}

// The test's own account of an open project and the document open on it:
// what the session holds, its steps, and what waits on the document (a held
// slider's value, typed text not yet handed in, a gesture under way).
// What a photographer expects of the designer's history: a value slid or
// typed is one step of its own, from where it began to where it was let go,
// however many saves came meanwhile; whatever else changes the document
// stores that value first; a drag is one step at its let-go.
struct Account {
    struct Step {
        // Tells whether the last step is still the one a save made of an open edit. A position in
        // the list could not, since steps are dropped from both ends.
        quint64 number = 0;
        std::function<void(Account&)> undo, redo;
    };
    // A value slid or typed and not let go of yet.
    struct Edit {
        // An empty label means that no edit is open, so an edit must be begun with a label that is
        // not empty.
        QString label;
        QStringList layers;
        // The document as the edit found it, and the step a save made of the
        // edit so far; 0 before any.
        Album before;
        quint64 saved = 0;
        bool open() const { return !label.isEmpty(); }
    };
    // Where typing was aimed when it began.
    struct Typing {
        // True while the field has the keyboard and text that may still change. The aim below
        // stays what it was at the first keystroke, whatever is selected or shown later.
        bool held = false;
        double x = 0;
        QString document, spread;
        QStringList layers;
    };

    // The hash finds a document by id but has no order of its own; the list keeps the ids in the
    // order the session reports them. insert and erase have to change both together.
    QHash<QString, Album> documents;
    QStringList order;
    QString active;
    QSet<QString> photos;
    QList<Step> steps;
    // The steps before this index are done and those from it on can be redone, so it stays between
    // 0 and steps.size().
    int applied = 0;
    // Only ever counts up. A number is not used again after its step was dropped, so a stale
    // Edit::saved cannot match a newer step.
    quint64 numbers = 0;

    // The open document with everything that still waits, while documents holds what the session
    // has stored. The two differ during a slide or a drag, and record turns that difference into a
    // step.
    Album working;
    Edit edit;
    // The working copy as it was when the pointer went down. Drag distances count from here, and a
    // cancelled drag goes back to it.
    Album snapshot;
    bool gesturing = false, moved = false;
    Typing typing;

    // The number of steps is compared with the real stack, so once a run gets this far the limit
    // has to agree with the one UndoStack keeps.
    static constexpr int kMostSteps = 200;

    // Adds a step without running it; the caller changes the documents itself. With 10 steps and 7
    // applied, the 3 that could be redone are cut, the new one makes 8, and all 8 are applied. At
    // 200 steps the new one makes 201, the oldest is dropped and 200 stay applied.
    void push(std::function<void(Account&)> undo, std::function<void(Account&)> redo)
    {
        steps.resize(applied);
        steps.append({++numbers, std::move(undo), std::move(redo)});
        if (steps.size() > kMostSteps) steps.removeFirst();
        applied = int(steps.size());
    }
    // The working copy takes the session's document in; nothing waits then.
    void follow()
    {
        // With no active document this gives an album without an id, which record and recordEdit
        // pass over. An edit still open is thrown away here, so callers that must not lose it
        // store it first through keep or keepBeforeStep.
        working = documents.value(active);
        edit = {};
        gesturing = false;
    }
    void put(const Album& album)
    {
        // Only a document that exists is overwritten. A step that puts back an album's content can
        // therefore not bring a deleted document back; that is left to insert.
        if (documents.contains(album.id)) documents[album.id] = album;
    }
    // The working copy as a step of its own, when it changed the document.
    void record()
    {
        if (working.id.isEmpty() || !documents.contains(working.id)) return;
        Album& current = documents[working.id];
        if (current == working) return;
        // Both functions keep a whole album by value. The step has to be pushed before the next
        // assignment, because before is copied from the stored document, which that assignment
        // overwrites.
        push([before = current](Account& a) { a.put(before); },
             [after = working](Account& a) { a.put(after); });
        current = working;
    }
    // The edit's value as its one step: a save made that step already when
    // it is still the last one, and the edit taken back to where it began
    // leaves none.
    void recordEdit()
    {
        if (working.id.isEmpty() || !documents.contains(working.id)) return;
        // The edit may go on rewriting its own step only while that step is the newest, nothing
        // has been undone past it and the same document is open. Slide opacity from 1 to 0.6 and
        // save: that is one step. Slide on to 0.3 and let go: the step still undoes to 1 but now
        // redoes to 0.3, and no second one appears.
        const bool last = edit.saved != 0 && applied == steps.size() && applied > 0 &&
                          steps.last().number == edit.saved && edit.before.id == working.id;
        if (last) {
            // Slid back to where it began, the edit changed nothing in all, so its step goes
            // again. Clearing saved makes a later move of the same slider start a new step.
            if (working == edit.before) {
                steps.removeLast();
                applied = int(steps.size());
                edit.saved = 0;
            } else {
                steps.last().redo = [after = working](Account& a) { a.put(after); };
            }
            documents[working.id] = working;
            return;
        }
        // record adds nothing when the working copy equals the stored document. Comparing the
        // counter shows whether it did, and only then is there a step the edit may rewrite later.
        const quint64 before = numbers;
        record();
        edit.saved = numbers != before ? numbers : 0;
    }
    // A value begins to change: another value waiting is let go of first.
    void beginEdit(const QString& label, const QStringList& layers)
    {
        // The same label on the same layers carries the open edit on, so many values of one slide
        // end as one step. Another label or another set of layers closes the open edit first,
        // which gives the older value the earlier step.
        if (edit.open() && (edit.label != label || edit.layers != layers)) endEdit();
        // The starting point is the stored document, not the working copy. That is the state the
        // step has to undo to, and the one recordEdit compares with to see an edit that came back
        // to its start.
        if (!edit.open()) edit = {label, layers, documents.value(working.id), 0};
    }
    void endEdit()
    {
        if (edit.open()) recordEdit();
        edit = {};
    }
    // The field hands its text in to what it was typed for, letting go of the
    // keyboard or, on a save, keeping it.
    void handIn(bool letGo = true)
    {
        // Text typed as 42 and saved makes a step and leaves the edit open; the same field changed
        // to 57 and let go rewrites that step, so undo goes straight back to the place before
        // typing. Without a field in use nothing happens.
        if (!typing.held) return;
        typing.held = !letGo;
        const int at = spreadOf(typing.spread);
        // If another document has been opened, or the spread typed for is gone, the text has
        // nowhere to go and is dropped. The field was already marked as let go or kept just
        // before.
        if (typing.document != active || at < 0) return;
        beginEdit(QStringLiteral("Move"), typing.layers);
        for (AlbumLayer& layer : working.spreads[at].layers)
            if (typing.layers.contains(layer.id)) layer.rect.moveLeft(typing.x);
        if (letGo)
            endEdit();
        else
            recordEdit();
    }
    // Before a command changes the document.
    void beginCommand()
    {
        // Typed text goes first, yet a waiting slider still gets the earlier step: handIn opens an
        // edit named Move, and beginEdit closes the slider's edit before that. endEdit then stores
        // a slider's value when no text was typed.
        handIn();
        endEdit();
    }
    // Before the session changes a document itself: the drag so far is a step.
    void keep()
    {
        beginCommand();
        // exchange reads the flag and clears it in one go, so the gesture is over in either case.
        // Only a drag that really moved is recorded, after the waiting edits, so that it becomes
        // the newest step.
        if (std::exchange(gesturing, false) && moved) record();
    }
    // Before an undo or redo: a drag under way is let go.
    void keepBeforeStep()
    {
        // Unlike keep, this throws the drag away: the working copy returns to the state at the
        // press, and the undo or redo that follows acts on the steps made before the drag.
        if (std::exchange(gesturing, false)) working = snapshot;
        beginCommand();
    }
    // A save stores what waits and leaves it waiting, and a drag goes on.
    void save()
    {
        // Both calls leave their edit open, so that typing or sliding can go on after the save and
        // still end as one step. When handIn has just stored the text, the second call only
        // rewrites the same step. A drag is left alone, since its movement is no edit.
        handIn(false);
        if (edit.open()) recordEdit();
    }
    void undo()
    {
        if (applied == 0) return;
        // The index is lowered first, so it names the last applied step, runs it and leaves it as
        // the first to redo. The working copy is read again only afterwards, when the stored
        // documents have changed.
        steps.at(--applied).undo(*this);
        follow();
    }
    void redo()
    {
        if (applied == steps.size()) return;
        steps.at(applied++).redo(*this);
        follow();
    }
    void insert(const Album& document)
    {
        // A document that is already there stays as it is. One brought back by undoing its
        // deletion goes to the end of the order, not to its former place, and divergence expects
        // the session to report the same order.
        if (order.contains(document.id)) return;
        documents.insert(document.id, document);
        order.append(document.id);
    }
    void erase(const QString& id)
    {
        documents.remove(id);
        order.removeAll(id);
        // When the open document is deleted the first album takes its place. The id has left the
        // order by then, so it cannot be chosen again.
        if (id == active) active = mainAlbum();
    }
    QString mainAlbum() const
    {
        // The first document of the kind album in session order, or an empty id when there is
        // none. A carousel is never picked.
        for (const QString& id : order)
            if (documents.value(id).kind == QLatin1String("album")) return id;
        return {};
    }
    void takePhoto(const QString& id)
    {
        photos.remove(id);
        // The photograph leaves the frames of all documents, not just the open one. The frames
        // themselves stay and become empty.
        for (Album& document : documents)
            for (AlbumSpread& spread : document.spreads)
                for (AlbumLayer& layer : spread.layers)
                    if (layer.kind == AlbumLayer::Frame && layer.asset == id) layer.asset.clear();
    }
    int spreadOf(const QString& id) const
    {
        for (int i = 0; i < working.spreads.size(); ++i)
            if (working.spreads.at(i).id == id) return i;
        return -1;
    }
    // The session and its history forgotten, as a project opened again has it.
    void reopened()
    {
        // The history is not part of the stored project, so a reopened one starts with no steps.
        // The main album is open again even if a carousel was open when the project was saved.
        steps.clear();
        applied = 0;
        typing.held = false;
        active = mainAlbum();
        follow();
    }
};

// What the checks compare of a document: its spreads and each layer's place,
// opacity and photograph.
QString summaryOf(const Album& album)
{
    QStringList spreads{album.id.left(8)};
    for (const AlbumSpread& spread : album.spreads) {
        QStringList layers{spread.id.left(8), spread.background};
        // Only x stands for a layer's place, since the moves of the random test run sideways. The
        // numbers are printed with six digits, so an opacity of 0.30000000000000004 and one of 0.3
        // compare as equal, and shortened ids keep a failure readable.
        for (const AlbumLayer& l : spread.layers)
            layers << QStringLiteral("%1 x%2 o%3 %4")
                          .arg(l.id.left(6))
                          .arg(l.rect.x())
                          .arg(l.opacity)
                          .arg(l.asset.left(6));
        spreads << layers.join(QLatin1Char(','));
    }
    return spreads.join(QStringLiteral(" | "));
}

// Where the session, the open document or the history differ from the
// account; empty when nowhere.
QString divergence(const ProjectSession& session, const AlbumController& album,
                   const Account& account, bool exactly = false)
{
    // The checks run from the documents' ids to the length of the history and stop at the first
    // difference, because a later one often only follows from it. Content is compared before the
    // working copy, so a fault in the stored document is named as such.
    const QList<Album> documents = session.allDocuments();
    QStringList ids;
    for (const Album& document : documents)
        ids << document.id;
    if (ids != account.order)
        return QStringLiteral("documents %1, not %2")
            .arg(ids.join(QLatin1Char(' ')), account.order.join(QLatin1Char(' ')));
    if (session.album().id != account.active)
        return QStringLiteral("%1 open, not %2").arg(session.album().id, account.active);
    for (const Album& document : documents) {
        const Album& expected = account.documents.value(document.id);
        if (summaryOf(document) != summaryOf(expected))
            return QStringLiteral("the session holds %1\n  not %2")
                .arg(summaryOf(document), summaryOf(expected));
        // The summary leaves out sizes, turns, names and page values. The full comparison is asked
        // for after a reopen, where it shows a field that did not survive the way through the
        // file.
        if (exactly && !(document == expected))
            return QStringLiteral("%1 differs beyond its layers").arg(document.id);
    }
    if (summaryOf(album.album()) != summaryOf(account.working))
        return QStringLiteral("the working copy holds %1\n  not %2")
            .arg(summaryOf(album.album()), summaryOf(account.working));
    QSet<QString> photos;
    for (const PhotoAsset& photo : session.assets())
        photos.insert(photo.id);
    if (photos != account.photos)
        return QStringLiteral("%1 photographs, not %2").arg(photos.size()).arg(account.photos.size());
    const UndoStack& steps = session.undoStack();
    if (steps.count() != account.steps.size() || steps.applied() != account.applied)
        return QStringLiteral("%1 steps with %2 applied, not %3 with %4")
            .arg(steps.count())
            .arg(steps.applied())
            .arg(account.steps.size())
            .arg(account.applied);
    return {};
}
} // namespace

// Qt Test runs the private slots and calls a slot with the same name and _data first to get its
// rows. Each test builds a desk of its own, so nothing carries over between tests or rows and any
// of them can be run alone.
class TestAlbumEditing : public QObject
{
    Q_OBJECT

  private slots:
    // Spreads.

    void spreadCommandsStepOnce_data()
    {
        QTest::addColumn<Step>("command");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("spreads");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("movedFrom"); // the spread now current was at this index
        // The body starts from four spreads with index 2 in view. Adding or duplicating puts the
        // new spread at 3. Deleting 2 lets the old 3 slide down to 2, so movedFrom is 3. Moving
        // keeps the moved spread in view at its new index. A movedFrom of -1 marks a new spread,
        // which has no counterpart before.
        QTest::newRow("add") << Step([](AlbumController& a) { a.addSpread(); }) << "Add Spread" << 5
                             << 3 << -1;
        QTest::newRow("duplicate") << Step([](AlbumController& a) { a.duplicateSpread(); })
                                   << "Duplicate Spread" << 5 << 3 << -1;
        QTest::newRow("delete") << Step([](AlbumController& a) { a.deleteSpread(); })
                                << "Delete Spread" << 3 << 2 << 3;
        QTest::newRow("later") << Step([](AlbumController& a) { a.moveSpread(1); }) << "Move Spread"
                               << 4 << 3 << 2;
        QTest::newRow("to first") << Step([](AlbumController& a) { a.moveSpreadTo(2, 0); })
                                  << "Move Spread" << 4 << 0 << 2;
    }

    void spreadCommandsStepOnce()
    {
        QFETCH(Step, command);
        QFETCH(QString, label);
        QFETCH(int, spreads);
        QFETCH(int, current);
        QFETCH(int, movedFrom);
        Desk desk;
        AlbumSpread second = spreadOf({shape(QRectF(0, 0, 20, 20))});
        // The colour marks the spread in view. An added or duplicated spread has to carry it as
        // well, and that is how the body recognizes one without knowing its id.
        second.background = QStringLiteral("#336699");
        desk.design({spreadOf(), spreadOf(), second, spreadOf()});
        const Album before = desk.album.album();
        desk.album.setCurrentSpread(2);
        desk.album.selectAll();
        const int steps = desk.undo().count();
        command(desk.album);
        QCOMPARE(desk.undo().count(), steps + 1);
        QCOMPARE(desk.undo().undoLabel(), label);
        QCOMPARE(desk.album.spreadCount(), spreads);
        QCOMPARE(desk.album.currentSpread(), current);
        const AlbumSpread& now = desk.album.album().spreads.at(current);
        if (movedFrom >= 0)
            QCOMPARE(now, before.spreads.at(movedFrom));
        else
            QCOMPARE(now.background, QStringLiteral("#336699"));
        // The shape was selected before the command. Moving a spread keeps the selection, since
        // its layers are still in view, while adding, duplicating and deleting show another spread
        // and clear it.
        QCOMPARE(desk.album.selection().isEmpty(), label != QLatin1String("Move Spread"));
    }

    void theOnlySpreadStays()
    {
        Desk desk;
        desk.design({spreadOf()});
        const Album before = desk.album.album();
        const int steps = desk.undo().count();
        QSignalSpy notified(&desk.album, &AlbumController::notify);
        desk.album.deleteSpread();
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.first().at(0).toString(),
                 QStringLiteral("An album keeps at least one spread."));
        // The second argument of notify says whether the message reports an error.
        QVERIFY(notified.first().at(1).toBool());
        QCOMPARE(desk.album.album(), before);
        QCOMPARE(desk.undo().count(), steps);
    }

    // Layers.

    void newFramesStepAndComeBack()
    {
        Desk desk;
        desk.design({spreadOf()});
        QList<double> offsets;
        // Each new frame sits 6 mm further right and down than the one before, so that it does not
        // hide it. The sixth is 30 mm off and the seventh starts again at the centre.
        for (int i = 0; i < 7; ++i) {
            desk.album.addFrame();
            QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Add Frame"));
            QCOMPARE(desk.album.selection(), QStringList{desk.layer(i).id});
            // A frame of 0.6 x 0.5 of a 254 mm page, centred on the first page.
            offsets << std::round(desk.layer(i).rect.left() - (127 - 0.3 * 254));
            // On a 254 mm page the centred frame starts at 127 - 76.2 = 50.8 across and 127 - 63.5
            // = 63.5 down. Both distances from there are rounded to whole millimetres and have to
            // be equal.
            QCOMPARE(std::round(desk.layer(i).rect.top() - (127 - 0.25 * 254)), offsets.last());
        }
        QCOMPARE(offsets, QList<double>({0, 6, 12, 18, 24, 30, 0}));
    }

    void textSizeFollowsThePage_data()
    {
        QTest::addColumn<double>("pageHeight");
        QTest::addColumn<double>("fontSize");
        // The rows fit an eighth of the page height held between 8 and 96: 300 / 8 is 37.5, 50 / 8
        // is 6.25 and is raised to 8, 1000 / 8 is 125 and is lowered to 96.
        QTest::newRow("300 mm") << 300.0 << 37.5;
        QTest::newRow("small page") << 50.0 << 8.0;
        QTest::newRow("large page") << 1000.0 << 96.0;
    }

    void textSizeFollowsThePage()
    {
        QFETCH(double, pageHeight);
        QFETCH(double, fontSize);
        Desk desk;
        desk.design({spreadOf()}, [&](Album& a) { a.pageHeightMm = pageHeight; });
        desk.album.addText();
        QCOMPARE(desk.layer(0).fontSize, fontSize);
        QCOMPARE(desk.layer(0).align, QStringLiteral("center"));
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Add Text"));
    }

    void nudgeKeepsUprightLayersInside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("x");
        // The layer starts at x -1 and is 30 mm wide. A nudge of -10 would reach -11: an album
        // stops it at its 3 mm bleed, a collage at the canvas edge, and a turned layer goes the
        // whole way because it is not held inside. Values that are no finite number leave it at
        // -1.
        QTest::newRow("album bleed") << "album" << 0.0 << -10.0 << -3.0;
        QTest::newRow("collage") << "collage" << 0.0 << -10.0 << 0.0;
        QTest::newRow("turned") << "album" << 10.0 << -10.0 << -11.0;
        QTest::newRow("infinite") << "album" << 0.0 << -kInf << -1.0;
        QTest::newRow("not a number") << "album" << 0.0 << kNaN << -1.0;
    }

    void nudgeKeepsUprightLayersInside()
    {
        QFETCH(QString, kind);
        QFETCH(double, rotation);
        QFETCH(double, dx);
        QFETCH(double, x);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(-1, 20, 30, 30), rotation)})}, [&](Album& a) {
            a.kind = kind;
            a.bleedMm = 3;
        });
        desk.album.selectAll();
        const int steps = desk.undo().count();
        QSignalSpy changed(&desk.album, &AlbumController::changed);
        desk.album.nudge(dx, 0);
        QCOMPARE(desk.layer(0).rect.left(), x);
        // A refused nudge must leave no step, or Undo would appear to do nothing.
        QCOMPARE(desk.undo().count(), std::isfinite(dx) ? steps + 1 : steps);
        if (!std::isfinite(dx)) QCOMPARE(changed.count(), 0);
    }

    void layerValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("changes");
        // Opacity is handed over in percent and stored as a fraction, so 55 becomes 0.55.
        QTest::newRow("opacity percent")
            << "opacity" << QVariant(55) << 0.0 << "opacity" << 0.55 << true;
        // A typed angle loses its full turns but keeps its sign: -450 becomes -90, and 725 becomes
        // 5. Turning by a gesture stores -90 as 270 instead, as the rows of rotationWraps show.
        QTest::newRow("rotation keeps sign")
            << "rotation" << QVariant(-450) << 0.0 << "rotation" << -90.0 << true;
        QTest::newRow("rotation wraps")
            << "rotation" << QVariant(725) << 0.0 << "rotation" << 5.0 << true;
        QTest::newRow("image angle")
            << "imageAngle" << QVariant(90) << 0.0 << "imageAngle" << 45.0 << true;
        QTest::newRow("width at least 1")
            << "width" << QVariant(0) << 0.0 << "width" << 1.0 << true;
        // A name in another case is unknown, so the opacity stays at 1 and nothing is signalled.
        QTest::newRow("names are exact")
            << "Opacity" << QVariant(55) << 0.0 << "opacity" << 1.0 << false;
        // A 508 mm canvas with 3 mm bleed: the right edge stops at 511.
        QTest::newRow("x kept inside") << "x" << QVariant(10000) << 0.0 << "x" << 481.0 << true;
        QTest::newRow("x of a turned layer")
            << "x" << QVariant(10000) << 5.0 << "x" << 10000.0 << true;
        // The layer is turned on purpose. The row above shows that a turned layer is not kept
        // inside, so no limit to the canvas could hide an infinite x; the value itself has to be
        // refused and x stays 20.
        QTest::newRow("infinite x") << "x" << QVariant(kInf) << 5.0 << "x" << 20.0 << false;
        QTest::newRow("infinite width")
            << "width" << QVariant(kInf) << 0.0 << "width" << 30.0 << false;
        QTest::newRow("no number")
            << "opacity" << QVariant(kNaN) << 0.0 << "opacity" << 1.0 << false;
    }

    void layerValues()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(double, rotation);
        QFETCH(QString, field);
        QFETCH(double, expected);
        QFETCH(bool, changes);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30), rotation)})});
        desk.album.selectAll();
        const int steps = desk.undo().count();
        QSignalSpy changed(&desk.album, &AlbumController::changed);
        desk.album.setLayerValue(name, value);
        const AlbumLayer& l = desk.layer(0);
        const QHash<QString, double> fields{{"opacity", l.opacity},
                                            {"rotation", l.rotation},
                                            {"imageAngle", l.imageAngle},
                                            {"width", l.rect.width()},
                                            {"x", l.rect.x()}};
        QCOMPARE(fields.value(field), expected);
        QCOMPARE(changed.count(), changes ? 1 : 0);
        // Setting a value changes the working copy and signals it, but makes no step yet, which
        // lets a slider send many values. The commit after it makes one step, or none when the
        // value was refused and there is nothing to store.
        QCOMPARE(desk.undo().count(), steps);
        desk.album.commit(QStringLiteral("Layer"));
        QCOMPARE(desk.undo().count(), changes ? steps + 1 : steps);
    }

    // The session's own changes of the album's documents, each with a change
    // still waiting on the open album: a held slider's value, text typed into
    // a field, a drag under way. None is lost, and the stored project has it.
    void theSessionsOwnChangesKeepWhatIsPending_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("pending");
        // Four changes by three kinds of waiting input give twelve rows. The body tells the cases
        // apart by these very words and by how they begin, so a reworded row needs the same change
        // there.
        for (const char* change : {"remove a photograph placed on another spread",
                                   "undo of a removal", "delete another document",
                                   "switch to another document"})
            for (const char* pending : {"held slider", "typed text", "gesture"})
                QTest::addRow("%s, %s", change, pending)
                    << QString::fromLatin1(change) << QString::fromLatin1(pending);
    }
    void theSessionsOwnChangesKeepWhatIsPending()
    {
        QFETCH(QString, change);
        QFETCH(QString, pending);
        Desk desk;
        const QStringList ids = desk.add({{3000, 2000}, {3000, 2000}});
        // Files the project can store the photographs' facts of.
        QHash<QString, QString> files;
        for (const QString& id : ids) {
            files.insert(id, desk.dir.filePath(QStringLiteral("linked/%1.jpg").arg(files.size())));
            QVERIFY(test::writeFile(files.value(id), "x"));
        }
        QCOMPARE(desk.session->relink(test::recordsOf(files)), 2);
        // Kept as a value so that its id is known: the layer is found by it later, in the session
        // and in the stored copy.
        const AlbumLayer words = text(QRectF(20, 20, 60, 20), 12);
        desk.design({spreadOf({words, frame(QRectF(100, 20, 60, 40), ids.at(0))}),
                     spreadOf({frame(QRectF(20, 20, 60, 40), ids.at(1))})});
        const QString albumId = desk.session->album().id;
        Album carousel = desk.session->album();
        carousel.id = QStringLiteral("carousel-1");
        carousel.name = QStringLiteral("Carousel");
        carousel.kind = QStringLiteral("carousel");
        for (AlbumSpread& spread : carousel.spreads)
            spread = albumops::duplicated(spread);
        QVERIFY(!desk.session->addDocument(carousel, QStringLiteral("New Carousel")).isEmpty());
        // The waiting change is made on the first spread, while the photograph that gets removed
        // lies on the second. A session that replaced the whole album with its own version would
        // lose the waiting change without touching that layer itself.
        desk.album.setCurrentSpread(0);
        desk.album.setSelection({words.id});

        // A field hands its text in as it lets go of the keyboard.
        QString typed;
        // The controller calls this when it needs typed text before going on. The text is cleared
        // once it is handed in, so a further call does nothing.
        desk.album.setTypingEnds([&] {
            if (typed.isEmpty()) return;
            desk.album.setLayerValue(QStringLiteral("x"), typed.toDouble());
            desk.album.commit(QStringLiteral("Move"));
            typed.clear();
        });
        // Each branch stops halfway: the slider's value has no commit, the typed text is known
        // only to the field, and the drag has moved the layer from 20 to 35 without an end.
        const auto makePending = [&] {
            if (pending == QLatin1String("held slider")) {
                desk.album.setLayerValue(QStringLiteral("opacity"), 30);
            } else if (pending == QLatin1String("typed text")) {
                typed = QStringLiteral("42");
            } else {
                desk.album.beginGesture();
                desk.album.moveBy(15, 0, false);
            }
        };
        // Gives an empty string when the waiting change has arrived and otherwise what was found
        // instead, so a failed comparison shows the value. The album is looked up by id among all
        // documents, because after the switch it is no longer the open one. The session is a
        // parameter so that the reopened copy goes through the same check.
        const auto holds = [&](const ProjectSession& session) {
            const QList<Album> documents = session.allDocuments();
            const auto album =
                std::find_if(documents.cbegin(), documents.cend(),
                             [&](const Album& a) { return a.id == albumId; });
            if (album == documents.cend()) return QStringLiteral("no album");
            const AlbumSpread& first = album->spreads.constFirst();
            const int at = first.indexOf(words.id);
            if (at < 0) return QStringLiteral("no text layer");
            const AlbumLayer& layer = first.layers.at(at);
            if (pending == QLatin1String("held slider") && !qFuzzyCompare(layer.opacity, 0.3))
                return QStringLiteral("opacity %1").arg(layer.opacity);
            if (pending == QLatin1String("typed text") && layer.rect.x() != 42)
                return QStringLiteral("x %1").arg(layer.rect.x());
            if (pending == QLatin1String("gesture") && layer.rect.x() != 35)
                return QStringLiteral("x %1").arg(layer.rect.x());
            return QString();
        };

        if (change == QLatin1String("undo of a removal")) {
            // The change is still waiting when the photograph is removed, so it has to be stored
            // as a step before the removal. The one undo then takes back the removal alone, and
            // the waiting value must still be there.
            makePending();
            desk.session->removeAssets({ids.at(1)});
            desk.undo().undo();
            QCOMPARE(desk.session->assets().size(), 2);
            QCOMPARE(desk.session->album().spreads.at(1).layers.first().asset, ids.at(1));
        } else {
            makePending();
            if (change.startsWith(QLatin1String("remove")))
                desk.session->removeAssets({ids.at(1)});
            else if (change.startsWith(QLatin1String("delete")))
                QVERIFY(desk.session->removeDocument(carousel.id, QStringLiteral("Delete")));
            else
                QVERIFY(desk.session->activateDocument(carousel.id));
        }
        QCOMPARE(holds(*desk.session), QString());
        // The pointer lets go of a drag the session ended: nothing more happens.
        desk.album.endGesture(QStringLiteral("Move"));
        QCOMPARE(holds(*desk.session), QString());

        // The backup is opened as a project of its own, so the last check reads what reached the
        // disk and not what the running session has in memory.
        const QString copy = desk.dir.path() + QStringLiteral("/copy/Copy.brevobook");
        const Status backedUp = desk.session->backupTo(copy);
        QVERIFY2(backedUp.ok, qPrintable(backedUp.message));
        auto stored = ProjectSession::open(copy);
        QVERIFY2(stored.ok(), qPrintable(stored.status.message));
        QCOMPARE(holds(**stored.value), QString());
    }

    // Random sessions: the session's own changes (a placed photograph
    // removed, Undo, Redo, documents added, deleted and switched), the
    // document's steps (a held slider's value, text typed and not yet handed
    // in, a gesture under way), commands, saves and reopenings, each followed
    // by a look at the session, the working copy and the history against the
    // test's own account of them.
    void randomSessionsKeepWhatTheDocumentHolds_data()
    {
        QTest::addColumn<quint32>("seed");
        // The seeds are constant and part of the row name, so a failing run can be repeated by
        // itself.
        for (quint32 seed = 1; seed <= 20; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomSessionsKeepWhatTheDocumentHolds()
    {
        QFETCH(quint32, seed);
        std::mt19937 random(seed);
        // The output of mt19937 is laid down by the C++ standard, and the remainder is the same
        // everywhere, so a seed gives the same actions on each platform. The distribution classes
        // of the library do not promise that. n must be above zero.
        const auto below = [&random](int n) { return int(random() % quint32(n)); };
        Desk desk;
        QVERIFY(desk.session);
        const QStringList ids = desk.add(QList<QSize>(8, QSize(3000, 2000)));
        // Files the project can store the photographs' facts of.
        QHash<QString, QString> files;
        for (const QString& id : ids) {
            files.insert(id, desk.dir.filePath(QStringLiteral("linked/%1.jpg").arg(files.size())));
            QVERIFY(test::writeFile(files.value(id), "x"));
        }
        QCOMPARE(desk.session->relink(test::recordsOf(files)), int(files.size()));
        QList<AlbumSpread> spreads;
        // The three spreads use photographs 0 to 5, two each, and leave 6 and 7 unplaced. Each
        // spread has a text, two frames and a shape, so the actions meet several kinds of layer.
        for (int i = 0; i < 3; ++i)
            spreads << spreadOf({text(QRectF(20, 20, 60, 20), 12),
                                 frame(QRectF(100, 60, 60, 40), ids.at(2 * i)),
                                 frame(QRectF(180, 120, 60, 40), ids.at(2 * i + 1)),
                                 shape(QRectF(60, 170, 40, 40))});
        desk.design(spreads);

        // A number field of the inspector: it hands its text in to what it
        // was typed for as it lets go, and on every save, keeping the keyboard.
        struct Field {
            bool held = false;
            double x = 0;
            // The function the controller gave out when typing began. It carries the aim of that
            // moment, so the text reaches the layers it was typed for even if others are selected
            // by now.
            std::function<void(const AlbumController::HandIn&)> target;
        } field;
        const auto handIn = [&](bool letGo) {
            if (!field.held) return;
            // Marked as let go before the text is handed in. Should the controller ask the field
            // again while it stores the value, the field has nothing left to give.
            field.held = !letGo;
            field.target([&desk, x = field.x] {
                desk.album.setLayerValue(QStringLiteral("x"), x);
                desk.album.commit(QStringLiteral("Move"));
            });
        };
        desk.album.setTypingEnds([&] { handIn(true); });
        // What the session runs to gather waiting input before it saves. The field hands in its
        // text between beginSave and commitPending, so the text is in the album before the rest is
        // stored, and it keeps the keyboard. Account::save follows the same order.
        const auto collect = [&] {
            desk.album.beginSave();
            handIn(false);
            desk.album.commitPending();
        };
        desk.session->setSaveCollector(collect);
        const QString path = desk.session->file().path();
        // Returns an empty string on success and the message otherwise. The old session is let go
        // of and destroyed before the file is opened again, so two sessions never hold it at once.
        const auto reopen = [&]() -> QString {
            const Status saved = desk.session->save();
            if (!saved.ok) return saved.message;
            // The field goes with the page the project showed.
            field.held = false;
            desk.album.setContext(nullptr, nullptr, nullptr);
            desk.photos.setSession(nullptr);
            desk.session.reset();
            auto opened = ProjectSession::open(path);
            if (!opened.ok()) return opened.status.message;
            desk.session = std::move(*opened.value);
            desk.photos.setSession(desk.session.get());
            desk.album.setContext(desk.session.get(), &desk.photos,
                                  std::make_shared<ThumbnailCache>(desk.dir.filePath(QStringLiteral("t"))));
            // The collector belongs to the session object, so the new session needs it set again;
            // without it later saves would miss typed text and slider values.
            desk.session->setSaveCollector(collect);
            return {};
        };
        // Reopened once before the account is filled. The run then starts with an empty history
        // and with documents exactly as the file gives them back, which the full comparison after
        // later reopenings relies on.
        QCOMPARE(reopen(), QString());

        Account account;
        for (const Album& document : desk.session->allDocuments()) {
            account.documents.insert(document.id, document);
            account.order << document.id;
        }
        for (const PhotoAsset& photo : desk.session->assets())
            account.photos.insert(photo.id);
        account.reopened();

        // Moves head back towards the middle of the spread, so that every
        // layer stays inside it and no move is held back.
        const auto towardsMiddle = [&](const Album& album, const QStringList& layers) {
            const int at = desk.album.currentSpread();
            const QRectF box = albumops::boundsOf(album.spreads.at(at).layers, layers);
            return box.left() < 40 ? 1 : box.left() > 200 ? -1 : below(2) == 0 ? 1 : -1;
        };
        // The places come from the second album, looked up by id: the snapshot for a drag, so that
        // its distances do not add up. A nudge passes the working copy for both, which works
        // because each layer is read just before it is written.
        const auto moveSelected = [&](Album& album, const Album& from, double dx) {
            const int at = desk.album.currentSpread();
            const AlbumSpread& before = from.spreads.at(at);
            for (AlbumLayer& layer : album.spreads[at].layers)
                if (desk.album.selection().contains(layer.id))
                    layer.rect = before.layers.at(before.indexOf(layer.id)).rect.translated(dx, 0);
        };
        // The pointer drags the selection along from where the gesture began.
        const auto drag = [&](const QStringList& layers) {
            // Between 1 and 20 mm, measured from the snapshot. A drag by 5 and then by 12 ends 12
            // from the start, in the account as in the controller.
            const double dx = towardsMiddle(account.snapshot, layers) * (1 + below(20));
            desk.album.moveBy(dx, 0, false);
            moveSelected(account.working, account.snapshot, dx);
            account.moved = true;
            return dx;
        };
        const auto carousel = [&] {
            for (const QString& id : std::as_const(account.order))
                if (account.documents.value(id).kind == QLatin1String("carousel")) return id;
            return QString();
        };
        int carousels = 0;
        QStringList done;
        // Gives an empty string while account and program agree. Otherwise the message has the
        // seed, the step and the last six actions, which is usually enough to follow how the
        // difference came about.
        const auto check = [&](int step, bool exactly = false) {
            const QString found = divergence(*desk.session, desk.album, account, exactly);
            if (found.isEmpty()) return found;
            return QStringLiteral("seed %1, step %2 (%5 of %6 steps applied), after: %3\n  %4")
                .arg(seed)
                .arg(step)
                .arg(done.mid(std::max<qsizetype>(0, done.size() - 6)).join(QStringLiteral(", ")),
                     found)
                .arg(account.applied)
                .arg(account.steps.size());
        };

        constexpr int kSteps = 250;
        for (int step = 0; step < kSteps; ++step) {
            const QStringList selected = desk.album.selection();
            // Points into the controller's album, or is null when there is no spread to show. It
            // is good only until the next command changes the album, so the branches read it
            // before they run one.
            const AlbumSpread* shown = desk.album.spread();
            const int documentSteps = account.gesturing ? 7 : 14;
            // Numbers below documentSteps act on the open document and the nine above on the
            // session. That is 23 choices normally and 16 during a drag, where only dragging,
            // ending and cancelling are open. An action that covers several numbers comes up more
            // often.
            const int kind = below(documentSteps + 9);
            QString did;
            if (account.gesturing && kind < documentSteps) {
                if (kind < 4) {
                    did = QStringLiteral("drag to %1").arg(drag(selected));
                } else if (kind < 6) {
                    did = QStringLiteral("drag ends");
                    desk.album.endGesture(QStringLiteral("Move"));
                    account.gesturing = false;
                    // The drag becomes one step here, however many moves it had. If the last move
                    // ended where the drag began, record finds no difference and adds none.
                    account.record();
                } else {
                    did = QStringLiteral("drag cancelled");
                    desk.album.cancelGesture();
                    account.gesturing = false;
                    account.working = account.snapshot;
                }
            } else if (kind < documentSteps) {
                const bool layers = shown && !selected.isEmpty();
                if (kind == 0) {
                    const int to = below(desk.album.spreadCount());
                    did = QStringLiteral("show spread %1").arg(to);
                    // Showing the spread that is already in view changes nothing, so typed text
                    // goes on waiting. Only a real change of spread makes the field hand it in.
                    if (to != desk.album.currentSpread()) account.handIn();
                    desk.album.setCurrentSpread(to);
                } else if (kind <= 2 && shown) {
                    account.handIn();
                    // One draw in four selects everything, and so does an empty spread, where
                    // below(0) would have nothing to choose from.
                    if (below(4) == 0 || shown->layers.isEmpty()) {
                        did = QStringLiteral("select all");
                        desk.album.selectAll();
                    } else {
                        const int at = below(int(shown->layers.size()));
                        did = QStringLiteral("select layer %1").arg(at);
                        desk.album.select(shown->layers.at(at).id, false);
                    }
                } else if (kind <= 4 && layers) {
                    const int value = 10 * (1 + below(10));
                    did = QStringLiteral("slide opacity to %1").arg(value);
                    // The slider takes the keyboard from the field.
                    account.handIn();
                    handIn(true);
                    account.beginEdit(QStringLiteral("Opacity"), desk.album.selection());
                    desk.album.setLayerValue(QStringLiteral("opacity"), value);
                    // Only the working copy takes the value. The step comes when the slider is let
                    // go, when another change begins or when the project is saved.
                    for (AlbumLayer& layer :
                         account.working.spreads[desk.album.currentSpread()].layers)
                        if (desk.album.selection().contains(layer.id))
                            layer.opacity = std::clamp(value / 100.0, 0.0, 1.0);
                } else if (kind == 5) {
                    did = QStringLiteral("slider let go");
                    desk.album.commit(QStringLiteral("Opacity"));
                    // endEdit stores the slid value as its one step. record after it adds a step
                    // only if the working copy still differs from the stored document, just as a
                    // commit stores whatever is there.
                    account.endEdit();
                    account.record();
                } else if (kind <= 7 && layers) {
                    const double x = 20 + below(181);
                    did = QStringLiteral("type x %1").arg(x);
                    // Only the first keystroke fixes what the text is for. Typing again while the
                    // field is held changes the number alone, in the field and in the account, and
                    // both keep the old aim.
                    if (!field.held) {
                        field.held = true;
                        field.target = desk.album.typingTarget();
                        account.typing = {true, x, account.active, shown->id, selected};
                    }
                    field.x = x;
                    account.typing.x = x;
                } else if (kind == 8 && shown) {
                    static const char* const colours[] = {"#ffffff", "#d0c0a0", "#203040"};
                    const QString colour = QLatin1String(colours[below(3)]);
                    did = QStringLiteral("background %1").arg(colour);
                    // Text and slider values that wait have to become steps of their own before
                    // the command's step, so the account settles them first and records the
                    // command last. Picking the colour the spread already has leaves no step.
                    account.beginCommand();
                    desk.album.setBackground(colour, false);
                    account.working.spreads[desk.album.currentSpread()].background = colour;
                    account.record();
                } else if (kind == 9 && layers) {
                    account.beginCommand();
                    // Worked out after beginCommand, because handing in typed text may just have
                    // moved the layer, and the direction depends on where it is now.
                    const double dx = 2 * towardsMiddle(account.working, selected);
                    did = QStringLiteral("nudge %1").arg(dx);
                    desk.album.nudge(dx, 0);
                    moveSelected(account.working, account.working, dx);
                    account.record();
                } else if (kind == 10 && layers) {
                    const bool front = below(2) == 0;
                    did = front ? QStringLiteral("to the front") : QStringLiteral("to the back");
                    account.beginCommand();
                    desk.album.order(front ? QStringLiteral("front") : QStringLiteral("back"));
                    QList<AlbumLayer>& all =
                        account.working.spreads[desk.album.currentSpread()].layers;
                    // The end of the list is the front. The chosen layers move as a block and both
                    // groups keep their inner order: from A B C D with B and D chosen, the front
                    // gives A C B D and the back B D A C.
                    QList<AlbumLayer> chosen, others;
                    for (const AlbumLayer& layer : std::as_const(all))
                        (selected.contains(layer.id) ? chosen : others).append(layer);
                    all = front ? others + chosen : chosen + others;
                    account.record();
                } else if (kind == 11) {
                    did = QStringLiteral("add spread");
                    account.beginCommand();
                    const int at = desk.album.currentSpread() + 1;
                    desk.album.addSpread();
                    // The new spread's own id and look are the command's to choose.
                    account.working.spreads.insert(at, desk.album.album().spreads.value(at));
                    account.record();
                } else if (kind >= 12 && layers) {
                    account.handIn();
                    desk.album.beginGesture();
                    account.endEdit();
                    // Taken after typed text and slider value have been stored, so cancelling the
                    // drag returns to a state that already includes them.
                    account.snapshot = account.working;
                    account.gesturing = true;
                    account.moved = false;
                    did = QStringLiteral("drag begins, to %1").arg(drag(selected));
                } else {
                    // The action drawn needs a spread in view or a selected layer and there is
                    // none. The check still runs.
                    did = QStringLiteral("nothing");
                }
            } else {
                const int change = kind - documentSteps;
                if (change == 0) {
                    // Collected over all documents, so a photograph used only in the carousel can
                    // be drawn as well. One used in several frames is listed once for each of them
                    // and is drawn more often.
                    QStringList placed;
                    for (const Album& document : desk.session->allDocuments())
                        for (const AlbumSpread& spread : document.spreads)
                            for (const AlbumLayer& layer : spread.layers)
                                if (!layer.asset.isEmpty()) placed << layer.asset;
                    if (placed.isEmpty()) {
                        did = QStringLiteral("nothing to remove");
                    } else {
                        const QString id = placed.at(below(int(placed.size())));
                        did = QStringLiteral("remove photograph %1").arg(id.left(6));
                        account.keep();
                        // Copied after keep, so the undo brings back the frames together with the
                        // change that had been waiting. Copied earlier, undoing the removal would
                        // take that change back too.
                        const QHash<QString, Album> kept = account.documents;
                        account.push(
                            [id, kept](Account& a) {
                                a.photos.insert(id);
                                for (const Album& document : kept)
                                    a.put(document);
                            },
                            [id](Account& a) { a.takePhoto(id); });
                        account.takePhoto(id);
                        account.follow();
                        desk.session->removeAssets({id});
                    }
                } else if (change <= 2 || change == 3) {
                    const bool back = change <= 2;
                    did = back ? QStringLiteral("undo") : QStringLiteral("redo");
                    // A value not stored yet becomes the newest step first. The undo then takes
                    // back just that value, and a redo finds nothing ahead of it, because adding a
                    // step cuts what could be redone.
                    account.keepBeforeStep();
                    back ? account.undo() : account.redo();
                    back ? desk.undo().undo() : desk.undo().redo();
                } else if (change == 4) {
                    const QString id = carousel();
                    account.keep();
                    if (id.isEmpty()) {
                        // Copied after keep, so that the carousel starts from the album with its
                        // waiting change stored.
                        Album made = account.documents.value(account.mainAlbum());
                        // Counted up for each new carousel, so an id is not used a second time
                        // after its document was deleted, while steps in the history may still
                        // name the old one.
                        made.id = QStringLiteral("carousel-%1").arg(++carousels);
                        made.name = QStringLiteral("Carousel");
                        made.kind = QStringLiteral("carousel");
                        for (AlbumSpread& spread : made.spreads)
                            spread = albumops::duplicated(spread);
                        did = QStringLiteral("add %1").arg(made.id);
                        account.push([id = made.id](Account& a) { a.erase(id); },
                                      [made](Account& a) { a.insert(made); });
                        account.insert(made);
                        QCOMPARE(desk.session->addDocument(made, QStringLiteral("New Carousel")),
                                 made.id);
                    } else {
                        did = QStringLiteral("delete %1").arg(id);
                        const Album removed = account.documents.value(id);
                        account.push([removed](Account& a) { a.insert(removed); },
                                     [id](Account& a) { a.erase(id); });
                        account.erase(id);
                        QVERIFY(desk.session->removeDocument(id, QStringLiteral("Delete Carousel")));
                    }
                    account.follow();
                } else if (change == 5) {
                    const QString id = carousel();
                    // Switches between the carousel and the main album. Without a carousel both
                    // ids are empty in effect and nothing is opened. Opening a document is no step
                    // of the history, so nothing is pushed here.
                    const QString to = id == account.active ? account.mainAlbum() : id;
                    did = QStringLiteral("open %1").arg(to.isEmpty() ? QStringLiteral("nothing") : to);
                    if (!id.isEmpty()) {
                        account.keep();
                        account.active = to;
                        account.follow();
                        QVERIFY(desk.session->activateDocument(to));
                    }
                } else if (change <= 7) {
                    did = QStringLiteral("save");
                    // The account stores what waits before the real save runs the collector. A
                    // drag under way is not stored and goes on afterwards.
                    account.save();
                    const Status saved = desk.session->save();
                    QVERIFY2(saved.ok, qPrintable(saved.message));
                } else {
                    did = QStringLiteral("save and reopen");
                    if (account.gesturing) {
                        // The pointer lets go first.
                        desk.album.endGesture(QStringLiteral("Move"));
                        account.gesturing = false;
                        account.record();
                    }
                    account.save();
                    QCOMPARE(reopen(), QString());
                    account.reopened();
                }
            }
            done << did;
            const QString found = check(step, did == QLatin1String("save and reopen"));
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }

        // The first Undo stores what waits on the document as steps of their own.
        done << QStringLiteral("everything undone");
        // The body runs at least once, so a value that still waits is stored and then undone even
        // when no step was applied. From the second round on nothing waits and keepBeforeStep does
        // nothing.
        do {
            account.keepBeforeStep();
            account.undo();
            desk.undo().undo();
            const QString found = check(kSteps);
            QVERIFY2(found.isEmpty(), qPrintable(found));
        } while (account.applied > 0);
        done << QStringLiteral("everything redone");
        // Redoing all of it shows that each step also leads forward to the state it was made in,
        // with the comparison after each one.
        while (account.applied < account.steps.size()) {
            account.redo();
            desk.undo().redo();
            const QString found = check(kSteps);
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        done << QStringLiteral("saved and reopened");
        account.save();
        QCOMPARE(reopen(), QString());
        account.reopened();
        const QString found = check(kSteps, true);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    void backgroundNeedsAColour()
    {
        Desk desk;
        desk.design({spreadOf(), spreadOf()});
        const int steps = desk.undo().count();
        QSignalSpy changed(&desk.album, &AlbumController::changed);
        // Text that names no colour is refused before anything changes: no signal, no step. In the
        // second call the flag makes the colour apply to all spreads, and that is still one step.
        desk.album.setBackground(QStringLiteral("not a colour"), true);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(desk.undo().count(), steps);
        desk.album.setBackground(QStringLiteral("#102030"), true);
        QCOMPARE(desk.undo().count(), steps + 1);
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Background"));
        for (const AlbumSpread& s : desk.album.album().spreads)
            QCOMPARE(s.background, QStringLiteral("#102030"));
    }

    // Photographs into frames.

    void droppedPhotographsGetAFrame_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSizeF>("frame");
        // The sizes fit a frame half the 254 mm page high, 127 mm, and no wider than nine tenths
        // of it. At 3:2 that is 190.5 wide. At 3:1 it would be 381, so the width stops at 228.6
        // and the height follows with 76.2. A photograph of unknown size is treated as 3:2.
        QTest::newRow("3:2") << QSize(3000, 2000) << QSizeF(190.5, 127);
        QTest::newRow("panorama") << QSize(3000, 1000) << QSizeF(228.6, 76.2);
        QTest::newRow("size unknown") << QSize(0, 0) << QSizeF(190.5, 127);
    }

    void droppedPhotographsGetAFrame()
    {
        QFETCH(QSize, photo);
        QFETCH(QSizeF, frame);
        Desk desk;
        desk.design({spreadOf()});
        const QString id = desk.add({photo}).first();
        desk.album.dropPhoto(id, 127, 127);
        QCOMPARE(desk.album.album().spreads.first().layers.size(), 1);
        QCOMPARE(desk.layer(0).asset, id);
        QVERIFY(qFuzzyCompare(desk.layer(0).rect.width(), frame.width()));
        QVERIFY(qFuzzyCompare(desk.layer(0).rect.height(), frame.height()));
        QCOMPARE(desk.layer(0).rect.center(), QPointF(127, 127));
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Place Photograph"));
    }

    // A frame made for a sliver of a photograph keeps every side it was made
    // with through a save and a reopen.
    void droppedFramesReopenAsPlaced_data()
    {
        QTest::addColumn<QSize>("photo");
        // By its shape alone such a photograph would get a frame 228.6 mm wide and 0.762 mm high,
        // less than the 1 mm a layer must have. The side has to be settled when the frame is
        // placed; settled only on reading, the frame would come back from the file with another
        // size.
        QTest::newRow("6000 × 20") << QSize(6000, 20);
        QTest::newRow("20 × 6000") << QSize(20, 6000);
        QTest::newRow("3:2") << QSize(3000, 2000);
    }

    void droppedFramesReopenAsPlaced()
    {
        QFETCH(QSize, photo);
        Desk desk;
        desk.design({spreadOf()});
        PhotoAsset stored;
        stored.fileName = QStringLiteral("sliver.jpg");
        stored.sourcePath = desk.dir.filePath(stored.fileName);
        stored.format = QStringLiteral("jpg");
        stored.width = photo.width();
        stored.height = photo.height();
        stored.importedAt = stored.fileMtime = nowUtc();
        QCOMPARE(desk.session->addAssets({stored}), 1);
        const QString id = desk.session->assets().last().id;
        desk.album.dropPhoto(id, 127, 127);
        // A copy, because the controller and the session it came from are let go of before the
        // comparison.
        const QRectF placed = desk.layer(0).rect;
        QCOMPARE(placed.center(), QPointF(127, 127));
        const Status saved = desk.session->save();
        QVERIFY2(saved.ok, qPrintable(saved.message));

        const QString file = desk.session->file().path();
        desk.album.setContext(nullptr, nullptr, nullptr);
        desk.session.reset();
        auto opened = ProjectSession::open(file);
        QVERIFY(opened.ok());
        QCOMPARE((*opened.value)->album().spreads.first().layers.first().rect, placed);
    }

    void dropOnATextOverAFrameAddsAFrame()
    {
        Desk desk;
        desk.design({spreadOf({frame(QRectF(0, 0, 200, 200)), text(QRectF(50, 50, 50, 20), 12)})});
        const QString id = desk.add({QSize(3000, 2000)}).first();
        // The point lies on the text and on the frame beneath it. The topmost layer decides, and a
        // text takes no photograph, so a new frame goes on top and the empty frame below stays
        // empty.
        desk.album.dropPhoto(id, 60, 60);
        QCOMPARE(desk.album.album().spreads.first().layers.size(), 3);
        QVERIFY(desk.layer(0).asset.isEmpty());
        QCOMPARE(desk.layer(2).asset, id);
        QCOMPARE(desk.album.selection(), QStringList{desk.layer(2).id});
    }

    void placingKeepsTheTurnOnly()
    {
        Desk desk;
        const QStringList ids = desk.add({QSize(300, 200), QSize(300, 200)});
        AlbumLayer full = frame(QRectF(10, 10, 100, 80), ids.at(0));
        // The angle has to outlive the change of photograph. Scale and offset described the crop
        // of the old picture and return to 1 and 0, while the frame itself keeps its place.
        full.imageAngle = 12;
        full.imageScale = 3;
        full.imageOffset = QPointF(0.5, -0.5);
        desk.design({spreadOf({full})});
        desk.album.selectAll();
        desk.album.placePhoto(ids.at(1));
        const AlbumLayer& placed = desk.layer(0);
        QCOMPARE(placed.asset, ids.at(1));
        QCOMPARE(placed.imageAngle, 12.0);
        QCOMPARE(placed.imageScale, 1.0);
        QCOMPARE(placed.imageOffset, QPointF(0, 0));
        QCOMPARE(placed.rect, full.rect);
    }

    void dragCarriesTheLibrarySelection_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("dragged");
        QTest::addColumn<QList<int>>("carried");
        // The photographs are selected in the order 3, 0, 2 but carried in library order. Dragging
        // one that is not selected carries that one alone and ignores the selection.
        QTest::newRow("one of three") << QList<int>{3, 0, 2} << 2 << QList<int>{0, 2, 3};
        QTest::newRow("the only one") << QList<int>{1} << 1 << QList<int>{1};
        QTest::newRow("not selected") << QList<int>{0, 2} << 1 << QList<int>{1};
    }

    void dragCarriesTheLibrarySelection()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, dragged);
        QFETCH(QList<int>, carried);
        Desk desk;
        const QStringList ids = desk.add({QSize(3, 2), QSize(3, 2), QSize(3, 2), QSize(3, 2)});
        QStringList picked, expected;
        for (int i : selected)
            picked << ids.at(i);
        for (int i : carried)
            expected << ids.at(i);
        desk.pick(picked);
        QCOMPARE(desk.album.photosToDrag(ids.at(dragged)), expected);
    }

    void fillingEmptyFrames_data()
    {
        QTest::addColumn<int>("empty");
        QTest::addColumn<int>("filled");
        QTest::newRow("two empty") << 2 << 2;
        QTest::newRow("none empty") << 0 << 0;
    }

    void fillingEmptyFrames()
    {
        QFETCH(int, empty);
        QFETCH(int, filled);
        Desk desk;
        const QStringList ids =
            desk.add({QSize(3, 2), QSize(3, 2), QSize(3, 2), QSize(3, 2), QSize(3, 2)});
        // Two layers stand before the empty frames: a frame already filled with the last
        // photograph and a text. Neither may be touched. With all five photographs selected, the
        // two empty frames get the first two in library order and the others are left over.
        QList<AlbumLayer> layers{frame(QRectF(0, 0, 50, 50), ids.at(4)), text(QRectF(), 12)};
        for (int i = 0; i < empty; ++i)
            layers << frame(QRectF(60 * (i + 1), 0, 50, 50));
        desk.design({spreadOf(layers)});
        desk.pick(ids);
        const int steps = desk.undo().count();
        QCOMPARE(desk.album.fillEmptyFrames(), filled);
        // With no frame to fill the answer is 0 and the history stays as it was.
        QCOMPARE(desk.undo().count(), filled > 0 ? steps + 1 : steps);
        for (int i = 0; i < empty; ++i)
            QCOMPARE(desk.layer(2 + i).asset, ids.at(i));
    }

    void swappingNeedsTwoFrames_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("swaps");
        // The layers are a full frame at 0, an empty one at 1 and a text at 2. A swap needs two
        // different frames, but one of them may be empty: the photograph then simply moves, and
        // the selection goes with it.
        QTest::newRow("with itself") << 0 << 0 << false;
        QTest::newRow("with a text") << 0 << 2 << false;
        QTest::newRow("full and empty") << 0 << 1 << true;
    }

    void swappingNeedsTwoFrames()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(bool, swaps);
        Desk desk;
        const QString id = desk.add({QSize(3, 2)}).first();
        desk.design({spreadOf({frame(QRectF(0, 0, 50, 50), id), frame(QRectF(60, 0, 50, 50)),
                               text(QRectF(0, 60, 50, 20), 12)})});
        const Album before = desk.album.album();
        desk.album.swapPhotos(desk.layer(a).id, desk.layer(b).id);
        if (!swaps) {
            QCOMPARE(desk.album.album(), before);
            return;
        }
        QVERIFY(desk.layer(a).asset.isEmpty());
        QCOMPARE(desk.layer(b).asset, id);
        QCOMPARE(desk.album.selection(), QStringList{desk.layer(b).id});
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Swap Photographs"));
    }

    // Page format and look.

    void pageFormats_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("storedUnit");
        QTest::newRow("inches") << 8.0 << 10.0 << "in"
                                << "in";
        // At 300 dpi 2400 pixels are 8 inches, or 203.2 mm, and 3000 are 10 inches, or 254 mm, the
        // same page as in the row above. The unit is understood with spaces and capitals and
        // stored without them.
        QTest::newRow("pixels") << 2400.0 << 3000.0 << " PX "
                                << "px";
    }

    void pageFormats()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, unit);
        QFETCH(QString, storedUnit);
        Desk desk;
        // The album starts with single pages, so the check for facing pages below can pass only if
        // setSpec switched them on.
        desk.design({spreadOf()}, [](Album& a) { a.spread = false; });
        QVERIFY(desk.album.setSpec(width, height, unit, 300, true, 3, 6, 10));
        const Album& a = desk.album.album();
        QCOMPARE(a.pageWidthMm, 203.2);
        QCOMPARE(a.pageHeightMm, 254.0);
        QVERIFY(a.spread);
        QCOMPARE(desk.session->spec().unit, storedUnit);
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Album Size"));
    }

    void refusedPageFormats_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("bleed");
        QTest::addColumn<double>("gutter");
        // The two resolutions lie just outside the allowed 30 to 2400.
        QTest::newRow("dpi 29") << 200.0 << 29 << 3.0 << 10.0;
        QTest::newRow("dpi 2401") << 200.0 << 2401 << 3.0 << 10.0;
        QTest::newRow("negative bleed") << 200.0 << 300 << -1.0 << 10.0;
        QTest::newRow("width 0") << 0.0 << 300 << 3.0 << 10.0;
        QTest::newRow("infinite width") << kInf << 300 << 3.0 << 10.0;
        // A finite number of inches whose value in millimetres is too large for a double. It is
        // the result of the conversion that has to be tested, not only the number typed.
        QTest::newRow("width beyond doubles in mm") << 1e308 << 300 << 3.0 << 10.0;
        QTest::newRow("infinite bleed") << 200.0 << 300 << kInf << 10.0;
        QTest::newRow("gutter no number") << 200.0 << 300 << 3.0 << kNaN;
    }

    void refusedPageFormats()
    {
        QFETCH(double, width);
        QFETCH(int, dpi);
        QFETCH(double, bleed);
        QFETCH(double, gutter);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30))})});
        const Album before = desk.album.album();
        const int steps = desk.undo().count();
        QSignalSpy notified(&desk.album, &AlbumController::notify);
        // The height of 200 inches is 5080 mm and beyond the largest page as well. The message
        // expected is still the one about the numbers, so that test has to come before the one for
        // the page limits.
        QVERIFY(!desk.album.setSpec(width, 200, QStringLiteral("in"), dpi, true, bleed, 6, gutter));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.first().at(0).toString(),
                 QStringLiteral("Enter a page size above zero, a resolution between 30 and 2400 "
                                "dpi, and margins of zero or more."));
        QVERIFY(notified.first().at(1).toBool());
        QCOMPARE(desk.album.album(), before);
        QCOMPARE(desk.session->album(), before);
        QCOMPARE(desk.undo().count(), steps);
    }

    void relayoutFollowsTheShape_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("facing");
        QTest::addColumn<int>("unlaid");
        QTest::addColumn<bool>("relaid");
        QTest::addColumn<QString>("notice");
        // Another resolution leaves the shape of the page alone, so nothing is laid out again. For
        // a carousel or a collage the callback is not asked even when the shape changes. Only an
        // album asks it, once, and the number it reports decides whether the notice speaks of one
        // spread or several.
        QTest::newRow("dpi only") << "album" << 240 << false << 0 << false << QString();
        QTest::newRow("carousel") << "carousel" << 300 << true << 0 << false << QString();
        QTest::newRow("collage") << "collage" << 300 << true << 0 << false << QString();
        QTest::newRow("album, one unlaid")
            << "album" << 300 << true << 1 << true
            << "1 spread had no layout for its photographs at this size and was only scaled. "
               "Choose a layout for it from the layouts bar.";
        QTest::newRow("album, two unlaid")
            << "album" << 300 << true << 2 << true
            << "2 spreads had no layout for its photographs at this size and were only scaled. "
               "Choose a layout for them from the layouts bar.";
    }

    void relayoutFollowsTheShape()
    {
        QFETCH(QString, kind);
        QFETCH(int, dpi);
        QFETCH(bool, facing);
        QFETCH(int, unlaid);
        QFETCH(bool, relaid);
        QFETCH(QString, notice);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30))})}, [&](Album& a) {
            a.kind = kind;
            a.spread = false;
        });
        int calls = 0;
        // Stands in for the template controller: it counts its calls, returns the album as given
        // and reports the row's number of spreads without a layout.
        desk.album.relayout = [&](const Album& album, int* count) {
            ++calls;
            *count = unlaid;
            return album;
        };
        const QList<AlbumLayer> layers = desk.album.album().spreads.first().layers;
        const int steps = desk.undo().count();
        QSignalSpy notified(&desk.album, &AlbumController::notify);
        QVERIFY(desk.album.setSpec(254, 254, QStringLiteral("mm"), dpi, facing, 3, 6, 10));
        QCOMPARE(calls, relaid ? 1 : 0);
        QCOMPARE(desk.undo().count(), steps + 1);
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Album Size"));
        QCOMPARE(desk.album.album().dpi, dpi);
        if (!facing) QCOMPARE(desk.album.album().spreads.first().layers, layers);
        QCOMPARE(notified.count(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty()) {
            QCOMPARE(notified.first().at(0).toString(), notice);
            // The size was changed, so the message is a notice and not an error.
            QVERIFY(!notified.first().at(1).toBool());
        }
    }

    void albumSizeKeepsAFreelyEditedSpread_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("facing");
        QTest::addColumn<bool>("laidAgain");
        QTest::newRow("square and back") << QSizeF(300, 300) << true << true;
        QTest::newRow("single pages and back") << QSizeF(300, 200) << false << true;
        // At the extreme pages the row does not ask whether the laid-out spread still follows a
        // layout. The freely edited spread is checked in all four rows.
        QTest::newRow("smallest page and back") << QSizeF(20, 20) << true << false;
        QTest::newRow("largest page and back") << QSizeF(3000, 3000) << true << false;
    }

    void albumSizeKeepsAFreelyEditedSpread()
    {
        QFETCH(QSizeF, page);
        QFETCH(bool, facing);
        QFETCH(bool, laidAgain);
        LayoutDesk desk;
        const QStringList ids = desk.add({QSize(3000, 2000), QSize(2000, 3000), QSize(3000, 2000)});
        // The free spread has a layer for each value that scaling touches: frames with border and
        // rounded corners, one of them turned, a shape and a text with a font size.
        AlbumLayer wide = frame(QRectF(37.9, 24, 243.2, 152), ids.at(0));
        wide.borderWidth = 2;
        wide.cornerRadius = 4;
        AlbumLayer turned = frame(QRectF(389.8, 24, 101.3, 152), ids.at(1));
        turned.rotation = 3;
        const QList<AlbumLayer> free{shape(QRectF(20, 10, 560, 180)), wide, turned,
                                     text(QRectF(40, 180, 120, 12), 18)};
        desk.design({spreadOf(free)}, [](Album& a) {
            a.spread = true;
            a.pageWidthMm = 300;
            a.pageHeightMm = 200;
        });
        // Adds a second spread that comes from a layout. The two checks after it make sure that
        // the test has one spread of each sort before the size changes.
        QVERIFY(desk.templates->createSpread({ids.at(2)}));
        const Album before = desk.album.album();
        QVERIFY(desk.templates->followsLayout(before, before.spreads.at(1)));
        QVERIFY(!desk.templates->followsLayout(before, before.spreads.at(0)));

        QVERIFY(desk.album.setSpec(page.width(), page.height(), QStringLiteral("mm"), 300, facing,
                                   3, 6, 10));
        const Album changed = desk.album.album();
        // Every layer of the free spread in its relative place, by one rule.
        const double sx = (facing ? 2 : 1) * page.width() / 600;
        const double sy = page.height() / 200;
        // Border, corner and font size have no direction and go by the height alone. From 300 x
        // 200 to 300 x 300 the widths stay and the heights grow by 1.5, so the 18 pt text becomes
        // 27. With single pages of the old height the widths halve and the text stays at 18.
        const double k = sy;
        QCOMPARE(changed.spreads.at(0).layers.size(), free.size());
        for (int i = 0; i < free.size(); ++i) {
            AlbumLayer scaled = free.at(i);
            scaled.rect = QRectF(scaled.rect.left() * sx, scaled.rect.top() * sy,
                                 scaled.rect.width() * sx, scaled.rect.height() * sy);
            scaled.borderWidth *= k;
            scaled.cornerRadius *= k;
            if (scaled.kind == AlbumLayer::Text) scaled.fontSize *= k;
            QVERIFY2(alike(changed.spreads.at(0).layers.at(i), scaled),
                     qPrintable(QString::number(i)));
        }
        if (laidAgain) QVERIFY(desk.templates->followsLayout(changed, changed.spreads.at(1)));

        // Back at the first format each free layer has to be where it started, within the
        // tolerance of alike, because its numbers were scaled twice.
        QVERIFY(desk.album.setSpec(300, 200, QStringLiteral("mm"), 300, true, 3, 6, 10));
        const QList<AlbumLayer>& back = desk.album.album().spreads.at(0).layers;
        QCOMPARE(back.size(), free.size());
        for (int i = 0; i < free.size(); ++i)
            QVERIFY2(alike(back.at(i), before.spreads.at(0).layers.at(i)),
                     qPrintable(QString::number(i)));
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Album Size"));
    }

    // Size changes taken back by their reverse or by Undo, however the spreads
    // were made and whether the project was closed between: every spread
    // comes back with its layout, and no caption that lay clear of the
    // photographs lands on one.
    void sizeChangesComeBackWithTheirLayouts_data()
    {
        QTest::addColumn<QString>("made");
        // width x height, "s" for single pages, undo, "gap" for another gap
        // between photographs, or reopen
        QTest::addColumn<QString>("trips");
        // The steps of a trip are split at the spaces and carried out in turn by the body. Each
        // trip ends at 300x200, the format the album was made in, so the last comparison is with
        // the starting state.
        const QList<std::pair<const char*, const char*>> trips{
            {"portrait and back", "200x300 300x200"},
            {"single pages and back", "300x200s 300x200"},
            {"smallest and back", "20x20 300x200"},
            {"larger and back", "450x300 300x200"},
            {"another gap between", "gap 200x300 gap 300x200 300x200s 300x200"},
            {"another gap first", "gap 200x300 300x200 300x200s 300x200 20x20 300x200"},
            {"trips with undo between", "200x300 undo 200x300 300x200 300x200s undo 300x200s "
                                        "300x200 20x20 undo 20x20 300x200 200x300 300x200"}};
        for (const char* made :
             {"strip", "auto build", "auto build, some from the strip", "by hand"})
            for (const auto& [name, steps] : trips) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(made, name)))
                    << made << steps;
                // The history goes with a close, so only trips without Undo close between.
                if (QString(steps).contains(QLatin1String("undo"))) continue;
                // Puts a reopen between any two steps: 200x300 300x200 becomes 200x300 reopen
                // 300x200. With six trips closed between and seven plain ones, each way of making
                // the spreads gets 13 rows.
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, closed between").arg(made, name)))
                    << made << QString(steps).replace(' ', QStringLiteral(" reopen "));
            }
    }

    void sizeChangesComeBackWithTheirLayouts()
    {
        QFETCH(QString, made);
        QFETCH(QString, trips);
        LayoutDesk desk;
        QList<QSize> sizes;
        // Thirty photographs, each third one upright. Twelve spreads with one to four photographs
        // in turn use 3 x (1 + 2 + 3 + 4) = 30, so the strip rows use them all.
        for (int i = 0; i < 30; ++i)
            sizes << (i % 3 == 1 ? QSize(2000, 3000) : QSize(3000, 2000));
        const QStringList ids = desk.add(sizes);
        desk.design({}, [](Album& a) {
            a.spread = true;
            a.pageWidthMm = 300;
            a.pageHeightMm = 200;
        });
        // Two facing pages of 300 mm side by side, as set just above.
        const QSizeF canvas(600, 200);
        const QSizeF kCaption(50, 10);
        int next = 0;
        // The spread in view laid out from the strip: the layouts in turn,
        // from one with room for a caption.
        const auto fromStrip = [&](int i) {
            desk.album.setCurrentSpread(i);
            const QVariantList strip = desk.templates->spreadMatches();
            bool room = false;
            for (int k = 0; k < strip.size() && !room; ++k) {
                const QVariant id = strip.at((i + k) % strip.size()).toMap().value("id");
                if (!desk.templates->applyLayout(id.toString())) return false;
                room = !clearPlace(desk.session->album().spreads.at(i), kCaption, canvas).isEmpty();
            }
            return room;
        };
        if (made.startsWith(QLatin1String("auto build"))) {
            QList<LayoutPhoto> photos;
            for (int i = 0; i < ids.size(); ++i) {
                LayoutPhoto p;
                p.id = ids.at(i);
                p.aspect = double(sizes.at(i).width()) / sizes.at(i).height();
                photos << p;
            }
            AutoBuildOptions options;
            options.spreads = 12;
            Album album = desk.session->album();
            album.spreads = autobuild::build(photos, album, options).spreads;
            QVERIFY(album.spreads.size() >= 10);
            // Committed before the strip is used, because the layouts are applied to the spread
            // the controller has in view.
            QVERIFY(desk.album.change(album, QStringLiteral("Auto Build")).ok);
            // Some of them laid out again from the strip.
            if (made.endsWith(QLatin1String("strip")))
                for (int i = 0; i < album.spreads.size(); i += 2)
                    QVERIFY(fromStrip(i));
        } else {
            // Spreads of one to four photographs, each with a layout of its own from the strip.
            for (int i = 0; i < 12; ++i) {
                const int n = i % 4 + 1;
                QVERIFY(desk.templates->createSpread(ids.mid(next, n)));
                next += n;
                QVERIFY(fromStrip(i));
            }
        }
        Album album = desk.session->album();
        QStringList captions;
        for (AlbumSpread& spread : album.spreads) {
            // Moved off the places their layout gave them, all by the same 3 and 2 mm. The trip
            // back has to return these places and not the layout's own.
            if (made == QLatin1String("by hand"))
                for (AlbumLayer& l : spread.layers)
                    if (l.kind == AlbumLayer::Frame) l.rect.translate(3, 2);
            const QRectF place = clearPlace(spread, kCaption, canvas);
            QVERIFY(!place.isEmpty());
            spread.layers << text(place, 12);
            // The ids are kept so that later checks can tell the captions from other layers after
            // each size change.
            captions << spread.layers.last().id;
        }
        QVERIFY(desk.album.change(album, QStringLiteral("Captions")).ok);

        // Shows each spread in turn, as the layout can be asked only for the one in view. The last
        // spread stays in view afterwards.
        const auto layouts = [&] {
            QStringList out;
            for (int i = 0; i < desk.album.album().spreads.size(); ++i) {
                desk.album.setCurrentSpread(i);
                out << desk.templates->currentLayoutId();
            }
            return out;
        };
        const auto formatOf = [](const Album& a) {
            return QStringLiteral("%1x%2%3")
                .arg(a.pageWidthMm)
                .arg(a.pageHeightMm)
                .arg(a.spread ? QString() : QStringLiteral("s"));
        };
        // The first visit to a format records places and layouts, and each later visit has to
        // match them. The gap is not part of the key, so changing it must move nothing by itself,
        // and a format comes back as first seen even if the gap has changed since.
        QHash<QString, std::pair<QStringList, QStringList>> seen; // by format: places, layouts
        seen.insert(formatOf(album), {placesOf(desk.album.album()), layouts()});
        for (const QString& step : trips.split(QLatin1Char(' '))) {
            if (step == QLatin1String("undo")) {
                desk.undo().undo();
            } else if (step == QLatin1String("reopen")) {
                const QString name = desk.session->album().name;
                // Keeps the name it has, so the only effect is saving, closing and opening with a
                // new template controller.
                desk.renameInTheFile(name, true);
            } else if (step == QLatin1String("gap")) {
                // From a negative gap the first such step sets 12 and the next goes back to -1.
                const double gap = desk.session->spec().gapMm < 0 ? 12 : -1;
                desk.album.setLook(gap, 0, QStringLiteral("#ffffff"), QStringLiteral("all"));
            } else {
                // From 300x200s the letter is taken off and the rest split into 300 and 200. The
                // letter means single pages, so facing is false when the step ends with it.
                const QStringList side = QString(step).remove(QLatin1Char('s')).split('x');
                QVERIFY2(desk.album.setSpec(side.at(0).toDouble(), side.at(1).toDouble(), "mm", 300,
                                            !step.endsWith('s'), 3, 6, 10),
                         qPrintable(step));
            }
            const Album now = desk.album.album();
            // Checked after every step and not only at the end, so a caption that is covered for a
            // while during a trip is found too, with the step and the spread.
            for (int s = 0; s < now.spreads.size(); ++s) {
                const AlbumSpread& spread = now.spreads.at(s);
                for (const AlbumLayer& l : spread.layers) {
                    if (!captions.contains(l.id)) continue;
                    for (const QRectF& p : photoRects(spread))
                        QVERIFY2(!overlaps(l.rect, p),
                                 qPrintable(QStringLiteral("%1: spread %2").arg(step).arg(s)));
                }
            }
            const QString format = formatOf(now);
            if (!seen.contains(format)) {
                seen.insert(format, {placesOf(now), layouts()});
                continue;
            }
            QCOMPARE(placesOf(now), seen.value(format).first);
            QCOMPARE(layouts(), seen.value(format).second);
        }
    }

    void refusedAlbumSizesChangeNothing_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString numbers = QStringLiteral("Enter a page size above zero, a resolution between "
                                               "30 and 2400 dpi, and margins of zero or more.");
        const QString limits =
            QStringLiteral("A page must be between 20 and 3000 mm on each side.");
        QTest::newRow("resolution") << QSizeF(300, 300) << 29 << "Trip" << numbers;
        QTest::newRow("a thousandth of a millimetre")
            << QSizeF(0.001, 254) << 300 << "Trip" << limits;
        QTest::newRow("just under the smallest") << QSizeF(300, 19.99) << 300 << "Trip" << limits;
        QTest::newRow("a kilometre") << QSizeF(1e6, 200) << 300 << "Trip" << limits;
        // The 5 mm shape on a page 200 mm high would be scaled to 5 x 20 / 200 = 0.5 mm.
        QTest::newRow("a layer under 1 mm")
            << QSizeF(20, 20) << 300 << "Trip"
            << "At this size a layer would be smaller than 1 mm and could not be brought back. "
               "Choose a larger size, or enlarge the smallest layers first.";
        // The text of 300 pt would grow with the height by 3000 / 200 = 15 to 4500 pt.
        QTest::newRow("a text above 2000 pt")
            << QSizeF(3000, 3000) << 300 << "Trip"
            << "At this size a text would be set outside 1 to 2000 pt and could not be brought "
               "back. Choose a size nearer the present one.";
        // The size itself is allowed here, so the refusal comes from the name alone. The name is
        // put there through the file, before the size is changed.
        QTest::newRow("an album without a name") << QSizeF(300, 300) << 300 << "\t"
                                                 << "A document needs a name.";
    }

    void refusedAlbumSizesChangeNothing()
    {
        QFETCH(QSizeF, page);
        QFETCH(int, dpi);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        LayoutDesk desk;
        const QStringList ids = desk.add({QSize(3000, 2000), QSize(3000, 2000)});
        desk.design({spreadOf({shape(QRectF(20, 20, 5, 5)), text(QRectF(40, 40, 100, 40), 300)})},
                    [](Album& a) {
                        a.pageWidthMm = 300;
                        a.pageHeightMm = 200;
                    });
        QVERIFY(desk.templates->createSpread(ids));
        if (name != QLatin1String("Trip")) desk.renameInTheFile(name);
        // The unit is inches before and must be inches after, although the call asks for
        // millimetres. A refused size may not change part of the settings.
        QCOMPARE(desk.session->spec().unit, QStringLiteral("in"));
        int relaid = 0;
        const AlbumController::Relayout relayout = desk.album.relayout;
        // Passes the call on and counts it. The count has to stay at 0, so a size is refused
        // before any spread is laid out.
        desk.album.relayout = [&](const Album& a, int* n) {
            ++relaid;
            return relayout(a, n);
        };
        const QString layout = desk.templates->currentLayoutId();
        const Album before = desk.album.album();
        const int steps = desk.undo().count();
        QSignalSpy notified(&desk.album, &AlbumController::notify);
        QVERIFY(!desk.album.setSpec(page.width(), page.height(), QStringLiteral("mm"), dpi, false,
                                    3, 6, 10));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.first().at(0).toString(), reason);
        QVERIFY(notified.first().at(1).toBool());
        QCOMPARE(desk.album.album(), before);
        QCOMPARE(desk.session->album(), before);
        QCOMPARE(desk.undo().count(), steps);
        QCOMPARE(desk.session->spec().unit, QStringLiteral("in"));
        QCOMPARE(relaid, 0);
        QCOMPARE(desk.templates->currentLayoutId(), layout);
    }

    void lookFallsBackOnUnknownChoices()
    {
        Desk desk;
        desk.design({spreadOf()});
        desk.album.setLook(4, 2, QStringLiteral("#123456"), QStringLiteral("ratio-3-2"));
        // A negative gap is a valid choice and is stored. The text x is no colour, so the colour
        // set before stays, and an unknown layout filter becomes all.
        desk.album.setLook(-1, 0, QStringLiteral("x"), QStringLiteral("squares"));
        const AlbumSpec& spec = desk.session->spec();
        QCOMPARE(spec.gapMm, -1.0);
        QCOMPARE(spec.borderMm, 0.0);
        QCOMPARE(spec.borderColor, QStringLiteral("#123456"));
        QCOMPARE(spec.layoutFilter, QStringLiteral("all"));
    }

    // Export.

    void exportNamesFilesAndCountsWarnings()
    {
        Desk desk;
        // Two spreads with an empty frame each: two print warnings.
        desk.design({spreadOf({frame(QRectF(10, 10, 40, 40))}), spreadOf(),
                     spreadOf({frame(QRectF(10, 10, 40, 40))})},
                    [](Album& a) {
                        // The colon and the slash cannot be used in a file name everywhere; the
                        // names expected below have a dash in place of each. The small page at 72
                        // dpi, about 113 pixels a side, keeps the export short.
                        a.name = QStringLiteral("Trip: 2024/06");
                        a.pageWidthMm = a.pageHeightMm = 40;
                        a.dpi = 72;
                    });
        QCOMPARE(desk.album.warnings().size(), 2);
        const QString folder = desk.dir.filePath(QStringLiteral("out"));
        QList<bool> exporting;
        connect(&desk.album, &AlbumController::exportChanged, &desk.album,
                [&] { exporting << desk.album.exporting(); });
        QSignalSpy notified(&desk.album, &AlbumController::notify);
        // Returns while the export still runs. Its end is reported through the event loop, which
        // does not turn before wait, so the refusal of the second call is sure to be the first
        // message.
        desk.album.exportAlbum(folder, QStringLiteral("jpg"), false, false);
        // A second export while one runs is refused, and says so.
        desk.album.exportAlbum(folder + QStringLiteral("2"), QStringLiteral("jpg"), false, true);
        QCOMPARE(desk.album.exportTotal(), 3);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.first().at(0).toString(), exportStillRunning());
        QVERIFY(notified.first().at(1).toBool());
        QVERIFY(notified.wait(60000));
        QCOMPARE(notified.count(), 2);
        QCOMPARE(notified.last().at(0).toString(),
                 QStringLiteral("3 spreads exported · 2 print warnings — see the Album panel"));
        // All three spreads were written, but the message counts as an error because of the print
        // warnings.
        QVERIFY(notified.last().at(1).toBool());
        QCOMPARE(exporting.last(), false);
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList({"Trip- 2024-06-spread-01.jpg", "Trip- 2024-06-spread-02.jpg",
                              "Trip- 2024-06-spread-03.jpg"}));
        // The refused export must not even have created its folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("2")));
    }

    void exportEndings_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("isError");
        QTest::newRow("cancelled") << "jpg" << true << "Album export cancelled" << false;
        QTest::newRow("unknown format")
            << "png" << false << "Album export failed: Unknown album export format “png”." << true;
    }

    void exportEndings()
    {
        QFETCH(QString, format);
        QFETCH(bool, cancel);
        QFETCH(QString, notice);
        QFETCH(bool, isError);
        Desk desk;
        desk.design({spreadOf(), spreadOf(), spreadOf()});
        QSignalSpy notified(&desk.album, &AlbumController::notify);
        desk.album.exportAlbum(desk.dir.filePath(QStringLiteral("out")), format, false, false);
        // Called before the event loop has run again, so the export cannot have reported its end
        // yet.
        if (cancel) desk.album.cancelExport();
        QVERIFY(notified.wait(60000));
        QCOMPARE(notified.first().at(0).toString(), notice);
        QCOMPARE(notified.first().at(1).toBool(), isError);
        QVERIFY(!desk.album.exporting());
    }

    void warningsFollowThePublishedAlbum()
    {
        Desk desk;
        desk.design({spreadOf({frame(QRectF(10, 10, 40, 40))})});
        QCOMPARE(desk.album.warnings(), QStringList{"Spread 1 has an empty frame."});
        // Edits the working copy without a commit. The warnings keep describing the stored album,
        // so they still speak of one empty frame until the commit below makes it two.
        desk.album.changeSpread()->layers.append(frame(QRectF(60, 10, 40, 40)));
        QCOMPARE(desk.album.warnings().size(), 1);
        QCOMPARE(desk.album.warnings().first(), QStringLiteral("Spread 1 has an empty frame."));
        desk.album.commit(QStringLiteral("Edit"));
        QCOMPARE(desk.album.warnings(), QStringList{"Spread 1 has 2 empty frames."});
    }

    // Pointer gestures.

    void ignoredSteps_data()
    {
        QTest::addColumn<bool>("begun");
        QTest::addColumn<Step>("step");
        // Takes the lambda as a Step, since Qt Test wants the type given to a row to be the type
        // of the column and a bare lambda has its own.
        const auto row = [](const char* name, bool begun, Step step) {
            QTest::newRow(name) << begun << step;
        };
        // The rows without a gesture use ordinary values, so that the missing beginGesture is the
        // only reason to ignore them. The rows with one use values that are no finite number.
        row("move unbegun", false, [](AlbumController& a) { a.moveBy(5, 5, false); });
        row("resize unbegun", false,
            [](AlbumController& a) { a.resizeBy(1, 1, 5, 5, false, false); });
        row("rotate unbegun", false, [](AlbumController& a) { a.rotateTo(30); });
        row("pan unbegun", false, [](AlbumController& a) { a.panImageBy(5, 5); });
        row("end unbegun", false, [](AlbumController& a) { a.endGesture(QStringLiteral("Move")); });
        row("cancel unbegun", false, [](AlbumController& a) { a.cancelGesture(); });
        row("move infinite", true, [](AlbumController& a) { a.moveBy(kInf, 0, true); });
        row("move no number", true, [](AlbumController& a) { a.moveBy(0, kNaN, false); });
        row("resize no number", true,
            [](AlbumController& a) { a.resizeBy(1, 1, kNaN, 0, false, false); });
        row("group infinite", true,
            [](AlbumController& a) { a.resizeGroupBy(1, 1, -kInf, 0, false); });
        row("rotate infinite", true, [](AlbumController& a) { a.rotateTo(kInf); });
        row("pan infinite", true, [](AlbumController& a) { a.panImageBy(kInf, 0); });
    }

    void ignoredSteps()
    {
        QFETCH(bool, begun);
        QFETCH(Step, step);
        Desk desk;
        selectFrameAndShape(desk);
        const Album before = desk.album.album();
        const int steps = desk.undo().count();
        if (begun) desk.album.beginGesture();
        // The spies are made after the gesture has begun, so signals sent by its beginning are not
        // counted.
        QSignalSpy changed(&desk.album, &AlbumController::changed);
        QSignalSpy layers(&desk.album, &AlbumController::layerChanged);
        step(desk.album);
        QCOMPARE(changed.count(), 0);
        // A step inside a gesture tells only the layers, so a refused one tells nothing there either.
        QCOMPARE(layers.count(), 0);
        QCOMPARE(desk.album.album(), before);
        QCOMPARE(desk.undo().count(), steps);
    }

    void movesCountFromThePress()
    {
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30)), shape(QRectF(100, 100, 10, 10))})});
        desk.album.select(desk.layer(0).id, false);
        desk.album.beginGesture();
        desk.album.moveBy(5, 0, false);
        // The distance counts from the press: 20 + 7 = 27, not 32. The session keeps 20 until the
        // gesture ends, and then both moves together make one step.
        desk.album.moveBy(7, 0, false);
        QCOMPARE(desk.layer(0).rect.left(), 27.0);
        QCOMPARE(desk.session->album().spreads.first().layers.first().rect.left(), 20.0);
        const int steps = desk.undo().count();
        desk.album.endGesture(QStringLiteral("Move"));
        QCOMPARE(desk.undo().count(), steps + 1);
        QCOMPARE(desk.undo().undoLabel(), QStringLiteral("Move"));
        QCOMPARE(desk.session->album().spreads.first().layers.first().rect.left(), 27.0);
    }

    void movesSnapWithinReach_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<double>("landed");
        QTest::addColumn<QList<double>>("guides");
        // The reach is 2 mm and includes 2 itself: from 101.5 and 102 the edge goes to 100. At
        // 102.5 both 100 and 105 are 2.5 away, so it stays and shows no guide.
        QTest::newRow("1.5 away") << 101.5 << true << 100.0 << QList<double>{100};
        QTest::newRow("2.5 away") << 102.5 << true << 102.5 << QList<double>{};
        QTest::newRow("exactly 2 away") << 102.0 << true << 100.0 << QList<double>{100};
        QTest::newRow("snapping off") << 101.5 << false << 101.5 << QList<double>{};
    }

    void movesSnapWithinReach()
    {
        QFETCH(double, left);
        QFETCH(bool, snapping);
        QFETCH(double, landed);
        QFETCH(QList<double>, guides);
        Desk desk;
        // The still layer gives the lines 100, 105 and 110 across.
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30)), shape(QRectF(100, 150, 10, 10))})});
        desk.album.select(desk.layer(0).id, false);
        // Snapping has to be on in the controller as well as asked for by the move; the move below
        // asks for it in each row.
        desk.album.setSnapping(snapping);
        desk.album.beginGesture();
        desk.album.moveBy(left - 20, 0, true);
        QCOMPARE(desk.layer(0).rect.left(), landed);
        QCOMPARE(desk.album.snapGuides().xs, guides);
        QVERIFY(desk.album.snapGuides().ys.isEmpty());
    }

    void dragsStopAtTheBleed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("left");
        // The drag asks for 20 - 500 = -480. An upright layer stops at the bleed, or at the canvas
        // edge in a collage, and a turned one goes all the way.
        QTest::newRow("album") << "album" << 0.0 << -3.0;
        QTest::newRow("collage") << "collage" << 0.0 << 0.0;
        QTest::newRow("turned") << "album" << 10.0 << -480.0;
    }

    void dragsStopAtTheBleed()
    {
        QFETCH(QString, kind);
        QFETCH(double, rotation);
        QFETCH(double, left);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30), rotation)})}, [&](Album& a) {
            a.kind = kind;
            a.bleedMm = 3;
        });
        desk.album.selectAll();
        desk.album.beginGesture();
        desk.album.moveBy(-500, 0, false);
        QCOMPARE(desk.layer(0).rect.left(), left);
    }

    void resizeStopsAtTheSmallestFrame()
    {
        Desk desk;
        desk.design({spreadOf({frame(QRectF(100, 50, 60, 40))})});
        desk.album.selectAll();
        desk.album.beginGesture();
        // The right edge would pass far beyond the left one, which would turn the 60 mm width into
        // -140. The frame stops at 5 mm with its left edge where it was.
        desk.album.resizeBy(1, 0, -200, 0, false, false);
        QCOMPARE(desk.layer(0).rect, QRectF(100, 50, 5, 40));
    }

    void resizesKeepTheLayerFloor_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QPoint>("handle");
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<double>("turn");
        QTest::newRow("group, bottom edge up")
            << true << QPoint(0, 1) << QPointF(0, -90) << false << 0.0;
        QTest::newRow("group, top edge down")
            << true << QPoint(0, -1) << QPointF(0, 90) << false << 0.0;
        QTest::newRow("group, corner in")
            << true << QPoint(1, 1) << QPointF(-200, -90) << false << 0.0;
        QTest::newRow("group, corner keeping the aspect")
            << true << QPoint(1, 1) << QPointF(-200, -90) << true << 0.0;
        QTest::newRow("group with a turned layer")
            << true << QPoint(0, 1) << QPointF(0, -90) << false << 10.0;
        QTest::newRow("single, bottom edge up")
            << false << QPoint(0, 1) << QPointF(0, -90) << false << 0.0;
        QTest::newRow("single, turned")
            << false << QPoint(0, 1) << QPointF(0, -90) << false << 10.0;
    }

    void resizesKeepTheLayerFloor()
    {
        QFETCH(bool, group);
        QFETCH(QPoint, handle);
        QFETCH(QPointF, drag);
        QFETCH(bool, keepAspect);
        QFETCH(double, turn);
        Desk desk;
        // Its 2 mm height is the first to reach the smallest side. The group is 100 mm high, so 90
        // mm off would scale by 0.1 and leave 0.2 mm. The whole group has to stop at a factor of
        // one half, and the text and the shape with it, or their proportions would no longer
        // agree.
        AlbumLayer thin = frame(QRectF(20, 20, 30, 2));
        thin.rotation = turn;
        desk.design(
            {spreadOf({thin, text(QRectF(60, 20, 40, 5), 12), shape(QRectF(110, 20, 40, 100))})});
        desk.album.select(desk.layer(0).id, false);
        if (group) {
            desk.album.select(desk.layer(1).id, true);
            desk.album.select(desk.layer(2).id, true);
        }
        desk.album.beginGesture();
        if (group)
            desk.album.resizeGroupBy(handle.x(), handle.y(), drag.x(), drag.y(), keepAspect);
        else
            desk.album.resizeBy(handle.x(), handle.y(), drag.x(), drag.y(), keepAspect, false);
        desk.album.endGesture(QStringLiteral("Resize"));
        for (const AlbumLayer& layer : desk.album.album().spreads.at(0).layers) {
            QVERIFY2(layer.rect.width() >= AlbumLayer::kMinSideMm - 1e-9, qPrintable(layer.id));
            QVERIFY2(layer.rect.height() >= AlbumLayer::kMinSideMm - 1e-9, qPrintable(layer.id));
            // What the project holds reopens as it is.
            const AlbumLayer reopened = AlbumLayer::fromJson(layer.toJson());
            QVERIFY2(reopened == layer, qPrintable(QStringLiteral("%1 %2 %3 / %4 %5")
                                                       .arg(layer.rect.width())
                                                       .arg(layer.rect.height())
                                                       .arg(layer.fontSize)
                                                       .arg(reopened.rect.width())
                                                       .arg(reopened.rect.height())));
        }
        // The group stops when its thinnest layer reaches the floor.
        if (group) QVERIFY(std::abs(desk.layer(0).rect.height() - AlbumLayer::kMinSideMm) < 1e-6);
    }

    void resizedEdgesSnap_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<double>("right");
        QTest::addColumn<QList<double>>("guides");
        // The right edge goes from 50 to 101, 1 mm from the still layer's left edge, and snaps to
        // 100. With the aspect kept it stays at 101 without a guide, since moving one edge alone
        // would break the aspect.
        QTest::newRow("free") << 51.0 << false << 100.0 << QList<double>{100};
        QTest::newRow("keeping the aspect") << 51.0 << true << 101.0 << QList<double>{};
    }

    void resizedEdgesSnap()
    {
        QFETCH(double, dx);
        QFETCH(bool, keepAspect);
        QFETCH(double, right);
        QFETCH(QList<double>, guides);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 80, 30, 30)), shape(QRectF(100, 150, 10, 10))})});
        desk.album.select(desk.layer(0).id, false);
        desk.album.beginGesture();
        desk.album.resizeBy(1, 0, dx, 0, keepAspect, true);
        QCOMPARE(desk.layer(0).rect.left(), 20.0);
        QCOMPARE(desk.layer(0).rect.right(), right);
        QCOMPARE(desk.album.snapGuides().xs, guides);
    }

    void groupScalesTextSizes_data()
    {
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<double>("small");
        QTest::addColumn<double>("large");
        // The two texts span 80 x 60 mm, so the first drag doubles the group and the second leaves
        // a quarter. Font sizes follow within 4 to 400 pt: 300 doubled stops at 400, and a quarter
        // of 12 would be 3 and stops at 4.
        QTest::newRow("twice") << QPointF(80, 60) << 24.0 << 400.0;
        QTest::newRow("a quarter") << QPointF(-60, -45) << 4.0 << 75.0;
    }

    void groupScalesTextSizes()
    {
        QFETCH(QPointF, drag);
        QFETCH(double, small);
        QFETCH(double, large);
        Desk desk;
        desk.design(
            {spreadOf({text(QRectF(10, 10, 20, 10), 12), text(QRectF(70, 50, 20, 20), 300)})});
        desk.album.selectAll();
        desk.album.beginGesture();
        desk.album.resizeGroupBy(1, 1, drag.x(), drag.y(), false);
        QCOMPARE(desk.layer(0).fontSize, small);
        QCOMPARE(desk.layer(1).fontSize, large);
        QCOMPARE(desk.layer(0).rect.topLeft(), QPointF(10, 10));
    }

    void rotationWraps_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("stored");
        // A gesture stores an angle from 0 up to, but not including, 360.
        QTest::newRow("-90") << -90.0 << 270.0;
        QTest::newRow("360") << 360.0 << 0.0;
        QTest::newRow("725") << 725.0 << 5.0;
    }

    void rotationWraps()
    {
        QFETCH(double, degrees);
        QFETCH(double, stored);
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30))})});
        desk.album.selectAll();
        desk.album.beginGesture();
        desk.album.rotateTo(degrees);
        QCOMPARE(desk.layer(0).rotation, stored);
    }

    void panMovesOnlyAnAxisWithRoom()
    {
        Desk desk;
        // A 3:1 photograph covering a 2:1 frame slides 50 mm across, not at all down.
        const QString id = desk.add({QSize(3000, 1000)}).first();
        desk.design({spreadOf({frame(QRectF(20, 20, 100, 50), id)})});
        desk.album.selectAll();
        desk.album.beginGesture();
        desk.album.panImageBy(12.5, 10);
        // The picture is 150 mm wide behind a 100 mm frame, so it can go 25 mm either way from the
        // middle. 12.5 of these are half, and dragging to the right gives the minus. Its height
        // equals the frame's, so the 10 mm down have no effect.
        QCOMPARE(desk.layer(0).imageOffset, QPointF(-0.5, 0));
    }

    // A step of a drag tells only that the layers changed, so that the page
    // re-reads nothing else per pointer move; the gesture's end tells all.
    void gestureStepsTellOnlyTheLayers_data()
    {
        QTest::addColumn<Step>("step");
        QTest::newRow("move") << Step([](AlbumController& a) { a.moveBy(10, 5, true); });
        QTest::newRow("resize") << Step(
            [](AlbumController& a) { a.resizeBy(1, 1, 10, 5, false, true); });
        QTest::newRow("group resize")
            << Step([](AlbumController& a) { a.resizeGroupBy(1, 1, 10, 5, false); });
        QTest::newRow("rotate") << Step([](AlbumController& a) { a.rotateTo(30); });
        QTest::newRow("pan") << Step([](AlbumController& a) { a.panImageBy(12.5, 0); });
    }

    void gestureStepsTellOnlyTheLayers()
    {
        QFETCH(Step, step);
        Desk desk;
        selectFrameAndShape(desk);
        // Read before the gesture, to show further down that layer() already gives new values
        // after a step that told only of the layers.
        const QVariantMap before = desk.album.layer();
        desk.album.beginGesture();
        QSignalSpy changed(&desk.album, &AlbumController::changed);
        QSignalSpy layers(&desk.album, &AlbumController::layerChanged);
        step(desk.album);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(layers.count(), 1);
        QVERIFY(desk.album.layer() != before);
        desk.album.endGesture(QStringLiteral("Edit"));
        QVERIFY(changed.count() > 0);
    }

    void gestureEndings()
    {
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30)), shape(QRectF(100, 100, 10, 10))})});
        const Album before = desk.album.album();
        const int steps = desk.undo().count();

        desk.album.selectAll();
        desk.album.beginGesture();
        // A press and release without movement ends the gesture but leaves no step.
        desk.album.moveBy(0, 0, false);
        desk.album.endGesture(QStringLiteral("Move"));
        QCOMPARE(desk.undo().count(), steps);

        desk.album.beginGesture();
        desk.album.moveBy(30, 10, false);
        // The selection changes in the middle of the drag. Cancelling still has to bring back both
        // layers, also the one that is no longer selected.
        desk.album.select(desk.layer(0).id, false);
        desk.album.moveBy(-10, 0, false);
        desk.album.cancelGesture();
        QCOMPARE(desk.album.album(), before);
        QVERIFY(!desk.album.inGesture());
    }

    void undoEndsAGesture()
    {
        Desk desk;
        desk.design({spreadOf({shape(QRectF(20, 20, 30, 30))})});
        desk.album.selectAll();
        desk.album.nudge(1, 0);
        desk.album.beginGesture();
        desk.album.moveBy(10, 0, false);
        // The nudge made 21 and the drag 31. The undo drops the unfinished drag and takes back the
        // nudge, so the layer is at 20 again.
        desk.undo().undo();
        QVERIFY(!desk.album.inGesture());
        QCOMPARE(desk.layer(0).rect.left(), 20.0);
        QSignalSpy changed(&desk.album, &AlbumController::changed);
        // The pointer may still be down and moving after the undo. With the gesture over, such a
        // move does nothing.
        desk.album.moveBy(20, 0, false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(desk.layer(0).rect.left(), 20.0);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the code moc
// generates for it is included after it, where the class is known.
BREVO_TEST_MAIN(TestAlbumEditing)
#include "tst_albumediting.moc"
