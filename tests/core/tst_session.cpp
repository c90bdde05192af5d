/*
 * Puts project sessions, their undo stack and their project files through Qt Test cases that work
 * on real files in one temporary folder. A typical case builds a session, changes it, saves it,
 * then closes and reopens the file to compare what was stored with what memory held. Helpers stand
 * in for the outside world: some change the closed file as another program would, some make its
 * writes fail, some leave a log, a journal or a half-written copy beside it. One randomised case
 * runs the same steps on a session and on a small model of it, and compares the two after each
 * step. The cases share the temporary folder and a running number that keeps their projects apart,
 * so a session has to be closed before its file is changed or opened again, unless refusal is the
 * point.
 */
#include "filecopy.h"
#include "names.h"
#include "paths.h"
#include "projectsession.h"
#include "runningwrite.h"
#include "skips.h"
#include "storagefaults.h"
#include "testsupport.h"
#include "undostack.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>
#include <QVariantList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <random>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brevo;
using State = ProjectSession::SaveState;

namespace
{
using Session = std::unique_ptr<ProjectSession>;

// The 250 milliseconds are there to be lost: a record whose times were stored in whole seconds
// would no longer equal the one in memory after a reopen. Only the day varies, so at(1), at(2) and
// at(3) are three different moments in a known order.
QDateTime at(int day)
{
    return QDateTime(QDate(2024, 6, day), QTime(9, 30, 15, 250), QTimeZone::utc());
}

// Builds a record from the text of the path alone, without looking at the disk, so the file need
// not exist. For "photos/A.JPG" the name is "A.JPG" and the format "jpg". The size is fixed at 10
// bytes and the time at at(1); a test whose file must pass for this photograph by its size
// therefore writes exactly 10 bytes. The id stays empty and is given by addAssets().
PhotoAsset photo(const QString& sourcePath)
{
    PhotoAsset a;
    a.sourcePath = sourcePath;
    a.fileName = QFileInfo(sourcePath).fileName();
    a.format = QFileInfo(sourcePath).suffix().toLower();
    a.fileSize = 10;
    a.fileMtime = at(1);
    a.width = 60;
    a.height = 40;
    a.importedAt = at(2);
    return a;
}

// The record an import makes of the file at path: its own size and time.
PhotoAsset photoOf(const QString& path, StorageMode mode)
{
    // photo() fills in a made-up size and time, which the lines below replace with those of the
    // disk. The file has to be written before this is called: for a missing one QFileInfo reports
    // size 0 and an invalid time, and the record would match nothing.
    PhotoAsset a = photo(path);
    const QFileInfo file(path);
    a.fileSize = file.size();
    a.fileMtime = file.lastModified().toUTC();
    a.storageMode = mode;
    return a;
}

// Another picture under a photograph's name: of another size and time.
bool writeOtherPicture(const QString& path)
{
    // The text is 44 bytes long and the time at(3), so the file differs in both from a record of
    // photo(), which has 10 bytes and at(1). The order matters: the content goes in first, as
    // writing would set a new time. The file is then opened for reading and writing because
    // setFileTime() needs an open file and opening it for writing alone would empty it. The chain
    // gives false as soon as one step fails.
    QFile file(path);
    return test::writeFile(path, "another camera's picture under the same name") &&
           file.open(QIODevice::ReadWrite) &&
           file.setFileTime(at(3), QFileDevice::FileModificationTime);
}

// The asset id is what ties the frame to a photograph. Removing that photograph leaves the layer
// where it is and empties this field, and undoing the removal fills it again; the size and place
// of the frame play no part in these tests.
AlbumLayer frame(const QString& id, const QString& asset)
{
    AlbumLayer l;
    l.id = id;
    l.kind = AlbumLayer::Frame;
    l.rect = QRectF(10, 10, 50, 40);
    l.asset = asset;
    return l;
}

// The page's id is made from the document's, so two documents made here under different ids never
// share a page id, which the session refuses. document("c1", "carousel") is named "carousel c1",
// has 3 slides and one page "c1-page"; any other kind gets 1 slide.
Album document(const QString& id, const QString& kind)
{
    Album d;
    d.id = id;
    d.name = kind + QStringLiteral(" ") + id;
    d.kind = kind;
    d.slides = kind == QLatin1String("carousel") ? 3 : 1;
    AlbumSpread s;
    s.id = id + QStringLiteral("-page");
    d.spreads.append(s);
    return d;
}

// The new id is needed because a document with two pages of one id is refused, and an empty id
// would clash as soon as two such pages were added.
AlbumSpread page()
{
    AlbumSpread spread;
    spread.id = newId();
    return spread;
}

// Lets a call write its photographs as a list where the session takes a set; an id given twice
// counts once.
QSet<QString> ids(std::initializer_list<QString> list)
{
    return QSet<QString>(list.begin(), list.end());
}

// The relink's candidates as the relink job finds them: on a thread of its
// own, from copies of the missing records and the paths in use.
QHash<QString, QString> relinkCandidates(const ProjectSession& s, const QString& folder)
{
    // The missing records and the paths in use are gathered here, on the calling thread, and
    // std::async passes copies of them on, so the other thread never touches the session.
    // launch::async forces a real thread instead of a call put off until get(). get() then waits,
    // so callers see a plain function that returns the map from photograph id to found file.
    return std::async(std::launch::async, &ProjectSession::matchRelinkCandidates, s.missingAssets(),
                      s.sourcePaths(), folder, nullptr)
        .get();
}

// A hot rollback journal, as a write killed mid-transaction leaves it, whose
// pages put back the whole of original when SQLite rolls it back.
QByteArray hotJournal(const QByteArray& original)
{
    // SQLite's file formats store numbers with the highest byte first, whatever the machine does:
    // 0x01020304 is appended as the bytes 01 02 03 04.
    const auto big = [](QByteArray& to, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.append(char((value >> shift) & 0xff));
    };
    // A SQLite database keeps its page size in bytes 16 and 17 of its header, highest byte first:
    // 0x10 and 0x00 make 4096. A database of 40960 bytes then has 10 pages. The journal has to use
    // the same page size, as its records are whole pages.
    const quint32 pageSize = quint32(quint8(original.at(16))) << 8 | quint8(original.at(17));
    const quint32 pages = quint32(original.size() / pageSize);
    // Start value of each page's checksum. Its size is of no importance, but the header and the
    // sums below must use the same one, or SQLite takes the page records for damaged and stops
    // rolling back.
    constexpr quint32 kNonce = 0x1234567;
    constexpr int kSector = 512;
    QByteArray journal = QByteArray::fromHex("d9d505f920a163d7");
    // The order of the header's fields is fixed: the number of page records that follow, the
    // checksum's start value, the number of pages the database had before the transaction, the
    // sector size and the page size. The two page counts are equal here because the journal holds
    // the whole original. The second one lets the rollback cut off pages that the transaction
    // added.
    for (quint32 value : {pages, kNonce, pages, quint32(kSector), pageSize})
        big(journal, value);
    // The header fills a whole sector, and SQLite looks for the first page record right after it.
    // The mark of 8 bytes and five numbers of 4 make 28, so 484 zero bytes follow to reach 512.
    journal.append(QByteArray(kSector - journal.size(), '\0'));
    for (quint32 page = 0; page < pages; ++page) {
        const QByteArray data = original.mid(qsizetype(page) * pageSize, pageSize);
        // Pages are numbered from 1 in the journal while their offset in the file counts from 0:
        // the record for page 1 carries the bytes from offset 0. Each record is the number, the
        // page and its checksum, 8 bytes more than a page.
        big(journal, page + 1);
        journal.append(data);
        quint32 sum = kNonce;
        // SQLite's checksum samples one byte in 200, counted back from the page's end, and not the
        // whole page. For a page of 4096 bytes these are the bytes at 3896, 3696 and so on down to
        // 96, twenty in all, added to the start value. The sum may wrap around, as it is an
        // unsigned number of 32 bits.
        for (qsizetype i = qsizetype(pageSize) - 200; i > 0; i -= 200)
            sum += quint8(data.at(i));
        big(journal, sum);
    }
    return journal;
}

// Statements that make a table of the program's own anew, its creating
// statement changed from one text to another, as another program might.
QStringList remade(const QString& table, const QString& from, const QString& to)
{
    // Takes the true creating statement out of a project made for the purpose, instead of keeping
    // a second copy of the schema in the tests. The result is an empty list when a step fails or
    // when the text to change is no longer in the statement. The file then stays as the program
    // made it and opens, so a row that expects a refusal fails visibly instead of passing for the
    // wrong reason.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Own.brevobook"));
    if (!ProjectFile::create(file, QStringLiteral("Own"), AlbumSpec{}).ok()) return {};
    Database db;
    if (!db.open(file, Database::Journal::Delete).ok) return {};
    const auto own = db.scalar(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    if (!own.ok() || !own.value->toString().contains(from)) return {};
    // Foreign keys go off first: with them on, SQLite deletes a table's rows before it drops the
    // table, which would reach into the tables that refer to it or stop the drop. The table comes
    // back without its rows, which is enough where only its shape is judged.
    return {QStringLiteral("PRAGMA foreign_keys = OFF"), QStringLiteral("DROP TABLE %1").arg(table),
            own.value->toString().replace(from, to)};
}

// Rows of own tables made anew with a text of theirs changed: the literals of
// a rule, whose every letter and space counts, and spacing and letter case
// outside them, which never change what a statement means.
struct Remade {
    // The tag goes into the name of the test row. The statements run in order on a closed file.
    // The last field says whether opening must then be refused; the test of logs and journals
    // takes the refused entries alone, the test of stored objects takes the accepted one too.
    const char* tag;
    QStringList statements;
    bool refused;
};
// Each entry calls remade(), which creates and reads a project in a temporary folder of its own,
// so a call of this function makes six of them before the first test row is run.
QList<Remade> remadeTables()
{
    const QString assets = QStringLiteral("photo_assets");
    return {
        {"kinds re-cased",
         remade(assets, QStringLiteral("('raster','raw')"), QStringLiteral("('RASTER','RAW')")),
         true},
        {"storage modes re-spaced",
         remade(assets, QStringLiteral("('referenced','managed')"),
                QStringLiteral("(' referenced',' managed')")),
         true},
        {"a colour label re-cased",
         remade(QStringLiteral("photo_ratings"), QStringLiteral("'red'"), QStringLiteral("'Red'")),
         true},
        {"album kinds re-spaced",
         remade(QStringLiteral("albums"), QStringLiteral("'album', 'collage'"),
                QStringLiteral("'album', 'collage '")),
         true},
        // SQLite folds ASCII letters alone: this is a column of another name.
        {"a column named with a Kelvin sign",
         remade(assets, QStringLiteral("kind TEXT NOT NULL CHECK (kind IN"),
                QStringLiteral("\u212Aind TEXT NOT NULL CHECK (\u212Aind IN")),
         true},
        {"spacing and case outside literals",
         remade(assets, QStringLiteral("CHECK (kind IN ('raster','raw'))"),
                QStringLiteral("check(  KIND in\n('raster' , 'raw') )")),
         false},
    };
}

// Every save of the project fails, as on a full disk, while this lives.
class SaveBlocker
{
  public:
    // Writes are refused for one path and from construction on, so the place of the declaration
    // decides which saves fail. The tests open a block around it where a later save has to
    // succeed.
    explicit SaveBlocker(const QString& path) : m_path(path) { test::refuseWrites(path); }
    ~SaveBlocker() { test::allowWrites(m_path); }

  private:
    // Kept as a copy because the destructor has to lift the refusal from the same path, even where
    // a Save As has meanwhile taken the session to another file.
    QString m_path;
};

// A step that does nothing but count how often it was undone and redone. The counters are held by
// pointer and must outlive the stack. Pushing the step runs neither action, so both counts stay 0
// until undo() or redo() is called.
UndoStack::Command counting(const QString& label, int* undone, int* redone)
{
    return {label, [undone]() { ++*undone; }, [redone]() { ++*redone; }};
}

// What a project must hold, kept by the randomised test beside a session:
// each photograph's recipe, stars and tags, the bins and the album's number
// of spreads, with a history of steps that change it as the session's do.
struct Model {
    // The comparison below covers all four fields, so a difference in the marks alone makes two
    // photographs unequal. File names serve as a second identity here, as each file the random
    // test makes has a name of its own.
    struct Photo {
        QString fileName;
        QByteArray recipe;
        int stars = 0;
        QSet<QString> tags;

        bool operator==(const Photo&) const = default;
    };
    // Held by bin id in the map further down. The members are photograph ids, which remove() has
    // to take out as well, or a bin would still count a photograph that is gone.
    struct BinValue {
        QString name;
        QSet<QString> members;

        bool operator==(const BinValue&) const = default;
    };
    QMap<QString, Photo> photos;
    QMap<QString, BinValue> bins;
    // Only the number of spreads is followed, not what lies on them, so a test that changes a
    // page's content has to compare it by itself.
    int spreads = 1;

    // Only the steps of edits and of the album can be amended by a later part; everything else is
    // Other, and an amend never looks into it.
    enum class Kind { Other, Edit, Album };
    struct Step {
        Kind kind = Kind::Other;
        quint64 number = 0;
        // Both actions get the model as an argument and hold only values of their own. change()
        // copies the whole model, history included, and a step that had captured "this" would go
        // on changing the object it was made in.
        std::function<void(Model&)> undo, redo;
        // An edit's photograph and what it held before; an album change's spreads before.
        QString photo;
        // The starting value of the step's first part, which later parts leave alone. When an
        // amend comes back to it, the step has no effect left and is taken out.
        QByteArray before;
        int spreadsBefore = 0;
    };
    QList<Step> steps;
    // Steps below this position are done, those from it on can be redone: with five steps and
    // three applied, undo() takes back the third and redo() repeats the fourth. It stays between 0
    // and the number of steps.
    int applied = 0;
    // Grows with each push and is not set back when the history is forgotten, so no two steps ever
    // carry the same number. The first one is 1, which leaves 0 free to mean "none" in the two
    // fields below.
    quint64 lastNumber = 0;
    // The numbers of the newest edit step and the newest album step that may still be amended.
    // Comparing numbers, not positions, keeps an amend from reaching a different step that has
    // come to lie on top.
    quint64 lastEdit = 0, lastAlbum = 0;

    // Cuts off the steps that could have been redone, then numbers the new one; the 0 that callers
    // write into the number field is replaced here. With five steps and three applied, a push
    // leaves four, all applied. No oldest step is dropped, so a run compared with the session has
    // to stay within the number of steps the session's own stack keeps.
    void push(Step step)
    {
        steps.resize(applied);
        step.number = ++lastNumber;
        steps.append(std::move(step));
        applied = int(steps.size());
    }
    // Gives nothing when there are no steps, and nothing after an undo either, as the last step is
    // then not an applied one; an amend after an undo thus becomes a new step. The pointer leads
    // into the list of steps and is good only until that list changes.
    const Step* top() const
    {
        return applied > 0 && applied == steps.size() ? &steps.last() : nullptr;
    }
    // The caller makes sure that a step is applied. The position goes down before the action runs,
    // while redo() below picks its step by the old position and then moves on. Neither action
    // touches the list of steps, so the entry stays valid while it runs.
    void undo() { steps[--applied].undo(*this); }
    void redo() { steps[applied++].redo(*this); }
    // Used after the project was reopened, as a newly opened session starts without steps. The
    // contents stay as they are; without clearing the two numbers an amend could look for a step
    // that is gone.
    void forgetHistory()
    {
        steps.clear();
        applied = 0;
        lastEdit = lastAlbum = 0;
    }

    // The session's change of recipe, as a new step or as a part of the last one.
    void edit(const QString& id, const QByteArray& recipe, bool amend)
    {
        // An amend counts only if the top step is applied, is an edit, is the newest one that may
        // be amended and belongs to the same photograph; otherwise it is a new step. Say the
        // recipe goes from x0 to x1 as a new step and to x2 as an amend: one step remains, whose
        // undo gives x0 and whose redo gives x2. An amend to x0 removes that step altogether.
        const Step* last = top();
        if (amend && last && last->kind == Kind::Edit && last->number == lastEdit &&
            last->photo == id) {
            photos[id].recipe = recipe;
            if (recipe == last->before) {
                // From here on the pointer taken above no longer leads to a step, so it is not
                // read again. Setting the number to 0 makes the next amend a step of its own.
                steps.removeLast();
                applied = int(steps.size());
                lastEdit = 0;
            } else {
                steps.last().redo = [id, recipe](Model& m) { setRecipe(m, id, recipe); };
            }
            return;
        }
        // A recipe equal to the present one leaves no step, as in the session, where such an edit
        // is not even announced.
        if (photos.value(id).recipe == recipe) return;
        const QByteArray before = photos.value(id).recipe;
        photos[id].recipe = recipe;
        // Undo and redo carry their recipes by value. The last three fields are what a later amend
        // compares: the photograph, its recipe before the step, and a spread count that edits do
        // not use.
        Step step{Kind::Edit,
                  0,
                  [id, before](Model& m) { setRecipe(m, id, before); },
                  [id, recipe](Model& m) { setRecipe(m, id, recipe); },
                  id,
                  before,
                  0};
        // push() has to come first, since it gives the step the number that is then remembered as
        // the one to amend.
        push(std::move(step));
        lastEdit = lastNumber;
    }
    // The photograph may be missing here. It can be edited, removed and imported again under a new
    // id; the undo of the removal then leaves the old id out, and the next undo reaches the edit
    // of an id that is no longer there. Without the test the map's operator would create an empty
    // photograph under it.
    static void setRecipe(Model& m, const QString& id, const QByteArray& recipe)
    {
        if (m.photos.contains(id)) m.photos[id].recipe = recipe;
    }

    // Works as edit() does, with the spread count in place of the recipe: from 1 spread to 2 as a
    // new step, then to 3 as an amend, is one step that undoes to 1 and redoes to 3. An amend back
    // to 1 takes the step out.
    void album(int count, bool amend)
    {
        const Step* last = top();
        if (amend && last && last->kind == Kind::Album && last->number == lastAlbum) {
            spreads = count;
            if (count == last->spreadsBefore) {
                steps.removeLast();
                applied = int(steps.size());
                lastAlbum = 0;
            } else {
                steps.last().redo = [count](Model& m) { m.spreads = count; };
            }
            return;
        }
        if (count == spreads) return;
        const int before = spreads;
        spreads = count;
        push({Kind::Album, 0, [before](Model& m) { m.spreads = before; },
              [count](Model& m) { m.spreads = count; }, QString(), QByteArray(), before});
        lastAlbum = lastNumber;
    }

    // A change of marks or of bins: a step only when something changed.
    void change(const std::function<void(Model&)>& mutate)
    {
        // The change is tried on a copy, so one that turns out to do nothing leaves both the
        // contents and the list of steps alone. Only the photographs and bins are taken over from
        // the copy; its history is thrown away with it.
        Model after = *this;
        mutate(after);
        if (after.photos == photos && after.bins == bins) return;
        const auto photosBefore = photos;
        const auto binsBefore = bins;
        const auto photosAfter = after.photos;
        const auto binsAfter = after.bins;
        // A step of marks puts back the marks of the photographs there, a
        // step of bins the whole list of bins.
        const bool binsStep = after.bins != bins;
        // The stars and tags are copied one by one instead of the whole record, so the recipes
        // stay as they stand. Photographs that are no longer in the model are passed over, as they
        // are in setRecipe().
        const auto put = [binsStep](Model& m, const QMap<QString, Photo>& to,
                                    const QMap<QString, BinValue>& b) {
            if (binsStep) {
                m.bins = b;
                return;
            }
            for (auto it = to.cbegin(); it != to.cend(); ++it)
                if (m.photos.contains(it.key())) {
                    m.photos[it.key()].stars = it->stars;
                    m.photos[it.key()].tags = it->tags;
                }
        };
        photos = photosAfter;
        bins = binsAfter;
        // The maps and the helper are captured by value because the locals end with this call
        // while the step may be run much later.
        push({Kind::Other, 0, [=](Model& m) { put(m, photosBefore, binsBefore); },
              [=](Model& m) { put(m, photosAfter, binsAfter); }, QString(), QByteArray(), 0});
    }

    void remove(const QSet<QString>& ids)
    {
        // Records are kept only for ids that are really there; when none is, no step is made. The
        // bins are remembered as a whole, which spares working out which of them each photograph
        // was in.
        QMap<QString, Photo> removed;
        for (const QString& id : ids)
            if (photos.contains(id)) removed.insert(id, photos.value(id));
        if (removed.isEmpty()) return;
        const auto binsBefore = bins;
        take(*this, ids);
        push({Kind::Other, 0,
              [removed, binsBefore](Model& m) {
                  // One whose file came back meanwhile stays out.
                  QSet<QString> skipped;
                  // Suppose f3.jpg is removed, imported again under a new id, and the removal is
                  // then undone: the file name is already there, so the old record is left out and
                  // its id is noted as skipped. Two records of one file, which the session does
                  // not allow, thus never come about in the model either.
                  for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
                      const bool back =
                          std::any_of(m.photos.cbegin(), m.photos.cend(),
                                      [&](const Photo& p) { return p.fileName == it->fileName; });
                      if (back || m.photos.contains(it.key()))
                          skipped.insert(it.key());
                      else
                          m.photos.insert(it.key(), *it);
                  }
                  // The old list of bins comes back whole, and then loses the photographs that
                  // were skipped, so that no bin names an id without a photograph.
                  m.bins = binsBefore;
                  for (BinValue& bin : m.bins)
                      bin.members.subtract(skipped);
              },
              [ids](Model& m) { take(m, ids); }, QString(), QByteArray(), 0});
    }
    // Serves both as the first removal and as its redo. Ids that are not there do no harm. The
    // spread count is left alone, as a removal takes no page away.
    static void take(Model& m, const QSet<QString>& ids)
    {
        for (const QString& id : ids)
            m.photos.remove(id);
        for (BinValue& bin : m.bins)
            bin.members.subtract(ids);
    }
};

// Where the session and the reopened file differ from the model; empty when nowhere.
// A backup keeps its copied-in photographs where the project has them.
QString divergence(const ProjectSession& s, const Model& model, bool history, bool backup = false)
{
    // Checks one thing after another and returns the text of the first difference, so a message
    // about the bins means that the photographs agreed. The history is compared only on request: a
    // copy that has just been opened has none, whatever the model has been through.
    QMap<QString, Model::Photo> photos;
    QSet<int> numbers;
    for (const PhotoAsset& a : s.assets()) {
        photos.insert(a.id, {a.fileName, a.recipe, a.marks.stars,
                             QSet<QString>(a.marks.tags.cbegin(), a.marks.tags.cend())});
        numbers.insert(a.sortIndex);
    }
    // A set drops equal numbers: three photographs numbered 0, 1 and 1 leave a set of two. Shared
    // numbers are looked for first, as the comparison with the model, which does not know them,
    // would not show them.
    if (numbers.size() != s.assets().size())
        return QStringLiteral("two photographs share a number");
    // The slash behind the folder matters: without it a file in ".../as12" would pass as lying in
    // ".../as1", and the random test makes folders of such names. A file that cannot be found
    // resolves to an empty path and is reported here as well. Referenced photographs are left out,
    // since they lie outside the project by nature.
    for (const PhotoAsset& a : s.assets())
        if (!backup && a.storageMode == StorageMode::Managed &&
            !s.resolvePath(a).startsWith(s.file().folder() + QLatin1Char('/')))
            return QStringLiteral("%1 lies outside its project: %2")
                .arg(a.fileName, s.resolvePath(a));
    if (photos != model.photos) {
        // The text gives the recipe the session holds for each photograph that differs. If that
        // recipe is the expected one, the difference lies in the name, the stars or the tags. The
        // second loop adds the photographs the model does not know.
        QStringList different;
        for (auto it = model.photos.cbegin(); it != model.photos.cend(); ++it)
            if (photos.value(it.key()) != *it)
                different << it->fileName + QStringLiteral(" ") +
                                 QString::fromLatin1(photos.value(it.key()).recipe);
        for (auto it = photos.cbegin(); it != photos.cend(); ++it)
            if (!model.photos.contains(it.key()))
                different << it->fileName + QStringLiteral(" too many");
        return QStringLiteral("photographs: ") + different.join(QStringLiteral(", "));
    }
    QMap<QString, Model::BinValue> bins;
    for (const Bin& bin : s.bins())
        bins.insert(bin.id, {bin.name, bin.assetIds});
    if (bins != model.bins) {
        // For each of the session's bins the number of its members is set against the model's, so
        // "Bin 7:2/3" means that the session has two photographs where the model has three. A bin
        // only the model has shows in the total at the end.
        QStringList said;
        for (auto it = bins.cbegin(); it != bins.cend(); ++it)
            said << it->name + QStringLiteral(":") + QString::number(it->members.size()) +
                        QStringLiteral("/") +
                        QString::number(model.bins.value(it.key()).members.size());
        return QStringLiteral("bins ") + said.join(QLatin1Char(' ')) +
               QStringLiteral(" model has ") + QString::number(model.bins.size());
    }
    if (s.album().spreads.size() != model.spreads)
        return QStringLiteral("%1 spreads, not %2")
            .arg(s.album().spreads.size())
            .arg(model.spreads);
    // Number of steps and position are both compared. With the same contents but one step too
    // many, later undos would drift apart, and this finds it at the step that caused it. The
    // session's numbers come first in the text.
    if (history &&
        (s.undoStack().count() != model.steps.size() || s.undoStack().applied() != model.applied))
        return QStringLiteral("history %1/%2, not %3/%4")
            .arg(s.undoStack().applied())
            .arg(s.undoStack().count())
            .arg(model.applied)
            .arg(model.steps.size());
    return QString();
}
} // namespace

// Qt Test runs the private slots that take no arguments and return nothing, in the order they are
// declared; a slot of the same name ending in _data supplies the rows. The helpers above the slots
// are ordinary members. plant() stands among the slots but takes arguments, so it is not run as a
// test.
class TestSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all tests. create() raises it, and tests that build their own path either raise it
    // themselves or use the value that their create() call has just left. A name built from it
    // without a raise since the last use would meet a folder already filled.
    int m_projects = 0;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Each project gets a folder of its own.
    Session create(const QString& name = QStringLiteral("Trip"))
    {
        // The number goes up first, so the folders are p1, p2 and so on, and equal project names
        // never meet. A failure is printed with its reason and given back as a null pointer, so
        // that the test can go on to report it.
        const QString file = path(QStringLiteral("p%1/%2.brevobook").arg(++m_projects).arg(name));
        auto made = ProjectSession::create(file, name, AlbumSpec{});
        if (!made.ok()) qWarning() << made.status.message;
        return made.ok() ? std::move(*made.value) : nullptr;
    }

    // The closed project file changed by one statement, as another program
    // might write it.
    void forgeFile(const QString& file, const QString& sql, const QList<QVariant>& values)
    {
        // The session must be closed before this is called. The connection uses a rollback
        // journal, so the change is in the project file itself when the connection ends and no log
        // stays beside it. A failed check in here marks the test as failed but returns only from
        // this helper.
        Database db;
        QVERIFY(db.open(file, Database::Journal::Delete).ok);
        QVERIFY(db.exec(sql, values).ok);
    }

    Session reopen(Session& s)
    {
        // The order is fixed: the path is copied while the session still exists, and the session
        // is closed before the file is opened, because a project open in one session is refused to
        // a second. Changes not saved by then are lost. The caller's pointer is empty afterwards,
        // and the result takes its place, as in s = reopen(s).
        const QString file = s->file().path();
        s.reset();
        auto opened = ProjectSession::open(file);
        if (!opened.ok()) qWarning() << opened.status.message;
        return opened.ok() ? std::move(*opened.value) : nullptr;
    }

    static QString inProject(const ProjectSession& s, const QString& relative)
    {
        return s.file().folder() + QLatin1Char('/') + relative;
    }

    // Adds photographs named after the letters; their files need not exist.
    QStringList addPhotos(ProjectSession& s, const QStringList& letters)
    {
        QList<PhotoAsset> list;
        for (const QString& l : letters)
            list.append(photo(inProject(s, QStringLiteral("photos/%1.jpg").arg(l))));
        // The ids are given by addAssets(), so they are read back from the end of the list, from
        // this position on. A file the project already has is not added, and the returned list is
        // then shorter than the letters passed in.
        const int first = int(s.assets().size());
        s.addAssets(list);
        QStringList added;
        for (int i = first; i < s.assets().size(); ++i)
            added.append(s.assets().at(i).id);
        return added;
    }

    // A saved project with photographs a, b, c, a bin with a and b, and the
    // main album showing a.
    Session framedProject(QStringList& photoIds, QString& binId)
    {
        // ensureAlbum() has to come before the frame, as the album of a new project is a
        // placeholder without an id that refuses changes. Bin, members and frame are undo steps,
        // "Add Frame" being the last, and stay on the stack after the save; tests that count steps
        // therefore start from the count they find. The result is null when the save fails.
        Session s = create();
        photoIds = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        binId = s->createBin(QStringLiteral("Picks"));
        s->addToBin(binId, ids({photoIds[0], photoIds[1]}));
        s->ensureAlbum();
        Album album = s->album();
        album.spreads[0].layers.append(frame(QStringLiteral("f1"), photoIds[0]));
        s->setAlbum(album, QStringLiteral("Add Frame"));
        if (!s->save().ok) return nullptr;
        return s;
    }

    // Rows for a write cut off by a kill ("nobody" holds it) or still running,
    // here or in another process.
    static void holderRows()
    {
        QTest::addColumn<QString>("holder");
        for (const char* holder : {"nobody", "this process", "another process"})
            QTest::newRow(holder) << QString::fromLatin1(holder);
    }

  private slots:
    // Qt Test calls this once before the other slots, so the folder exists and the program's root
    // path points into it before the first session is made.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        paths::setRootOverride(path(QStringLiteral("root")));
    }

    // Undo stack

    void undoStackKeepsTheNewest200()
    {
        UndoStack stack;
        int undone = 0, redone = 0;
        // With room for 200 steps the 201st pushes out the first: the oldest left is "2" and the
        // newest "201", with all 200 applied. The redo count stays 0, as pushing does not run a
        // step.
        for (int i = 1; i <= 201; ++i)
            stack.push(counting(QString::number(i), &undone, &redone));
        QCOMPARE(stack.count(), 200);
        QCOMPARE(stack.applied(), 200);
        QCOMPARE(stack.undoLabel(), QStringLiteral("201"));
        QCOMPARE(stack.label(0), QStringLiteral("2"));
        QCOMPARE(redone, 0);
        for (int i = 0; i < 200; ++i)
            stack.undo();
        QCOMPARE(undone, 200);
        QVERIFY(!stack.canUndo());
        // Set up only after the 200 undos, so that it counts just the one that has nothing left to
        // undo, which must change nothing and announce nothing.
        QSignalSpy changed(&stack, &UndoStack::changed);
        stack.undo();
        QCOMPARE(undone, 200);
        QCOMPARE(changed.count(), 0);
    }

    void undoStackPushDropsTheRedoTail()
    {
        UndoStack stack;
        int undone = 0, redone = 0;
        for (const char* l : {"a", "b", "c"})
            stack.push(counting(QLatin1String(l), &undone, &redone));
        // Two undos leave only "a" applied, so pushing "d" drops "b" and "c" and two steps remain.
        // After two more undos nothing is applied, and pushing "e" drops everything before it: the
        // new step is then both the first and the only one.
        stack.undo();
        stack.undo();
        stack.push(counting(QStringLiteral("d"), &undone, &redone));
        QCOMPARE(stack.count(), 2);
        QVERIFY(!stack.canRedo());
        QCOMPARE(stack.undoLabel(), QStringLiteral("d"));
        stack.undo();
        stack.undo();
        stack.push(counting(QStringLiteral("e"), &undone, &redone));
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.label(0), QStringLiteral("e"));
    }

    void undoStackRunsEachActionOnceAndSignalsOnlyEffect()
    {
        UndoStack stack;
        QSignalSpy changed(&stack, &UndoStack::changed);
        // Undo, redo and clear on an empty stack have no effect, and the signal stands for an
        // effect, so none is expected.
        stack.undo();
        stack.redo();
        stack.clear();
        QCOMPARE(changed.count(), 0);

        // The value -1 tells an action that never ran from one that ran and saw 0 applied steps.
        int seenDuringUndo = -1, seenDuringRedo = -1, undone = 0, redone = 0;
        stack.push({QStringLiteral("x"),
                    [&]() {
                        ++undone;
                        seenDuringUndo = stack.applied();
                    },
                    [&]() {
                        ++redone;
                        seenDuringRedo = stack.applied();
                    }});
        QCOMPARE(redone, 0);
        stack.undo();
        QCOMPARE(stack.redoLabel(), QStringLiteral("x"));
        stack.redo();
        QCOMPARE(undone, 1);
        QCOMPARE(redone, 1);
        // Both actions see a position of 0: an undo lowers it before its action runs, a redo
        // raises it only afterwards. Whatever an action asks of the stack thus finds the step
        // counted as not applied.
        QCOMPARE(seenDuringUndo, 0);
        QCOMPARE(seenDuringRedo, 0);
        QCOMPARE(stack.applied(), 1);
        stack.redo();
        // Three signals come from the push, the undo and the redo. The second redo finds nothing
        // to do and adds none, while clearing a stack that holds a step adds the fourth.
        QCOMPARE(changed.count(), 3);
        stack.clear();
        QCOMPARE(changed.count(), 4);
        QVERIFY(!stack.canUndo());
    }

    void undoStackAmendsOnlyItsAppliedTopStep()
    {
        UndoStack stack;
        int undone = 0, redone = 0, amended = 0;
        stack.push(counting(QStringLiteral("a"), &undone, &redone));
        // push() returns the step's number, by which a later amend names it; top() gives the same
        // number as long as the step is the last one and applied.
        const quint64 b = stack.push(counting(QStringLiteral("b"), &undone, &redone));
        QCOMPARE(stack.top(), b);
        QSignalSpy changed(&stack, &UndoStack::changed);
        QVERIFY(stack.amendTop(b, [&]() { ++amended; }));
        QCOMPARE(stack.undoLabel(), QStringLiteral("b"));
        QVERIFY(stack.amendTop(
            b, [&]() { ++amended; }, QStringLiteral("B")));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.undoLabel(), QStringLiteral("B"));
        // Amending swaps the redo action and, if one is given, the label. It runs none of the
        // actions, since the change itself is already made when its step is amended.
        QCOMPARE(amended + undone + redone, 0);
        // The undo stays the first part's; the redo is the last part's.
        stack.undo();
        QCOMPARE(undone, 1);
        // After the undo the step is still in the list but no longer applied, so there is no top
        // and 0 is returned. Amending or dropping it by its number is then refused too.
        QCOMPARE(stack.top(), quint64(0));
        QVERIFY(!stack.amendTop(b, [&]() { ++amended; }));
        QVERIFY(!stack.dropTop(b));
        stack.redo();
        QCOMPARE(amended, 1);
        QCOMPARE(redone, 0);
        // A newer step, or one of another number, is not amended.
        const quint64 c = stack.push(counting(QStringLiteral("c"), &undone, &redone));
        QVERIFY(c != b);
        changed.clear();
        QVERIFY(!stack.amendTop(b, [&]() { ++amended; }));
        QVERIFY(!stack.amendTop(0, [&]() { ++amended; }));
        QVERIFY(!stack.dropTop(b));
        QCOMPARE(changed.count(), 0);
        // Dropping takes the step out of the list without undoing it: the undo count stays at 1
        // and the step below becomes the top again.
        QVERIFY(stack.dropTop(c));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.top(), b);
        QCOMPARE(undone, 1);
        QCOMPARE(stack.undoLabel(), QStringLiteral("B"));
    }

    // Random steps of every kind of change to a session, each followed by a
    // look at the session, and at every copy made, against a model; then
    // every step undone back to the start and redone to the end.
    void randomStepsKeepWhatTheModelHolds_data()
    {
        QTest::addColumn<quint32>("seed");
        // 20 and 31 once gave back, by an Undo after Save As, a photograph
        // whose file lay in the project left; 38 a photograph under the
        // number of one imported after the Save As.
        for (quint32 seed : {1u, 2u, 3u, 5u, 8u, 20u, 31u, 38u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomStepsKeepWhatTheModelHolds()
    {
        QFETCH(quint32, seed);
        // A seed has to give the same steps everywhere, or a failing row could not be repeated.
        // The generator's output is fixed by the C++ standard and the plain remainder keeps it so,
        // while the standard's distributions may differ from library to library.
        std::mt19937 random(seed);
        const auto below = [&random](int n) { return int(random() % quint32(n)); };
        const QString folder = path(QStringLiteral("random-%1").arg(seed));
        auto made = ProjectSession::create(folder + QStringLiteral("/P.brevobook"),
                                           QStringLiteral("P"), AlbumSpec{});
        QVERIFY(made.ok());
        Session s = std::move(*made.value);
        QVERIFY(s->ensureAlbum().ok);
        Model model;
        // Taken from the session instead of assumed, as ensureAlbum() decides how many pages a new
        // album has.
        model.spreads = int(s->album().spreads.size());
        int files = 0, copies = 0;
        QStringList gone;
        QString last;

        // Chosen by position, as ids are new on every run.
        const auto someIds = [&](int most) {
            // Draws up to the given number of times, and a photograph drawn twice counts once, so
            // fewer may come back. Without photographs the set is empty and nothing is drawn.
            QSet<QString> chosen;
            const QList<PhotoAsset>& all = s->assets();
            for (int i = 0; i < most && !all.isEmpty(); ++i)
                chosen.insert(all.at(below(int(all.size()))).id);
            return chosen;
        };
        const auto check = [&](const ProjectSession& session, bool history, bool backup = false) {
            // The text in "last" is put before a difference, so a failure names the step and the
            // kind of change that led to it. An empty text means that session and model agree.
            const QString found = divergence(session, model, history, backup);
            return found.isEmpty() ? found : last + QStringLiteral(": ") + found;
        };
        QString found;
        const auto reopened = [&]() {
            // The result of the save is kept apart so that the reopen takes place either way. The
            // model then drops its steps, as the reopened session has none, while its contents
            // must be found again unchanged.
            const bool saved = s->save().ok;
            s = reopen(s);
            model.forgetHistory();
            return saved && s;
        };

        // Each round makes at most one undo step, so 150 rounds stay below the 200 that the
        // session's stack keeps. Beyond that the stack would drop its oldest steps and the model
        // would not, and the two histories would differ without a fault.
        constexpr int kSteps = 150;
        for (int step = 0; step < kSteps; ++step) {
            // Kinds 0 to 3 edit a recipe, 4 changes the pages, 5 to 7 stars, tags and bins, 8
            // imports, 9 removes, 10 to 12 undo, 13 redoes, 14 and 15 save, 16 is Save As, 17 and
            // 18 write a copy and 19 reopens. While there are no photographs, 0 to 3 and 9 to 19
            // import one instead, so a run cannot get stuck empty.
            const int kind = below(20);
            last = QStringLiteral("step %1 kind %2").arg(step).arg(kind);
            if (kind <= 3 && !model.photos.isEmpty()) {
                const QString id = someIds(1).values().first();
                // Only three recipes are possible, so an edit soon meets the value already there
                // or, in an amend, the one its step began with: the two cases in which a step must
                // not appear or has to vanish.
                const QByteArray recipe =
                    QStringLiteral("{\"v\":1,\"x\":%1}").arg(below(3)).toLatin1();
                const bool amend = below(2) == 0;
                model.edit(id, recipe, amend);
                s->setEdits({{id, recipe}}, QStringLiteral("Edit"),
                            amend ? ProjectSession::Step::Amend : ProjectSession::Step::New);
            } else if (kind == 4) {
                const bool amend = below(2) == 0;
                // One page more or one fewer, but at least one. From a single page, going down
                // leaves the count as it is, which has to pass as no change.
                const int count = std::max(1, model.spreads + (below(2) == 0 ? 1 : -1));
                Album album = s->album();
                album.spreads.resize(count);
                // A page made again is the page that was there: the same id.
                for (int i = 1; i < count; ++i)
                    album.spreads[i].id = QStringLiteral("page-%1").arg(i);
                model.album(count, amend);
                QVERIFY(s->setAlbum(album, QStringLiteral("Spreads"),
                                    amend ? ProjectSession::Step::Amend : ProjectSession::Step::New)
                            .ok);
            } else if (kind == 5) {
                const QSet<QString> chosen = someIds(2);
                const int stars = below(6);
                // The ids come from the session, but the model has the same ones, as the two were
                // compared after the step before. Only for that reason may the map's operator be
                // used here without adding a photograph.
                model.change([&](Model& m) {
                    for (const QString& id : chosen)
                        m.photos[id].stars = stars;
                });
                s->setStars(chosen, stars);
            } else if (kind == 6) {
                const QSet<QString> chosen = someIds(2);
                const QString tag = QString(QChar(u'a' + below(3)));
                const bool add = below(3) != 0;
                model.change([&](Model& m) {
                    // insert() and remove() return different types, and the casts to void let both
                    // stand in one conditional expression. A tag is added twice as often as it is
                    // removed.
                    for (const QString& id : chosen)
                        add ? void(m.photos[id].tags.insert(tag))
                            : void(m.photos[id].tags.remove(tag));
                });
                add ? s->addTag(chosen, tag) : s->removeTag(chosen, tag);
            } else if (kind == 7) {
                if (model.bins.isEmpty() || below(3) == 0) {
                    // The session makes the id, so here it has to act first and the model takes
                    // the id from it.
                    const QString id = s->createBin(QStringLiteral("Bin %1").arg(step));
                    QVERIFY(!id.isEmpty());
                    model.change([&](Model& m) {
                        m.bins.insert(id, {QStringLiteral("Bin %1").arg(step), {}});
                    });
                } else {
                    const QString bin = s->bins().at(below(int(s->bins().size()))).id;
                    const QSet<QString> chosen = someIds(2);
                    if (below(4) == 0) {
                        model.change([&](Model& m) { m.bins.remove(bin); });
                        s->deleteBin(bin);
                    } else if (!chosen.isEmpty()) {
                        // Adding photographs that are all in the bin already changes nothing, and
                        // change() then makes no step, as the session must not either.
                        model.change([&](Model& m) { m.bins[bin].members.unite(chosen); });
                        s->addToBin(bin, chosen);
                    }
                }
            } else if (kind == 8 || model.photos.isEmpty()) {
                // An import of a new file, copied in or referenced, or of a removed one again.
                PhotoAsset a;
                if (!gone.isEmpty() && below(3) == 0) {
                    // takeAt() removes the path from the list, so each removal allows its file to
                    // be imported once more.
                    a = photo(gone.takeAt(below(int(gone.size()))));
                } else {
                    const bool managed = below(2) == 0;
                    const QString name = QStringLiteral("f%1.jpg").arg(++files);
                    // A copied-in photograph lies in the assets folder of the file the session has
                    // now, which Save As may have changed since the last import. The others go
                    // into one folder beside the projects, which stays the same for the whole run.
                    const QString file = managed ? ProjectFile::assetsDirFor(s->file().path()) +
                                                       QLatin1Char('/') + name
                                                 : folder + QStringLiteral("/outside/") + name;
                    QVERIFY(test::writeFile(file, name.toLatin1()));
                    a = photo(file);
                    a.storageMode = managed ? StorageMode::Managed : StorageMode::Referenced;
                }
                // The file can be in the project already: its removal noted the path, and an undo
                // brought the photograph back while the path stayed in the list. The import must
                // then take nothing and return 0.
                const bool present =
                    std::any_of(s->assets().cbegin(), s->assets().cend(),
                                [&](const PhotoAsset& p) { return p.sourcePath == a.sourcePath; });
                QCOMPARE(s->addAssets({a}), present ? 0 : 1);
                if (!present) model.photos.insert(s->assets().last().id, {a.fileName, {}, 0, {}});
            } else if (kind == 9) {
                const QSet<QString> chosen = someIds(2);
                // Files outside the project can come back; a copied-in one is
                // the project's own, wherever Save As took it.
                for (const PhotoAsset& a : s->assets())
                    if (chosen.contains(a.id) && a.storageMode == StorageMode::Referenced)
                        gone << a.sourcePath;
                model.remove(chosen);
                s->removeAssets(chosen);
            } else if (kind <= 12) {
                // The session's undo is called even when the model has nothing to undo, as it must
                // then do nothing. The same holds for the redo below.
                if (model.applied > 0) model.undo();
                s->undoStack().undo();
            } else if (kind == 13) {
                if (model.applied < model.steps.size()) model.redo();
                s->undoStack().redo();
            } else if (kind == 14) {
                QVERIFY(s->save().ok);
            } else if (kind == 15) {
                s->autosave();
                // The result of a background save arrives through the event loop, which this wait
                // keeps running. With nothing to save the state is Saved from the start.
                QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), test::kWaitMs);
                QCOMPARE(s->state(), State::Saved);
            } else if (kind == 16) {
                QVERIFY(s->saveAs(QStringLiteral("%1/as%2/P%2.brevobook").arg(folder).arg(++copies))
                            .ok);
            } else if (kind == 17 || kind == 18) {
                const QString copy =
                    QStringLiteral("%1/copy%2/C.brevobook").arg(folder).arg(++copies);
                // Both kinds leave the session on its own file. The copy is opened and compared
                // without history, and a backup, whose copied-in photographs stay with the
                // original project, without the check of their folder.
                QVERIFY(kind == 17 ? s->duplicateTo(copy, QStringLiteral("C")).ok
                                   : s->backupTo(copy).ok);
                auto opened = ProjectSession::open(copy);
                QVERIFY2(opened.ok(), qPrintable(opened.status.message));
                last += QStringLiteral(" (the copy)");
                QVERIFY2((found = check(**opened.value, false, kind == 18)).isEmpty(),
                         qPrintable(found));
            } else {
                QVERIFY(reopened());
            }
            QVERIFY2((found = check(*s, true)).isEmpty(), qPrintable(found));
        }

        last = QStringLiteral("undoing everything");
        // Goes back one step at a time with a comparison after each, so that a wrong undo is
        // reported where it happens and not only by a difference at the start.
        while (model.applied > 0) {
            model.undo();
            s->undoStack().undo();
            QVERIFY2((found = check(*s, true)).isEmpty(), qPrintable(found));
        }
        QVERIFY(!s->undoStack().canUndo());
        last = QStringLiteral("redoing everything");
        while (model.applied < model.steps.size()) {
            model.redo();
            s->undoStack().redo();
            QVERIFY2((found = check(*s, true)).isEmpty(), qPrintable(found));
        }
        QVERIFY(!s->undoStack().canRedo());
        last = QStringLiteral("reopened at the end");
        QVERIFY(reopened());
        QVERIFY2((found = check(*s, true)).isEmpty(), qPrintable(found));
    }

    // A step its own action's listeners record comes after it, as if done
    // next: the step undone or redone stays where it was.
    void aStepRecordedWhileAnActionRunsComesAfterIt_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("undo") << true;
        QTest::newRow("redo") << false;
    }
    void aStepRecordedWhileAnActionRunsComesAfterIt()
    {
        QFETCH(bool, back);
        UndoStack stack;
        int undone = 0, redone = 0;
        bool listening = false;
        // The flag keeps the listener quiet during the undo that prepares the redo row, and the
        // exchange turns it off again at its first call, so exactly one extra step is pushed.
        const auto pushesAnother = [&]() {
            if (std::exchange(listening, false))
                stack.push(counting(QStringLiteral("by a listener"), &undone, &redone));
        };
        stack.push(counting(QStringLiteral("a"), &undone, &redone));
        stack.push({QStringLiteral("b"), pushesAnother, pushesAnother});
        if (!back) stack.undo();
        listening = true;
        QSignalSpy changed(&stack, &UndoStack::changed);
        back ? stack.undo() : stack.redo();
        // The undo or redo and the push inside it are announced together, by one signal.
        QCOMPARE(changed.count(), 1);
        // While "b" is being undone it counts as not applied, so the step pushed then takes its
        // place in the list and "b" can no longer be redone. While "b" is being redone the new
        // step has to land behind it, which leaves three.
        const QStringList expected =
            back ? QStringList{QStringLiteral("a"), QStringLiteral("by a listener")}
                 : QStringList{QStringLiteral("a"), QStringLiteral("b"),
                               QStringLiteral("by a listener")};
        QStringList labels;
        for (int i = 0; i < stack.count(); ++i)
            labels << stack.label(i);
        QCOMPARE(labels, expected);
        QCOMPARE(stack.applied(), stack.count());
        QCOMPARE(stack.undoLabel(), QStringLiteral("by a listener"));
        stack.undo();
        QCOMPARE(stack.undoLabel(), expected.at(expected.size() - 2));
    }

    // Whatever a change's announcement sets off finds its step on the stack
    // already, for every kind of change that makes a step.
    void aStepIsRecordedBeforeItsChangeIsAnnounced_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"edits", "snapshot", "document", "new document",
                                 "removed document", "marks", "bins", "removal"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void aStepIsRecordedBeforeItsChangeIsAnnounced()
    {
        QFETCH(QString, kind);
        QStringList p;
        QString binId;
        Session s = framedProject(p, binId);
        QVERIFY(s);
        const QString carousel = QStringLiteral("c9");
        // The carousel to be removed has to exist first. Its own step is made before the count
        // below is taken, so that count covers it.
        if (kind == QLatin1String("removed document"))
            QVERIFY(!s->addDocument(document(carousel, QStringLiteral("carousel")),
                                    QStringLiteral("New Carousel"))
                         .isEmpty());
        const int before = s->undoStack().count();
        QStringList seen;
        const auto look = [&]() { seen << s->undoStack().undoLabel(); };
        // These four signals take no arguments and thus share one pointer type, which lets them
        // stand in a list. The two connected below carry a set of photographs and need calls of
        // their own.
        for (auto signal : {&ProjectSession::albumChanged, &ProjectSession::documentsChanged,
                            &ProjectSession::binsChanged, &ProjectSession::assetsReset})
            connect(s.get(), signal, this, look);
        connect(s.get(), &ProjectSession::editsChanged, this, look);
        connect(s.get(), &ProjectSession::marksChanged, this, look);
        QString label = QStringLiteral("Change");
        if (kind == QLatin1String("edits")) {
            s->setEdits({{p[0], QByteArrayLiteral("{\"exposure\":1}")}}, label);
        } else if (kind == QLatin1String("snapshot")) {
            // Snapshots and removals choose their own labels, so the expected one is changed here
            // to what the step will be called.
            s->addSnapshot(p[0], QStringLiteral("Mine"));
            label = QStringLiteral("Snapshot");
        } else if (kind == QLatin1String("document")) {
            Album album = s->album();
            album.spreads.append(page());
            QVERIFY(s->setAlbum(album, label).ok);
        } else if (kind == QLatin1String("new document")) {
            s->addDocument(document(carousel, QStringLiteral("carousel")), label);
        } else if (kind == QLatin1String("removed document")) {
            QVERIFY(s->removeDocument(carousel, label));
        } else if (kind == QLatin1String("marks")) {
            s->changeMarks(ids({p[1]}), label, [](PhotoMarks& m) { m.stars = 4; });
        } else if (kind == QLatin1String("bins")) {
            // An empty list removes the one bin of the prepared project, which is a change and
            // makes a step.
            s->changeBins(label, {});
        } else {
            s->removeAssets(ids({p[0]}));
            label = QStringLiteral("Remove Photograph");
        }
        QCOMPARE(s->undoStack().count(), before + 1);
        // Without this the loop below could pass with no signal seen at all. One change may send
        // several signals, and at each of them the new step has to be on top of the stack.
        QVERIFY(!seen.isEmpty());
        for (const QString& at : std::as_const(seen))
            QCOMPARE(at, label);
    }

    // Each step names what it changes, for an Undo or Redo to bring it into
    // view: a photograph's edits, a document and the page that changed.
    void stepsNameWhatTheyChange()
    {
        QStringList p;
        QString binId;
        Session s = framedProject(p, binId);
        QVERIFY(s);
        Album album = s->album();
        album.spreads.append(page());
        QVERIFY(s->setAlbum(album, QStringLiteral("Add Spread")).ok);
        // The fields are the photograph, the document and the page. Adding a page names the
        // document with -1, for no single page, while a new background on the second page gives 1,
        // its position counted from 0.
        QCOMPARE(s->undoStack().undoTarget(), (UndoStack::Target{QString(), album.id, -1, {}}));
        album.spreads[1].background = QStringLiteral("#aa0000");
        QVERIFY(s->setAlbum(album, QStringLiteral("Background")).ok);
        QCOMPARE(s->undoStack().undoTarget(), (UndoStack::Target{QString(), album.id, 1, {}}));
        s->setEdits({{p[2], QByteArrayLiteral("{\"v\":1,\"x\":1}")}}, QStringLiteral("Contrast"));
        QCOMPARE(s->undoStack().undoTarget(), (UndoStack::Target{p[2], QString(), -1, {}}));
        s->setStars(ids({p[0]}), 3);
        // A change of stars names nothing to bring into view, so its target is empty, on the undo
        // side now and on the redo side after the undo. The target of the edit below it then comes
        // up again.
        QVERIFY(s->undoStack().undoTarget().isEmpty());
        s->undoStack().undo();
        QCOMPARE(s->undoStack().redoTarget().isEmpty(), true);
        QCOMPARE(s->undoStack().undoTarget().photoId, p[2]);
    }

    // A store that a store's announcement sets off waits until that one has
    // ended, and then comes as a step of its own after it.
    void aStoreDuringAStoreWaitsForItsEnd_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::newRow("edits") << QStringLiteral("edits");
        QTest::newRow("document") << QStringLiteral("document");
    }
    void aStoreDuringAStoreWaitsForItsEnd()
    {
        QFETCH(QString, inner);
        QStringList p;
        QString binId;
        Session s = framedProject(p, binId);
        QVERIFY(s);
        const QByteArray first = QByteArrayLiteral("{\"exposure\":1}");
        const QByteArray second = QByteArrayLiteral("{\"contrast\":20}");
        Album longer = s->album();
        longer.spreads.append(page());
        // The inner store sends the same signal again, so "once" keeps the listener from calling
        // itself for ever. "waited" is read inside the listener, right after the inner call
        // returned: the change must not be visible there yet.
        bool once = true, waited = false;
        connect(s.get(), &ProjectSession::editsChanged, this, [&]() {
            if (!std::exchange(once, false)) return;
            if (inner == QLatin1String("edits")) {
                s->setEdits({{p[1], second}}, QStringLiteral("Inner"));
                waited = s->assets().at(s->index().value(p[1])).recipe.isEmpty();
            } else {
                QVERIFY(s->setAlbum(longer, QStringLiteral("Inner")).ok);
                waited = s->album().spreads.size() == 1;
            }
        });
        s->setEdits({{p[0], first}}, QStringLiteral("Outer"));
        QVERIFY(waited);
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Inner"));
        // The outer change has to lie below the inner one. Otherwise the first of the two undos at
        // the end would take back the outer change and leave the inner one standing on it.
        QCOMPARE(s->undoStack().label(s->undoStack().count() - 2), QStringLiteral("Outer"));
        if (inner == QLatin1String("edits"))
            QCOMPARE(s->assets().at(s->index().value(p[1])).recipe, second);
        else
            QCOMPARE(s->album().spreads.size(), 2);
        s->undoStack().undo();
        s->undoStack().undo();
        QCOMPARE(s->assets().at(s->index().value(p[0])).recipe, QByteArray());
        QCOMPARE(s->assets().at(s->index().value(p[1])).recipe, QByteArray());
        QCOMPARE(s->album().spreads.size(), 1);
    }

    // Every save and copy hands in what waits outside the session first,
    // once, and a save that the collector's own stores ask for is that save.
    void everySaveCollectsWhatWaitsFirst_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"save", "autosave", "save as", "duplicate", "back up"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void everySaveCollectsWhatWaitsFirst()
    {
        QFETCH(QString, how);
        QStringList p;
        QString binId;
        Session s = framedProject(p, binId);
        QVERIFY(s);
        const QByteArray typed = QByteArrayLiteral("{\"exposure\":21}");
        int collected = 0;
        // The collector changes a recipe and asks for a save from inside the save that called it.
        // That inner call must neither run the collector a second time nor fail, hence the count
        // of exactly 1 below.
        s->setSaveCollector([&]() {
            ++collected;
            s->setEdits({{p[0], typed}}, QStringLiteral("Exposure"));
            // A listener of the store that saves.
            QVERIFY(s->save().ok);
        });
        const QString target = path(QStringLiteral("collected-%1/Copy.brevobook").arg(how));
        if (how == QLatin1String("save")) {
            QVERIFY(s->save().ok);
        } else if (how == QLatin1String("autosave")) {
            s->autosave();
            QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), test::kWaitMs);
        } else if (how == QLatin1String("save as")) {
            QVERIFY(s->saveAs(target).ok);
        } else if (how == QLatin1String("duplicate")) {
            QVERIFY(s->duplicateTo(target, QStringLiteral("Copy")).ok);
        } else {
            QVERIFY(s->backupTo(target).ok);
        }
        QCOMPARE(collected, 1);
        QCOMPARE(s->state(), State::Saved);
        // Save and autosave write into the project's own file, the other three into the target.
        // Either way it is the file just written that must hold the recipe handed in last.
        const QString written = how == QLatin1String("save") || how == QLatin1String("autosave")
                                    ? s->file().path()
                                    : target;
        s.reset();
        auto opened = ProjectSession::open(written);
        QVERIFY(opened.ok());
        const ProjectSession& back = **opened.value;
        QCOMPARE(back.assets().at(back.index().value(p[0])).recipe, typed);
    }

    // A change stored in parts (a save in the middle of it) is one step: the
    // undo goes back to before its first part, the redo to its last part,
    // and its photograph's history holds the last part alone.
    void editsInPartsAreOneStep_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("backWhereItBegan");
        QTest::newRow("two parts") << 2 << false;
        QTest::newRow("four parts") << 4 << false;
        QTest::newRow("ending where it began") << 3 << true;
    }
    void editsInPartsAreOneStep()
    {
        QFETCH(int, parts);
        QFETCH(bool, backWhereItBegan);
        Session s = create(QStringLiteral("Parts"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        const QByteArray start("{\"v\":1,\"x\":0}");
        s->setEdits({{p[0], start}, {p[1], start}}, QStringLiteral("Develop"));
        const int steps = s->undoStack().count();
        const PhotoAsset began = s->assets().at(0);
        const auto part = [](int i) {
            // part(2) is the recipe with "x":2. The starting recipe has "x":0, so a part never
            // equals it by chance.
            return QByteArray("{\"v\":1,\"x\":%1}").replace("%1", QByteArray::number(i));
        };
        s->setEdits({{p[0], part(1)}}, QStringLiteral("Adjust"), ProjectSession::Step::New);
        for (int i = 2; i <= parts; ++i) {
            // With three parts that end where they began, the values run 1, 2, 0. The last part
            // equals the recipe from before the first, so the whole step has to go, together with
            // its entry in the photograph's history.
            const QByteArray recipe = backWhereItBegan && i == parts ? start : part(i);
            s->setEdits({{p[0], recipe}}, QStringLiteral("Exposure"), ProjectSession::Step::Amend);
        }
        if (backWhereItBegan) {
            QCOMPARE(s->undoStack().count(), steps);
            QCOMPARE(s->assets().at(0), began);
            return;
        }
        const QByteArray last = part(parts);
        QCOMPARE(s->undoStack().count(), steps + 1);
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Exposure"));
        QCOMPARE(s->assets().at(0).recipe, last);
        // However many parts there were, the photograph's history grows by one entry, which
        // carries the last label and the last recipe. The parts in between leave nothing behind.
        QCOMPARE(s->assets().at(0).history.size(), began.history.size() + 1);
        QCOMPARE(s->assets().at(0).history.last().label, QStringLiteral("Exposure"));
        QCOMPARE(s->assets().at(0).history.last().recipe, last);
        QCOMPARE(s->assets().at(1).recipe, start);
        s->undoStack().undo();
        QCOMPARE(s->assets().at(0), began);
        s->undoStack().redo();
        QCOMPARE(s->assets().at(0).recipe, last);
        QCOMPARE(s->assets().at(0).history.size(), began.history.size() + 1);
        QVERIFY(s->save().ok);
        const QList<PhotoAsset> assets = s->assets();
        // The photographs were copied in the line above because reopen() destroys the session that
        // owns them.
        Session back = reopen(s);
        QCOMPARE(back->assets(), assets);
    }

    // An amend whose top step is not its change's own never changes that
    // step: it is a step of its own, and every earlier step undoes as it was.
    void anAmendOfAnotherChangesStepIsAStepOfItsOwn_data()
    {
        QTest::addColumn<QString>("top");
        for (const char* top : {"another photograph's edits", "edits also of another photograph",
                                "a document", "a snapshot", "an undone step", "nothing"})
            QTest::newRow(top) << QString::fromLatin1(top);
    }
    void anAmendOfAnotherChangesStepIsAStepOfItsOwn()
    {
        QFETCH(QString, top);
        Session s = create(QStringLiteral("Other"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        s->ensureAlbum();
        const QByteArray one("{\"v\":1,\"x\":1}");
        const QByteArray two("{\"v\":1,\"x\":2}");
        const QByteArray three("{\"v\":1,\"x\":3}");
        // For the row "nothing" the photograph has no earlier edit, and the amend has to make the
        // first step by itself.
        if (top != QLatin1String("nothing")) s->setEdits({{p[0], one}}, QStringLiteral("Exposure"));
        if (top == QLatin1String("another photograph's edits"))
            s->setEdits({{p[1], one}}, QStringLiteral("Contrast"));
        else if (top == QLatin1String("edits also of another photograph"))
            s->setEdits({{p[0], two}, {p[1], one}}, QStringLiteral("Sync"));
        else if (top == QLatin1String("a document")) {
            Album wider = s->album();
            wider.pageWidthMm = 300;
            QVERIFY(s->setAlbum(wider, QStringLiteral("Album Size")).ok);
        } else if (top == QLatin1String("a snapshot"))
            s->addSnapshot(p[0], QStringLiteral("Kept"));
        else if (top == QLatin1String("an undone step")) {
            // The second edit is undone, so the first is again the last applied step. Even so an
            // amend may not change it, as a step that can be redone still lies above it.
            s->setEdits({{p[0], two}}, QStringLiteral("Contrast"));
            s->undoStack().undo();
        }
        // The applied steps are counted, not all of them: in the row with an undone step, that
        // step is dropped by the new one, and only this count plus one is right for each row.
        const int steps = s->undoStack().applied();
        const QString label = s->undoStack().undoLabel();
        const QList<PhotoAsset> before = s->assets();
        const Album album = s->album();

        s->setEdits({{p[0], three}}, QStringLiteral("Highlights"), ProjectSession::Step::Amend);
        QCOMPARE(s->undoStack().count(), steps + 1);
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Highlights"));
        QCOMPARE(s->assets().at(0).recipe, three);
        QCOMPARE(s->assets().at(0).history.size(), before.at(0).history.size() + 1);
        QCOMPARE(s->assets().at(1), before.at(1));
        s->undoStack().undo();
        // The whole list is compared, not just the one recipe, so a change to the history or to
        // the other photograph would show as well.
        QCOMPARE(s->assets(), before);
        QCOMPARE(s->album(), album);
        QCOMPARE(s->undoStack().undoLabel(), label);
    }

    // The same for a document: its parts are one step, and an amend never
    // reaches another document's step nor a step of edits.
    void documentChangesInPartsAreOneStep_data()
    {
        QTest::addColumn<QString>("top");
        for (const char* top : {"its own first part", "another document", "edits"})
            QTest::newRow(top) << QString::fromLatin1(top);
    }
    void documentChangesInPartsAreOneStep()
    {
        QFETCH(QString, top);
        Session s = create(QStringLiteral("Pages"));
        const QString photoId = addPhotos(*s, {QStringLiteral("a")}).first();
        s->ensureAlbum();
        const QString other =
            s->addDocument(document(QStringLiteral("c1"), QStringLiteral("collage")),
                           QStringLiteral("New Collage"));
        QVERIFY(!other.isEmpty());
        const Album began = s->album();
        Album first = began;
        first.name = QStringLiteral("Summer");
        QVERIFY(s->setAlbum(first, QStringLiteral("Edit Text")).ok);
        const Album afterFirst = s->album();
        if (top == QLatin1String("another document")) {
            Album collage = s->allDocuments().last();
            QCOMPARE(collage.id, other);
            collage.name = QStringLiteral("Winter");
            QVERIFY(s->setAlbum(collage, QStringLiteral("Edit Text")).ok);
        } else if (top == QLatin1String("edits")) {
            s->setEdits({{photoId, QByteArray("{\"v\":1}")}}, QStringLiteral("Exposure"));
        }
        const int steps = s->undoStack().count();
        const QList<Album> documents = s->allDocuments();
        // The second part builds on the first, as it would while someone is typing. Only the
        // session decides whether it joins the first part's step or becomes one of its own.
        Album last = afterFirst;
        last.name = QStringLiteral("Summer Days");
        QVERIFY(s->setAlbum(last, QStringLiteral("Edit Text"), ProjectSession::Step::Amend).ok);
        QCOMPARE(s->album().name, QStringLiteral("Summer Days"));
        s->undoStack().undo();
        if (top == QLatin1String("its own first part")) {
            // One step for "Summer" and "Summer Days" together: its undo goes back to the name
            // before both, its redo to the second. Setting the first name again as an amend takes
            // the step away, which leaves one fewer than counted.
            QCOMPARE(s->undoStack().count(), steps);
            QCOMPARE(s->album(), began);
            s->undoStack().redo();
            QCOMPARE(s->album().name, QStringLiteral("Summer Days"));
            // Back where it began, the change leaves no step.
            QVERIFY(
                s->setAlbum(began, QStringLiteral("Edit Text"), ProjectSession::Step::Amend).ok);
            QCOMPARE(s->undoStack().count(), steps - 1);
            QCOMPARE(s->album(), began);
        } else {
            // With another document's change or an edit on top, the amend had to make a new step.
            // Undoing it leaves the documents as they were just before it, with the first part
            // still in place.
            QCOMPARE(s->undoStack().count(), steps + 1);
            QCOMPARE(s->allDocuments(), documents);
        }
    }

    // Lifecycle, loading and saving

    void everyChangeSurvivesSaveAndReopen()
    {
        Session s = create();
        QVERIFY(s);
        QCOMPARE(s->state(), State::Saved);
        const QStringList p =
            addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QCOMPARE(p.size(), 3);
        s->setStars(ids({p[0], p[1]}), 4);
        s->addTag(ids({p[1]}), QStringLiteral("beach"));
        s->setLabel(ids({p[2]}), QStringLiteral("blue"));
        s->rotate(ids({p[2]}), 90);
        const QString bin = s->createBin(QStringLiteral("Best"));
        s->addToBin(bin, ids({p[0], p[2]}));
        s->setEdits({{p[0], QByteArray("{\"exposure\":1,\"v\":1}")}}, QStringLiteral("Exposure"));
        s->addSnapshot(p[0], QStringLiteral("First look"));
        PhotoMetadata facts;
        facts.cameraMake = QStringLiteral("Canon");
        facts.iso = 200;
        facts.capturedAt = at(3);
        s->setMetadata({{p[1], facts}});
        s->ensureAlbum();
        Album album = s->album();
        album.spreads[0].layers.append(frame(QStringLiteral("f1"), p[1]));
        QVERIFY(s->setAlbum(album, QStringLiteral("Add Frame")).ok);
        ExportRecord record;
        record.status = QStringLiteral("ok");
        record.documentName = album.name;
        s->addExport(record);
        // The spaces around the name are dropped, so the project is called "Summer" after the
        // reopen.
        s->setName(QStringLiteral("  Summer  "));
        QCOMPARE(s->state(), State::Modified);

        QSignalSpy saved(s.get(), &ProjectSession::saved);
        QVERIFY(s->save().ok);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(s->state(), State::Saved);
        // Saving keeps the undo steps, while a reopened session starts without any, as is checked
        // further down.
        QVERIFY(s->undoStack().canUndo());

        // Everything to be compared is copied out first, since reopen() destroys the session.
        const QList<PhotoAsset> assets = s->assets();
        const QList<Bin> bins = s->bins();
        const Album savedAlbum = s->album();
        const QList<ExportRecord> exports = s->exports();
        const QDateTime modified = s->modifiedAt();
        Session back = reopen(s);
        QVERIFY(back);
        QCOMPARE(back->name(), QStringLiteral("Summer"));
        QCOMPARE(back->assets(), assets);
        QCOMPARE(back->bins(), bins);
        QVERIFY(back->album() == savedAlbum);
        QCOMPARE(back->exports(), exports);
        QCOMPARE(back->modifiedAt(), modified);
        QVERIFY(!back->undoStack().canUndo());
        QCOMPARE(back->state(), State::Saved);

        // Saved: no transaction runs at all, so even a blocked file saves.
        SaveBlocker blocker(back->file().path());
        QSignalSpy anySaved(back.get(), &ProjectSession::saved);
        QSignalSpy info(back.get(), &ProjectSession::infoChanged);
        QSignalSpy stateSpy(back.get(), &ProjectSession::saveStateChanged);
        QVERIFY(back->save().ok);
        // Saving a saved project has no side effect either: no signal is sent and the time of the
        // last change stays as it was.
        QCOMPARE(anySaved.count() + info.count() + stateSpy.count(), 0);
        QCOMPARE(back->modifiedAt(), modified);
    }

    void failedSaveKeepsEveryPendingChange()
    {
        Session s = create();
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(s->save().ok);
        // The changes cover a new photograph, marks, a recipe, a bin, the album and a removal. A
        // save that forgot its list of pending changes when it failed would lose at least one of
        // them in the second try.
        s->addAssets({photo(inProject(*s, QStringLiteral("photos/new.jpg")))});
        s->setStars(ids({p[0]}), 5);
        s->setEdits({{p[1], QByteArray("{\"v\":1}")}}, QStringLiteral("Develop"));
        s->createBin(QStringLiteral("Kept"));
        s->ensureAlbum();
        s->removeAssets(ids({p[1]}));
        {
            SaveBlocker blocker(s->file().path());
            QSignalSpy stateSpy(s.get(), &ProjectSession::saveStateChanged);
            QSignalSpy saved(s.get(), &ProjectSession::saved);
            const Status failed = s->save();
            QVERIFY(!failed.ok);
            QVERIFY2(failed.message.contains(QStringLiteral(
                         "The disk is full, so the change could not be written. Make room on "
                         "the disk and try again.")),
                     qPrintable(failed.message));
            QVERIFY2(!failed.message.contains(QStringLiteral("Unable to")),
                     qPrintable(failed.message));
            QCOMPARE(s->state(), State::Failed);
            QCOMPARE(s->stateMessage(), failed.message);
            QCOMPARE(stateSpy.count(), 1);
            QVERIFY(!s->save().ok);
            // The second failure leaves the state as it was, so it is not announced again; the spy
            // counts changes of state, not attempts.
            QCOMPARE(stateSpy.count(), 1);
            QCOMPARE(saved.count(), 0);
        }
        QVERIFY(s->save().ok);
        QCOMPARE(s->state(), State::Saved);
        QVERIFY(s->stateMessage().isEmpty());
        const QList<PhotoAsset> assets = s->assets();
        const QList<Bin> bins = s->bins();
        const QString albumId = s->album().id;
        Session back = reopen(s);
        QCOMPARE(back->assets(), assets);
        // Two photographs were there, one was added and one removed, which leaves two.
        QCOMPARE(back->assets().size(), 2);
        QCOMPARE(back->assets().at(0).marks.stars, 5);
        QCOMPARE(back->bins(), bins);
        QCOMPARE(back->album().id, albumId);
    }

    void changeAfterFailureClearsTheMessage()
    {
        Session s = create();
        addPhotos(*s, {QStringLiteral("a")});
        {
            SaveBlocker blocker(s->file().path());
            QVERIFY(!s->save().ok);
        }
        QSignalSpy stateSpy(s.get(), &ProjectSession::saveStateChanged);
        s->setName(QStringLiteral("Renamed"));
        // Any new change turns Failed into Modified and clears the message, with one signal for
        // both. The next change finds the state already Modified and sends nothing.
        QCOMPARE(s->state(), State::Modified);
        QVERIFY(s->stateMessage().isEmpty());
        QCOMPARE(stateSpy.count(), 1);
        s->setName(QStringLiteral("Again"));
        QCOMPARE(stateSpy.count(), 1);
    }

    void pendingPhotographsAreWrittenOnce()
    {
        Session s = create();
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        s->setStars(ids({p[0]}), 3);
        QVERIFY(s->save().ok);

        // Removed and put back before a save: nothing to delete or insert.
        s->removeAssets(ids({p[0]}));
        s->undoStack().undo();
        QVERIFY(s->save().ok);
        // Removed, saved, then put back: inserted again whole.
        s->removeAssets(ids({p[1]}));
        QVERIFY(s->save().ok);
        s->undoStack().undo();
        QVERIFY(s->save().ok);
        const QList<PhotoAsset> assets = s->assets();
        Session back = reopen(s);
        QCOMPARE(back->assets(), assets);
        QCOMPARE(back->assets().size(), 2);
        QCOMPARE(back->assets().at(0).marks.stars, 3);
    }

    void loadPicksTheFirstAlbumAsActive()
    {
        const QString file = path(QStringLiteral("docs.brevobook"));
        {
            auto made = ProjectFile::create(file, QStringLiteral("Docs"), AlbumSpec{});
            QVERIFY(made.ok());
            ProjectFile& f = **made.value;
            // Written below the session, straight into the project file, because the session
            // itself would put its album first; only so can a carousel stand before two albums.
            QVERIFY(f.database()
                        .transaction([&]() {
                            return f.replaceAlbums(
                                {document(QStringLiteral("c1"), QStringLiteral("carousel")),
                                 document(QStringLiteral("a1"), QStringLiteral("album")),
                                 document(QStringLiteral("a2"), QStringLiteral("album"))});
                        })
                        .ok);
        }
        auto opened = ProjectSession::open(file);
        QVERIFY(opened.ok());
        const ProjectSession& s = **opened.value;
        // The active document is the first of the kind "album", not the first in the list. The
        // order of the list stays as stored, and the second album counts among the other
        // documents.
        QCOMPARE(s.album().id, QStringLiteral("a1"));
        QCOMPARE(s.otherDocuments().size(), 2);
        QCOMPARE(s.documentOrder(),
                 QStringList({QStringLiteral("c1"), QStringLiteral("a1"), QStringLiteral("a2")}));
        QCOMPARE(s.documents().at(1).name, QStringLiteral("album a1"));

        Session bare = create(QStringLiteral("Bare"));
        // A new project has an album object without an id, which stands for "none yet" and is in
        // neither the list nor the order.
        QVERIFY(bare->album().id.isEmpty());
        QVERIFY(bare->documentOrder().isEmpty());
        QVERIFY(bare->allDocuments().isEmpty());
    }

    void openReportsAFileThatIsNoProject()
    {
        const QString file = path(QStringLiteral("notes.brevobook"));
        QVERIFY(test::writeFile(file, "plain text, not a database"));
        const auto opened = ProjectSession::open(file);
        QVERIFY(!opened.ok());
        QVERIFY(!opened.status.message.isEmpty());
        // Opening must not create what is not there, as opening a SQLite database for writing
        // would by default.
        QVERIFY(!ProjectSession::open(path(QStringLiteral("absent.brevobook"))).ok());
    }

    void albumSpecIsCheckedBeforeUse_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("accepted");
        // The limits are tried from both sides: 29 and 2401 dpi are refused, 30 and 2400 taken.
        // NaN needs a row of its own, as each comparison with it is false and a test for "too
        // small" alone would let it through.
        QTest::newRow("dpi 29") << 200.0 << 29 << false;
        QTest::newRow("dpi 2401") << 200.0 << 2401 << false;
        QTest::newRow("width 0") << 0.0 << 300 << false;
        QTest::newRow("width NaN") << std::nan("") << 300 << false;
        QTest::newRow("dpi 30") << 200.0 << 30 << true;
        QTest::newRow("dpi 2400") << 200.0 << 2400 << true;
    }

    void albumSpecIsCheckedBeforeUse()
    {
        QFETCH(double, width);
        QFETCH(int, dpi);
        QFETCH(bool, accepted);
        Session s = create(QStringLiteral("Spec"));
        AlbumSpec format;
        format.widthMm = width;
        format.dpi = dpi;
        QSignalSpy info(s.get(), &ProjectSession::infoChanged);
        s->setAlbumSpec(format);
        QCOMPARE(info.count(), accepted ? 1 : 0);
        QCOMPARE(s->state(), accepted ? State::Modified : State::Saved);
        // A refused format leaves the old one whole, here the default of 300 dpi, and neither
        // sends a signal nor makes the project modified.
        QCOMPARE(s->spec().dpi, accepted ? dpi : 300);
        if (!accepted) return;
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->spec().dpi, dpi);
    }

    void blankOrUnchangedNamesChangeNothing()
    {
        Session s = create(QStringLiteral("Named"));
        QSignalSpy info(s.get(), &ProjectSession::infoChanged);
        s->setName(QStringLiteral("   "));
        // Without its spaces this is the name the project has, so nothing changes. The name of
        // blanks above is empty once trimmed and is ignored.
        s->setName(QStringLiteral("  Named "));
        QCOMPARE(info.count(), 0);
        QCOMPARE(s->state(), State::Saved);
    }

    void autosaveSavesModifiedRetriesFailedAndLeavesSaved()
    {
        Session s = create(QStringLiteral("Auto"));
        s->setAutosaveIntervalSeconds(-4);
        // A negative interval is taken as 0, which turns the autosave off, as the end of the test
        // shows.
        QCOMPARE(s->autosaveSeconds(), 0);
        s->setAutosaveIntervalSeconds(1);
        QCOMPARE(s->autosaveSeconds(), 1);
        QSignalSpy saved(s.get(), &ProjectSession::saved);

        addPhotos(*s, {QStringLiteral("a")});
        // The interval is one second; the long wait only allows for a slow machine and ends as
        // soon as the signal comes.
        QVERIFY(saved.wait(60000));
        QCOMPARE(s->state(), State::Saved);

        {
            SaveBlocker blocker(s->file().path());
            s->setName(QStringLiteral("Auto 2"));
            QTRY_COMPARE_WITH_TIMEOUT(s->state(), State::Failed, 60000);
        }
        // Nothing was changed since the failure: the autosave has to try again by itself once the
        // file can be written.
        QVERIFY(saved.wait(60000));
        QCOMPARE(s->state(), State::Saved);
        QCOMPARE(saved.count(), 2);
        // One and a half seconds are longer than the interval, so an autosave that wrote saved
        // projects again would show here. The wait after the interval is set to 0 works in the
        // same way.
        QVERIFY(!saved.wait(1500));

        s->setAutosaveIntervalSeconds(0);
        QCOMPARE(s->autosaveSeconds(), 0);
        s->setName(QStringLiteral("Auto 3"));
        QVERIFY(!saved.wait(1500));
        QCOMPARE(s->state(), State::Modified);
    }

    void changesMadeWhileASaveRunsStayPending_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("written") << false;
        QTest::newRow("failed") << true;
    }

    // The outcome of a background save comes through the event loop, so every
    // change made before the loop runs again comes while the save runs.
    void changesMadeWhileASaveRunsStayPending()
    {
        QFETCH(bool, blocked);
        Session s = create(QStringLiteral("Busy"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(s->save().ok);
        ExportRecord record;
        record.status = QStringLiteral("ok");
        // The record is not saved yet when the background save starts, so that save writes it, and
        // it is removed from the session while the save still runs.
        const QString exportId = s->addExport(record);
        s->setStars(ids({p[0]}), 3);
        auto blocker = blocked ? std::make_unique<SaveBlocker>(s->file().path()) : nullptr;
        QSignalSpy saved(s.get(), &ProjectSession::saved);
        s->saveInBackground();
        // Still running for certain, as the event loop has not been entered since the start.
        QVERIFY(s->saving());
        s->setStars(ids({p[1]}), 4);
        QVERIFY(s->removeExport(exportId));
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), test::kWaitMs);
        QCOMPARE(saved.count(), blocked ? 0 : 1);
        // After a good save the two later changes leave the project Modified, not Saved. After a
        // failed one it is Failed, and the changes from before and during the save are all
        // pending.
        QCOMPARE(s->state(), blocked ? State::Failed : State::Modified);
        // The refusal has to be lifted before the save below, which must store both photographs'
        // stars and delete the export record the background save may already have written.
        blocker.reset();

        QVERIFY(s->save().ok);
        QCOMPARE(s->state(), State::Saved);
        Session back = reopen(s);
        QCOMPARE(back->assets().at(0).marks.stars, 3);
        QCOMPARE(back->assets().at(1).marks.stars, 4);
        QVERIFY(back->exports().isEmpty());
    }

    void aRunningSaveIsFinishedBeforeTheFileIsLeft_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("save") << QStringLiteral("save");
        QTest::newRow("save as") << QStringLiteral("save as");
        QTest::newRow("close") << QStringLiteral("close");
    }

    void aRunningSaveIsFinishedBeforeTheFileIsLeft()
    {
        QFETCH(QString, leaving);
        Session s = create(QStringLiteral("Leaving"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a")});
        s->setStars(ids({p[0]}), 2);
        s->saveInBackground();
        QString file = s->file().path();
        if (leaving == QLatin1String("save")) {
            // The second save waits for the one in the background and then covers what is left, so
            // nothing runs once it has returned.
            QVERIFY(s->save().ok);
            QVERIFY(!s->saving());
            QCOMPARE(s->state(), State::Saved);
        } else if (leaving == QLatin1String("save as")) {
            file = inProject(*s, QStringLiteral("Copy.brevobook"));
            QVERIFY(s->saveAs(file).ok);
        }
        // In the row "close" this comes while the background save may still be writing. The
        // destructor has to let it finish, or the stars would be missing from the file opened
        // next.
        s.reset();
        auto back = ProjectSession::open(file);
        QVERIFY(back.ok());
        QCOMPARE((*back.value)->assets().size(), 1);
        QCOMPARE((*back.value)->assets().at(0).marks.stars, 2);
    }

    void destroyingAModifiedSessionWritesNothing()
    {
        Session s = create(QStringLiteral("Lost"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a")});
        QVERIFY(s->save().ok);
        s->setStars(ids({p[0]}), 5);
        s->setName(QStringLiteral("Changed"));
        // The timer cannot fire, because the event loop does not run between here and the end of
        // the session. What this shows is that closing does not save by itself.
        s->setAutosaveIntervalSeconds(1);
        Session back = reopen(s);
        QCOMPARE(back->name(), QStringLiteral("Lost"));
        QCOMPARE(back->assets().at(0).marks.stars, 0);
    }

    void saveAsContinuesInANewProject()
    {
        const QString file = path(QStringLiteral("Home.brevobook"));
        auto made = ProjectSession::create(file, QStringLiteral("Home"), AlbumSpec{});
        QVERIFY(made.ok());
        Session s = std::move(*made.value);
        // The file has to lie in the project's own assets folder, as photographs copied in do.
        // From there its path relative to the project's folder is "Home.assets/m.jpg".
        const QString managed = ProjectFile::assetsDirFor(file) + QStringLiteral("/m.jpg");
        QVERIFY(test::writeFile(managed, "managed bytes"));
        PhotoAsset a = photo(managed);
        a.storageMode = StorageMode::Managed;
        QCOMPARE(s->addAssets({a}), 1);
        QCOMPARE(s->assets().at(0).relativePath, QStringLiteral("Home.assets/m.jpg"));
        s->setStars(ids({s->assets().at(0).id}), 2);
        const QString oldId = s->projectId();
        const int steps = s->undoStack().count();

        QStringList order;
        int n = 0;
        // The signals are numbered 0 to 5 in the order of this list, and each connection keeps its
        // own number by copying it when it is made. The text compared below is thus the order in
        // which they came.
        for (auto signal : {&ProjectSession::assetsAboutToBeReset, &ProjectSession::assetsReset,
                            &ProjectSession::binsChanged, &ProjectSession::albumChanged,
                            &ProjectSession::infoChanged, &ProjectSession::saved})
            connect(s.get(), signal, this,
                    [&order, k = n++]() { order.append(QString::number(k)); });
        const QString target = path(QStringLiteral("copies/Away.brevobook"));
        QVERIFY(s->saveAs(target).ok);
        // The save before the copy adds "4" and "5"; the copy then reloads.
        QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("4,5,0,1,2,3,4,5"));
        QCOMPARE(QFileInfo(s->file().path()).absoluteFilePath(),
                 QFileInfo(target).absoluteFilePath());
        // The copy is a new project: it has an id of its own and takes its name from the file it
        // was saved to. The undo steps come along.
        QVERIFY(s->projectId() != oldId);
        QCOMPARE(s->name(), QStringLiteral("Away"));
        QCOMPARE(s->undoStack().count(), steps);
        QCOMPARE(s->state(), State::Saved);
        const QString copied = ProjectFile::assetsDirFor(target) + QStringLiteral("/m.jpg");
        QCOMPARE(test::readFile(copied), QByteArray("managed bytes"));
        QCOMPARE(s->assets().at(0).sourcePath, copied);
        QCOMPARE(s->assets().at(0).marks.stars, 2);
        QCOMPARE(s->resolvePath(s->assets().at(0)), copied);

        // Duplicating and backing up leave the session on its own file.
        QVERIFY(
            s->duplicateTo(path(QStringLiteral("dup/Dup.brevobook")), QStringLiteral("Twin")).ok);
        QVERIFY(s->backupTo(path(QStringLiteral("backup/Away.brevobook"))).ok);
        QCOMPARE(QFileInfo(s->file().path()).absoluteFilePath(),
                 QFileInfo(target).absoluteFilePath());
        auto twin = ProjectSession::open(path(QStringLiteral("dup/Dup.brevobook")));
        QVERIFY(twin.ok());
        QCOMPARE((*twin.value)->name(), QStringLiteral("Twin"));
        // A duplicate gets a new project id, while a backup keeps the id of the project it was
        // made from, as it stands for the same project at another time.
        QVERIFY((*twin.value)->projectId() != s->projectId());
        auto backup = ProjectSession::open(path(QStringLiteral("backup/Away.brevobook")));
        QVERIFY(backup.ok());
        QCOMPARE((*backup.value)->projectId(), s->projectId());
        QCOMPARE((*backup.value)->name(), QStringLiteral("Away"));
    }

    // Backups are named by the second in a folder every project shares: a
    // name already taken, even by a project open elsewhere, is never written over.
    void aBackupLeavesEveryFileAtItsNameAsItWas_data()
    {
        QTest::addColumn<QString>("there");
        QTest::addColumn<bool>("rescue");
        for (const bool rescue : {false, true}) {
            const char* how = rescue ? "rescue copy" : "back up";
            QTest::addRow("%s, a file of that name", how) << QStringLiteral("file") << rescue;
            QTest::addRow("%s, a project open elsewhere", how)
                << QStringLiteral("open project") << rescue;
            QTest::addRow("%s, a copy of this second", how) << QStringLiteral("backup") << rescue;
        }
    }
    void aBackupLeavesEveryFileAtItsNameAsItWas()
    {
        QFETCH(QString, there);
        QFETCH(bool, rescue);
        Session s = create(QStringLiteral("Trip"));
        addPhotos(*s, {QStringLiteral("a")});
        // Both ways of copying take the same arguments and report through the second one the path
        // they really used, which may differ from the one asked for.
        const auto copy = [&](const QString& target, QString* written) {
            return rescue ? s->rescueTo(target, written) : s->backupTo(target, written);
        };
        const QString target = path(QStringLiteral("backups-%1/Trip 20250102-120000.brevobook")
                                        .arg(QTest::currentDataTag()));
        Session other;
        if (there == QLatin1String("file")) {
            QVERIFY(test::writeFile(target, "not a backup"));
        } else if (there == QLatin1String("open project")) {
            auto made = ProjectSession::create(target, QStringLiteral("Trip"), AlbumSpec{});
            QVERIFY(made.ok());
            other = std::move(*made.value);
            QVERIFY(other->save().ok);
        } else {
            QVERIFY(copy(target, nullptr).ok);
            // The name is changed so that the second copy has other contents than the first; if it
            // were written over the first, the bytes compared below would differ.
            s->setName(QStringLiteral("Trip later"));
        }
        const QByteArray before = test::readFile(target);

        QString written;
        const Status backedUp = copy(target, &written);
        QVERIFY2(backedUp.ok, qPrintable(backedUp.message));
        QCOMPARE(test::readFile(target), before);
        // The target's name is taken in each row, so the copy gets "-2" before the extension, and
        // the path returned has to be that one.
        QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("Trip 20250102-120000-2.brevobook"));
        other.reset();
        auto backup = ProjectSession::open(written);
        QVERIFY2(backup.ok(), qPrintable(backup.status.message));
        // A rescue copy is a project of its own.
        QCOMPARE((*backup.value)->projectId() == s->projectId(), !rescue);
        QCOMPARE((*backup.value)->assets().size(), 1);
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 2);
    }

    // A save opens nothing but the file the session opened: one another
    // program or a sync tool put at its path is not written, nor is a save
    // into a file removed from under it reported as done.
    void aSaveWritesOnlyIntoTheFileItOpened_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("save, replaced by another project") << false << true;
        QTest::newRow("autosave, replaced by another project") << true << true;
        QTest::newRow("save, removed") << false << false;
        QTest::newRow("autosave, removed") << true << false;
    }
    void aSaveWritesOnlyIntoTheFileItOpened()
    {
        QFETCH(bool, background);
        QFETCH(bool, replaced);
        Session s = create(QStringLiteral("Mine"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a")});
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        QByteArray theirs;
        if (replaced) {
            Session other = create(QStringLiteral("Theirs"));
            QVERIFY(other->save().ok);
            const QString from = other->file().path();
            other.reset();
            theirs = test::readFile(from);
            // rename() puts the other project at the path in one step. The session still holds the
            // old file open, which now has no name, so a save through its open connection would go
            // where no one can find it. QFile's own rename is of no use here, as it refuses a name
            // that is taken.
            QVERIFY(::rename(QFile::encodeName(from).constData(),
                             QFile::encodeName(file).constData()) == 0);
        } else {
            QVERIFY(QFile::remove(file));
        }

        // The save needs a change to write, as an unmodified project is not saved at all and the
        // exchanged file would go unnoticed.
        s->setStars(ids({p[0]}), 4);
        if (background) {
            s->saveInBackground();
            QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), test::kWaitMs);
        } else {
            QVERIFY(!s->save().ok);
        }
        QCOMPARE(s->state(), State::Failed);
        // An autosave of a removed file finds no file to open, and says so.
        if (replaced || !background)
            QCOMPARE(s->stateMessage(),
                     QStringLiteral("Mine.brevobook is no longer the file Brevolinta opened: "
                                    "another program replaced or removed it. Nothing was written "
                                    "into it; use Save As to keep your changes."));
        QVERIFY2(s->stateMessage().contains(QStringLiteral("Mine.brevobook")),
                 qPrintable(s->stateMessage()));
        // When the file was removed the expected bytes stay empty, which is also what is read from
        // a path without a file. The line after it makes sure that the save did not create the
        // file again.
        QCOMPARE(test::readFile(file), theirs);
        QCOMPARE(QFileInfo::exists(file), replaced);

        // The work is still there to be kept elsewhere.
        const QString kept = path(QStringLiteral("kept-%1/Kept.brevobook").arg(m_projects));
        QVERIFY(s->saveAs(kept).ok);
        s.reset();
        auto back = ProjectSession::open(kept);
        QVERIFY(back.ok());
        QCOMPARE((*back.value)->assets().at(0).marks.stars, 4);
    }

    // A save writes only into the file as the program last left it: an older
    // copy put over it, even into the same file, would take the last changes
    // and lose those saved since the copy while the window still shows them.
    void aSaveRefusesAnOlderCopyPutOverTheFile_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("refused");
        for (const bool background : {false, true}) {
            const char* how = background ? "autosave" : "save";
            QTest::addRow("%s, older copy written into the file", how)
                << QStringLiteral("in place") << background << true;
            QTest::addRow("%s, older copy renamed over it", how)
                << QStringLiteral("renamed") << background << true;
            QTest::addRow("%s, touched without change", how)
                << QStringLiteral("touched") << background << false;
            QTest::addRow("%s, after its own saves", how)
                << QStringLiteral("nothing") << background << false;
        }
    }
    void aSaveRefusesAnOlderCopyPutOverTheFile()
    {
        QFETCH(QString, over);
        QFETCH(bool, background);
        QFETCH(bool, refused);
        Session s = create(QStringLiteral("Mine"));
        const QStringList p =
            addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        // These are the bytes of the first save. The saves below move the file on, so putting them
        // back takes away three later changes of stars.
        const QByteArray older = test::readFile(file);
        const auto saveInBackground = [&]() {
            s->saveInBackground();
            QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), test::kWaitMs);
        };

        // The program's own saves in a row, in the background and after an undo.
        s->setStars(ids({p[1]}), 2);
        QVERIFY(s->save().ok);
        s->setStars(ids({p[1]}), 3);
        saveInBackground();
        QCOMPARE(s->state(), State::Saved);
        s->undoStack().undo();
        QVERIFY(s->save().ok);
        s->setStars(ids({p[1]}), 4);
        QVERIFY(s->save().ok);
        // Left unsaved, so that the save under test has something to write. The session then shows
        // 0, 4 and 5 stars: the second photograph went to 2, to 3, back to 2 by the undo, and to
        // 4.
        s->setStars(ids({p[2]}), 5);

        if (over == QLatin1String("in place")) {
            // This writes into the file that the session has open, so it is still the same file to
            // the system, and only its contents can tell that it is an older state.
            QVERIFY(test::writeFile(file, older));
        } else if (over == QLatin1String("renamed")) {
            const QString aside = file + QStringLiteral(".older");
            QVERIFY(test::writeFile(aside, older));
            QVERIFY(::rename(QFile::encodeName(aside).constData(),
                             QFile::encodeName(file).constData()) == 0);
        } else if (over == QLatin1String("touched")) {
            QFile touched(file);
            QVERIFY(touched.open(QIODevice::ReadWrite));
            // The time moves by a minute but the bytes stay, and the save has to go through. The
            // time alone must not be taken as a sign of another program's change.
            QVERIFY(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                        QFileDevice::FileModificationTime));
        }
        const QByteArray before = test::readFile(file);

        Status saved;
        if (background) {
            saveInBackground();
            // A background save has no return value, so its outcome is read from the state and
            // message and turned into the same form as that of a direct save.
            saved =
                s->state() == State::Saved ? Status::success() : Status::failure(s->stateMessage());
        } else {
            saved = s->save();
        }
        const auto starsIn = [&](const ProjectSession& session) {
            QList<int> stars;
            for (const QString& id : p)
                stars.append(session.assets().at(session.index().value(id)).marks.stars);
            return stars;
        };
        const QList<int> all{0, 4, 5};
        QCOMPARE(starsIn(*s), all);
        if (!refused) {
            QVERIFY2(saved.ok, qPrintable(saved.message));
            QCOMPARE(s->state(), State::Saved);
            Session back = reopen(s);
            QVERIFY(back);
            QCOMPARE(starsIn(*back), all);
            return;
        }
        QVERIFY(!saved.ok);
        QCOMPARE(saved.message,
                 QStringLiteral("Mine.brevobook is no longer the file Brevolinta opened: another "
                                "program replaced or removed it. Nothing was written into it; use "
                                "Save As to keep your changes."));
        QCOMPARE(s->state(), State::Failed);
        QCOMPARE(s->stateMessage(), saved.message);
        QCOMPARE(test::readFile(file), before);
        // Together with the line above this shows that the older copy is still there byte for
        // byte. The 5 stars, never written, exist in memory alone until the Save As below.
        QCOMPARE(before, older);

        // Everything is still there to be kept elsewhere.
        const QString kept = path(QStringLiteral("kept-%1/Kept.brevobook").arg(m_projects));
        QVERIFY(s->saveAs(kept).ok);
        QCOMPARE(test::readFile(file), older);
        Session back = reopen(s);
        QVERIFY(back);
        QCOMPARE(starsIn(*back), all);
    }

    // Another copy of the project, written into the file in place, is told
    // apart also when its change counter equals the one the program left:
    // two copies saved as often share a counter.
    void aSaveRefusesACopyWithTheSameChangeCountPutOverTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("background");
        for (const bool background : {false, true}) {
            const char* how = background ? "autosave" : "save";
            QTest::addRow("%s, copy changed by one outside write", how)
                << QStringLiteral("one write") << background;
            QTest::addRow("%s, copy saved by another Brevolinta", how)
                << QStringLiteral("another save") << background;
            QTest::addRow("%s, copy given 400 tags in one write", how)
                << QStringLiteral("many tags") << background;
        }
    }
    void aSaveRefusesACopyWithTheSameChangeCountPutOverTheFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, background);
        Session s = create(QStringLiteral("Mine"));
        QStringList letters;
        // Twenty-five photographs, a to y, so that the row with 400 tags can give each of them
        // sixteen.
        for (char c = 'a'; c <= 'y'; ++c)
            letters.append(QString(QLatin1Char(c)));
        const QStringList p = addPhotos(*s, letters);
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        const auto counterOf = [](const QString& path) {
            // SQLite counts the changes of a database in its header, in the four bytes from offset
            // 24, highest byte first, and raises the number once for each transaction that writes.
            return qFromBigEndian<quint32>(test::readFile(path).constData() + 24);
        };
        s->setStars(ids({p[0]}), 1);
        QVERIFY(s->save().ok);
        // Another computer's copy, kept in a folder of its own.
        const QString aside = path(QStringLiteral("aside-%1/Mine.brevobook").arg(m_projects));
        QVERIFY(test::writeFile(aside, test::readFile(file)));
        // The copy was taken between two saves. This save raises the counter in the project file
        // by one, and the single change made to the copy below raises the copy's by one too, so
        // both arrive at the same number.
        s->setStars(ids({p[1]}), 2);
        QVERIFY(s->save().ok);

        if (change == QLatin1String("one write")) {
            forgeFile(aside, QStringLiteral("UPDATE projects SET name = ?"),
                      {QStringLiteral("Theirs")});
        } else if (change == QLatin1String("another save")) {
            auto other = ProjectSession::open(aside);
            QVERIFY2(other.ok(), qPrintable(other.status.message));
            (*other.value)->setStars(ids({p[4]}), 5);
            QVERIFY((*other.value)->save().ok);
        } else {
            Database db;
            QVERIFY(db.open(aside, Database::Journal::Delete).ok);
            // All 400 tags go into one transaction, so the counter rises by one and not by 400.
            // The failure of a single insert ends the transaction through the returned status.
            QVERIFY(db.transaction([&]() {
                          for (int i = 0; i < 400; ++i) {
                              const Status s = db.exec(
                                  QStringLiteral(
                                      "INSERT INTO photo_tags (asset_id, tag) VALUES (?, ?)"),
                                  {p[i % p.size()], QStringLiteral("tag %1").arg(i)});
                              if (!s.ok) return s;
                          }
                          return Status::success();
                      }).ok);
        }
        const QByteArray theirs = test::readFile(aside);
        // Makes sure of the situation the test is about. With different counters the refusal below
        // would come about without any look at the rest of the file.
        QCOMPARE(counterOf(aside), counterOf(file));
        QVERIFY(test::writeFile(file, theirs));
        s->setStars(ids({p[2]}), 3);

        Status saved;
        if (background) {
            s->saveInBackground();
            QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), test::kWaitMs);
            saved =
                s->state() == State::Saved ? Status::success() : Status::failure(s->stateMessage());
        } else {
            saved = s->save();
        }
        QVERIFY(!saved.ok);
        QCOMPARE(saved.message,
                 QStringLiteral("Mine.brevobook is no longer the file Brevolinta opened: another "
                                "program replaced or removed it. Nothing was written into it; use "
                                "Save As to keep your changes."));
        QCOMPARE(s->state(), State::Failed);
        QCOMPARE(test::readFile(file), theirs);
        // A second try finds the same.
        QVERIFY(!s->save().ok);
        QCOMPARE(test::readFile(file), theirs);

        // Everything the window shows is kept elsewhere.
        const auto starsIn = [&](const ProjectSession& session) {
            QList<int> stars;
            for (const QString& id : p.mid(0, 5))
                stars.append(session.assets().at(session.index().value(id)).marks.stars);
            return stars;
        };
        // The first three photographs have the stars given in this session. The fifth has 5 in the
        // copy saved by the other session and must still show 0 here, as nothing may be read in
        // from the exchanged file.
        const QList<int> all{1, 2, 3, 0, 0};
        QCOMPARE(starsIn(*s), all);
        const QString kept = path(QStringLiteral("kept-%1/Kept.brevobook").arg(m_projects));
        QVERIFY(s->saveAs(kept).ok);
        QCOMPARE(test::readFile(file), theirs);
        Session back = reopen(s);
        QVERIFY(back);
        QCOMPARE(back->assets().size(), p.size());
        QCOMPARE(starsIn(*back), all);
    }

    // Save As goes on in the document that was open, with its history, and
    // the history then changes the copy.
    void saveAsKeepsTheActiveDocumentAndTheHistory()
    {
        Session s = create(QStringLiteral("Home"));
        QVERIFY(s->ensureAlbum().ok);
        const QString carousel = QStringLiteral("c1");
        QCOMPARE(s->addDocument(document(carousel, QStringLiteral("carousel")),
                                QStringLiteral("New Carousel")),
                 carousel);
        QVERIFY(s->activateDocument(carousel));
        Album longer = s->album();
        longer.slides = 5;
        QVERIFY(s->setAlbum(longer, QStringLiteral("Slides")).ok);
        const int steps = s->undoStack().count();
        // The two steps are the new carousel and its slides. Making the first album and switching
        // to another document leave no step.
        QCOMPARE(steps, 2);

        QVERIFY(s->saveAs(path(QStringLiteral("away/Away.brevobook"))).ok);
        QCOMPARE(s->album().id, carousel);
        QCOMPARE(s->undoStack().count(), steps);
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Slides"));
        s->undoStack().undo();
        // The carousel was made with 3 slides and changed to 5 before the Save As, so the old step
        // has to work on the copy and give 3 again.
        QCOMPARE(s->album().slides, 3);
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QVERIFY(back);
        const QList<Album> documents = back->allDocuments();
        const auto stored = std::find_if(documents.cbegin(), documents.cend(),
                                         [&](const Album& d) { return d.id == carousel; });
        QVERIFY(stored != documents.cend());
        QCOMPARE(stored->slides, 3);
    }

    // Project B with two copied-in photographs; the second removed, then
    // Save As elsewhere, Undo, a new import, save, and the old project gone:
    // the photograph brought back is the copy's own, its file in the copy's
    // folder, under a number no other photograph has.
    void aStepAfterSaveAsBringsBackOnlyTheCopysOwn()
    {
        const QString file = path(QStringLiteral("old/B.brevobook"));
        auto made = ProjectSession::create(file, QStringLiteral("B"), AlbumSpec{});
        QVERIFY(made.ok());
        Session s = std::move(*made.value);
        QList<PhotoAsset> copied;
        for (const char* name : {"one.jpg", "two.jpg"}) {
            const QString managed =
                ProjectFile::assetsDirFor(file) + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(test::writeFile(managed, name));
            PhotoAsset a = photo(managed);
            a.storageMode = StorageMode::Managed;
            copied << a;
        }
        QCOMPARE(s->addAssets(copied), 2);
        QVERIFY(s->save().ok);
        // Removed before the Save As, so the copy is written without this photograph and its file
        // stays in the old project's folder only.
        s->removeAssets(ids({s->assets().at(1).id}));
        const QString target = path(QStringLiteral("new/C.brevobook"));
        QVERIFY(s->saveAs(target).ok);
        // The undo step was made in the old project. It has to bring the file into the copy's
        // folder now, while the old folder still exists.
        s->undoStack().undo();
        QCOMPARE(s->assets().size(), 2);
        const QString fresh = path(QStringLiteral("outside/three.jpg"));
        QVERIFY(test::writeFile(fresh, "three"));
        QCOMPARE(s->addAssets({photo(fresh)}), 1);
        // An import makes no step, so the removal can still be redone. The undo after it returns
        // the photograph to a list that has grown by one since, where its number must not be the
        // newcomer's.
        s->undoStack().redo();
        s->undoStack().undo();
        QVERIFY(s->save().ok);
        s.reset();
        // With the old project gone, a path that still led there would resolve to nothing, and the
        // loop below would find it.
        QVERIFY(QDir(path(QStringLiteral("old"))).removeRecursively());

        auto opened = ProjectSession::open(target);
        QVERIFY(opened.ok());
        const ProjectSession& copy = **opened.value;
        QCOMPARE(copy.assets().size(), 3);
        QSet<int> numbers;
        for (const PhotoAsset& a : copy.assets()) {
            const QString at = copy.resolvePath(a);
            QVERIFY2(!at.isEmpty(), qPrintable(a.fileName));
            if (a.storageMode == StorageMode::Managed) {
                QVERIFY2(at.startsWith(ProjectFile::assetsDirFor(target) + QLatin1Char('/')),
                         qPrintable(at));
                QCOMPARE(test::readFile(at), a.fileName.toLatin1());
            }
            // Three photographs must give three numbers; as a set drops equal ones, the sizes are
            // compared.
            numbers.insert(a.sortIndex);
        }
        QCOMPARE(numbers.size(), copy.assets().size());
    }

    // Six photographs, five of them removed, then a copy in another folder:
    // the copy takes the file of the one the project holds, never those the
    // history holds. An undo after Save As copies theirs into the copy's
    // folder then, or says it cannot; copies that no record or step holds
    // any more are gone by the next open.
    void aCopyTakesOnlyThePhotographsTheProjectHolds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("copiedIn");
        QTest::addColumn<bool>("oldGone");
        for (const char* how : {"save as", "duplicate", "back up"})
            for (const bool copiedIn : {true, false})
                QTest::addRow("%s, %s", how, copiedIn ? "copied in" : "referenced")
                    << QString::fromLatin1(how) << copiedIn << false;
        QTest::newRow("save as, copied in, the old project gone before the undo")
            << QStringLiteral("save as") << true << true;
    }
    void aCopyTakesOnlyThePhotographsTheProjectHolds()
    {
        QFETCH(QString, how);
        QFETCH(bool, copiedIn);
        QFETCH(bool, oldGone);
        const QString root = path(QStringLiteral("six-%1").arg(++m_projects));
        const QString file = root + QStringLiteral("/old/Six.brevobook");
        auto made = ProjectSession::create(file, QStringLiteral("Six"), AlbumSpec{});
        QVERIFY(made.ok());
        Session s = std::move(*made.value);
        // Photographs copied in lie in the project's assets folder, the referenced ones in a
        // folder that belongs to neither the old project nor the copy and that outlives both.
        const QString folder =
            copiedIn ? ProjectFile::assetsDirFor(file) : root + QStringLiteral("/card");
        const auto picture = [](const QString& name) { return ("picture " + name).toUtf8(); };
        QList<PhotoAsset> six;
        for (int i = 1; i <= 6; ++i) {
            const QString at = folder + QStringLiteral("/IMG_%1.JPG").arg(i);
            // Each file contains its own name, so that a picture stored under the wrong name could
            // be told from the right one.
            QVERIFY(test::writeFile(at, picture(QFileInfo(at).fileName())));
            six << photoOf(at, copiedIn ? StorageMode::Managed : StorageMode::Referenced);
        }
        QCOMPARE(s->addAssets(six), 6);
        QVERIFY(s->save().ok);
        QSet<QString> removed;
        // Starts at 1, so IMG_1.JPG is the one photograph left. The other five are held only by
        // the undo step.
        for (int i = 1; i < 6; ++i)
            removed.insert(s->assets().at(i).id);
        s->removeAssets(removed);

        const QString target = root + QStringLiteral("/new/Copy.brevobook");
        const Status done = how == "save as"     ? s->saveAs(target)
                            : how == "duplicate" ? s->duplicateTo(target, QStringLiteral("Copy"))
                                                 : s->backupTo(target);
        QVERIFY2(done.ok, qPrintable(done.message));
        const QString copyAssets = ProjectFile::assetsDirFor(target);
        const auto held = [&] {
            QStringList names =
                QDir(copyAssets).entryList(QDir::Files | QDir::Hidden | QDir::System);
            names.sort();
            return names;
        };
        // Only Save As and Duplicate bring files along, and only those copied in. A backup names
        // the files where they are, and referenced photographs stay where they are in all three
        // cases.
        const QStringList one =
            copiedIn && how != "back up" ? QStringList{QStringLiteral("IMG_1.JPG")} : QStringList();
        QCOMPARE(held(), one);
        if (how != "save as") return;

        if (oldGone) QVERIFY(QDir(root + QStringLiteral("/old")).removeRecursively());
        s->undoStack().undo();
        QCOMPARE(s->assets().size(), 6);
        // When the old project's folder is gone, the undo cannot copy the five files. The
        // photographs still come back, as missing ones, and the session reports which files it
        // could not bring in.
        QCOMPARE(s->takeFilesNotBroughtIn().size(), oldGone ? 5 : 0);
        for (const PhotoAsset& a : s->assets()) {
            const QString at = s->resolvePath(a);
            if (oldGone && a.fileName != QLatin1String("IMG_1.JPG")) {
                QVERIFY2(at.isEmpty(), qPrintable(at));
                continue;
            }
            QCOMPARE(test::readFile(at), picture(a.fileName));
            if (copiedIn) QCOMPARE(QFileInfo(at).absolutePath(), copyAssets);
        }
        // Taken away again unsaved, the copies the undo made are no one's.
        s->undoStack().redo();
        QVERIFY(s->save().ok);
        s = reopen(s);
        QVERIFY(s);
        QCOMPARE(held(), one);
    }

    // A Save As or Duplicate killed while it copies the photographs in leaves
    // those it copied beside no project; the next open of any project takes
    // them away, with their folder.
    void photographsACopyKilledLeftGoAtTheNextOpen_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"save as", "duplicate"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void photographsACopyKilledLeftGoAtTheNextOpen()
    {
        QFETCH(QString, how);
        const QString root = path(QStringLiteral("killed-%1").arg(++m_projects));
        const QString file = root + QStringLiteral("/old/Big.brevobook");
        // The limit is 1 MiB. The first photograph has an eighth of that and is copied whole; the
        // second has four times as much, so its copy is cut off on the way.
        constexpr qsizetype kLimit = 1 << 20;
        {
            auto made = ProjectSession::create(file, QStringLiteral("Big"), AlbumSpec{});
            QVERIFY(made.ok());
            QList<PhotoAsset> two;
            for (const qsizetype size : {kLimit / 8, kLimit * 4}) {
                const QString at = ProjectFile::assetsDirFor(file) +
                                   QStringLiteral("/IMG_%1.JPG").arg(two.size() + 1);
                QVERIFY(test::writeFile(at, QByteArray(size, 'p')));
                two << photoOf(at, StorageMode::Managed);
            }
            QCOMPARE((*made.value)->addAssets(two), 2);
            QVERIFY((*made.value)->save().ok);
        }
        const QString target = root + QStringLiteral("/new/Copy.brevobook");
        const pid_t child = ::fork();
        if (child == 0) {
            // The system ends the copy where a file it writes would pass the
            // limit: in the second photograph, the first one copied.
            const rlimit size{rlim_t(kLimit), rlim_t(kLimit)};
            // No core file is wanted from a process that is meant to be killed. The limit on file
            // size does the killing: the write that would pass it brings the signal SIGXFSZ, whose
            // default action ends the process without any cleaning up, which is what a kill looks
            // like.
            const rlimit core{0, 0};
            ::setrlimit(RLIMIT_CORE, &core);
            ::setrlimit(RLIMIT_FSIZE, &size);
            // The child opens the project itself. The block above closed the parent's session, or
            // its lock would refuse this one.
            auto opened = ProjectSession::open(file);
            if (opened.ok()) {
                if (how == QLatin1String("save as"))
                    (*opened.value)->saveAs(target);
                else
                    (*opened.value)->duplicateTo(target, QStringLiteral("Copy"));
            }
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The child must have ended by that signal and by no other way. Had the copy gone through,
        // the child would have left normally with 0 and there would be no leftovers to look for.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, "the copy was not cut off");
        // The starting point is made sure of: the first photograph was copied and the project file
        // not yet written.
        QVERIFY(
            QFileInfo::exists(ProjectFile::assetsDirFor(target) + QStringLiteral("/IMG_1.JPG")));
        QVERIFY(!QFileInfo::exists(target));

        // The project opened is the old one, in another folder than the leftovers, which must go
        // all the same.
        auto opened = ProjectSession::open(file);
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        const QDir away(root + QStringLiteral("/new"));
        const QStringList left =
            away.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
        QCOMPARE((*opened.value)->assets().size(), 2);
    }

    // A copy in another folder names its photographs' files from where it
    // is: once the whole tree has moved (a drive mounted elsewhere), it shows
    // none of the other pictures of their names below its own folder, and
    // one written before copies did so tells those from its photographs by
    // their size and time. Such photographs are missing, to be relinked.
    void aCopyNamesItsPhotographsFromItsOwnFolder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("copiedIn");
        QTest::addColumn<bool>("older");
        for (const char* how : {"save as", "duplicate", "back up"}) {
            for (const bool copiedIn : {true, false})
                QTest::addRow("%s, %s", how, copiedIn ? "copied in" : "referenced")
                    << QString::fromLatin1(how) << copiedIn << false;
            QTest::addRow("%s, referenced, as older copies were written", how)
                << QString::fromLatin1(how) << false << true;
        }
    }
    void aCopyNamesItsPhotographsFromItsOwnFolder()
    {
        QFETCH(QString, how);
        QFETCH(bool, copiedIn);
        QFETCH(bool, older);
        // The second folder does not exist yet; the whole tree is renamed to it later, which makes
        // each stored absolute path wrong at one stroke.
        const QString root = path(QStringLiteral("tree-%1").arg(++m_projects));
        const QString moved = path(QStringLiteral("mounted-%1").arg(m_projects));
        const QString file = root + QStringLiteral("/A/Trip.brevobook");
        auto made = ProjectSession::create(file, QStringLiteral("Trip"), AlbumSpec{});
        QVERIFY(made.ok());
        Session s = std::move(*made.value);
        const QString original = copiedIn
                                     ? ProjectFile::assetsDirFor(file) + QStringLiteral("/a.jpg")
                                     : root + QStringLiteral("/A/photos/a.jpg");
        const QByteArray picture("the picture of the trip");
        QVERIFY(test::writeFile(original, picture));
        QCOMPARE(s->addAssets({photoOf(original,
                                       copiedIn ? StorageMode::Managed : StorageMode::Referenced)}),
                 1);
        QVERIFY(s->save().ok);
        // Where a path kept relative to the project's folder would look from the copy's.
        for (const char* relative : {"photos/a.jpg", "Trip.assets/a.jpg"})
            QVERIFY(writeOtherPicture(root + QStringLiteral("/B/") + QLatin1String(relative)));
        const QString target = root + QStringLiteral("/B/Copy.brevobook");
        const Status done = how == "save as"     ? s->saveAs(target)
                            : how == "duplicate" ? s->duplicateTo(target, QStringLiteral("Copy"))
                                                 : s->backupTo(target);
        QVERIFY2(done.ok, qPrintable(done.message));
        s.reset();
        // The path is put back by hand to one that counts from the original project's folder. Seen
        // from the copy's folder it leads to the other picture placed there.
        if (older)
            forgeFile(target, QStringLiteral("UPDATE photo_assets SET relative_path = ?"),
                      {QStringLiteral("photos/a.jpg")});
        {
            // The block closes the copy again before the tree is moved. Until then its photograph
            // is found by its absolute path.
            auto opened = ProjectSession::open(target);
            QVERIFY2(opened.ok(), qPrintable(opened.status.message));
            const ProjectSession& copy = **opened.value;
            QCOMPARE(test::readFile(copy.resolvePath(copy.assets().first())), picture);
        }

        QVERIFY(QDir().rename(root, moved));
        auto opened = ProjectSession::open(moved + QStringLiteral("/B/Copy.brevobook"));
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        const ProjectSession& copy = **opened.value;
        const QString at = copy.resolvePath(copy.assets().first());
        // Only a copy with the picture in its own assets folder still finds it after the move. The
        // others have one of the same name below their folder, of another size and time, and must
        // report the photograph as missing instead of showing it.
        if (copiedIn && how != QLatin1String("back up")) {
            QCOMPARE(test::readFile(at), picture);
        } else {
            QVERIFY2(at.isEmpty(), qPrintable(at));
            QCOMPARE(copy.missingAssets().size(), 1);
        }
    }

    // Album settings a project file holds outside the album size dialog's
    // limits open as the defaults, with a notice, and never stop a save.
    void unreadableAlbumSettingsOpenAsTheDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("replaced");
        const QString width = QStringLiteral("album.width_mm");
        const QString height = QStringLiteral("album.height_mm");
        const QString dpi = QStringLiteral("album.dpi");
        // The first size is the one the project is created with, the second the default that
        // replaces it. One bad side replaces both: a width of "abc" gives 254 by 254, though the
        // height of 300 was good, while the resolution of 240 stays. A bad resolution becomes 300
        // and leaves the size alone.
        const QSizeF made(200, 300);
        const QSizeF fallback(254, 254);
        QTest::newRow("width abc") << width << "abc" << fallback << 240 << true;
        QTest::newRow("width 0") << width << "0" << fallback << 240 << true;
        QTest::newRow("width -10") << width << "-10" << fallback << 240 << true;
        QTest::newRow("width inf") << width << "inf" << fallback << 240 << true;
        QTest::newRow("width nan") << width << "nan" << fallback << 240 << true;
        QTest::newRow("height 1e400") << height << "1e400" << fallback << 240 << true;
        QTest::newRow("dpi 5") << dpi << "5" << made << 300 << true;
        QTest::newRow("dpi 99999") << dpi << "99999" << made << 300 << true;
        QTest::newRow("dpi abc") << dpi << "abc" << made << 300 << true;
        QTest::newRow("dpi 2400 is kept") << dpi << "2400" << made << 2400 << false;
        // The album size dialog's limits, 20 to 3000 mm a side.
        QTest::newRow("width 0.5") << width << "0.5" << fallback << 240 << true;
        QTest::newRow("width 19.99") << width << "19.99" << fallback << 240 << true;
        QTest::newRow("height 3000.01") << height << "3000.01" << fallback << 240 << true;
        QTest::newRow("width 20 is kept") << width << "20" << QSizeF(20, 300) << 240 << false;
        QTest::newRow("height 3000 is kept")
            << height << "3000" << QSizeF(200, 3000) << 240 << false;
    }

    void unreadableAlbumSettingsOpenAsTheDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QSizeF, size);
        QFETCH(int, dpi);
        QFETCH(bool, replaced);
        const QString file = path(QStringLiteral("settings-%1.brevobook").arg(++m_projects));
        AlbumSpec spec;
        spec.widthMm = 200;
        spec.heightMm = 300;
        spec.dpi = 240;
        // The session is a temporary that ends with this statement, so the file is closed when the
        // next one changes it.
        QVERIFY(ProjectSession::create(file, QStringLiteral("Odd"), spec).ok());
        forgeFile(file, QStringLiteral("UPDATE project_settings SET value = ? WHERE key = ?"),
                  {value, key});

        auto opened = ProjectSession::open(file);
        QVERIFY(opened.ok());
        Session s = std::move(*opened.value);
        QCOMPARE(QSizeF(s->spec().widthMm, s->spec().heightMm), size);
        QCOMPARE(s->spec().dpi, dpi);
        QCOMPARE(s->loadNotice().isEmpty(), !replaced);
        if (replaced)
            QVERIFY2(s->loadNotice().contains(key == QLatin1String("album.dpi")
                                                  ? QStringLiteral("resolution (now 300 dpi)")
                                                  : QStringLiteral("page size (now 254 × 254 mm)")),
                     qPrintable(s->loadNotice()));

        const Status made = s->ensureAlbum();
        QVERIFY2(made.ok, qPrintable(made.message));
        // The first album takes its size and resolution from the settings, so it has to get the
        // replaced values, with which it can also be saved.
        QCOMPARE(QSizeF(s->album().pageWidthMm, s->album().pageHeightMm), size);
        QCOMPARE(s->album().dpi, dpi);
        const Status saved = s->save();
        QVERIFY2(saved.ok, qPrintable(saved.message));
        Session back = reopen(s);
        QVERIFY(back);
        // The save wrote the replacements, so there is nothing left to report at the next open.
        QVERIFY(back->loadNotice().isEmpty());
        QCOMPARE(QSizeF(back->spec().widthMm, back->spec().heightMm), size);
        QCOMPARE(back->album().dpi, dpi);
    }

    void albumPagesOutsideTheLimitsOpenAtTheSettingsSize_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a thousandth of a millimetre") << "page_width_mm" << 0.001 << true;
        QTest::newRow("a kilometre") << "page_height_mm" << 1e6 << true;
        QTest::newRow("just under the smallest") << "page_width_mm" << 19.99 << true;
        QTest::newRow("the smallest is kept") << "page_width_mm" << 20.0 << false;
        QTest::newRow("the largest is kept") << "page_height_mm" << 3000.0 << false;
    }

    void albumPagesOutsideTheLimitsOpenAtTheSettingsSize()
    {
        QFETCH(QString, column);
        QFETCH(double, value);
        QFETCH(bool, replaced);
        const QString file = path(QStringLiteral("page-%1.brevobook").arg(++m_projects));
        // The settings are good here and differ from the default, so the test can tell that a bad
        // page size falls back to the project's own 200 by 300 and not to 254 by 254.
        AlbumSpec spec;
        spec.widthMm = 200;
        spec.heightMm = 300;
        {
            auto made = ProjectSession::create(file, QStringLiteral("Odd"), spec);
            QVERIFY(made.ok());
            Session s = std::move(*made.value);
            QVERIFY(s->ensureAlbum().ok);
            QVERIFY(s->save().ok);
        }
        // A column's name cannot be passed as a bound value, so it is put into the statement's
        // text; it comes from the rows above.
        forgeFile(file, QStringLiteral("UPDATE albums SET %1 = ?").arg(column), {value});

        auto opened = ProjectSession::open(file);
        QVERIFY(opened.ok());
        Session s = std::move(*opened.value);
        // The stored value replaces one side only. With a width of 20 the page is 20 by 300; with
        // a height of 3000 it is 200 by 3000.
        const QSizeF kept =
            column == QLatin1String("page_width_mm") ? QSizeF(value, 300) : QSizeF(200, value);
        QCOMPARE(QSizeF(s->album().pageWidthMm, s->album().pageHeightMm),
                 replaced ? QSizeF(200, 300) : kept);
        QCOMPARE(s->loadNotice().isEmpty(), !replaced);
        if (replaced)
            QVERIFY2(s->loadNotice().contains(QStringLiteral("page size (now 200 × 300 mm)")),
                     qPrintable(s->loadNotice()));
        // The replacement is what the next save writes.
        const Status saved = s->save();
        QVERIFY2(saved.ok, qPrintable(saved.message));
        Session back = reopen(s);
        QVERIFY(back);
        QVERIFY(back->loadNotice().isEmpty());
        QCOMPARE(QSizeF(back->album().pageWidthMm, back->album().pageHeightMm),
                 replaced ? QSizeF(200, 300) : kept);
    }

    // The way out when the project's own file can no longer be written.
    void copiesComeFromMemoryWhenTheFileCannotBeSaved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("photoCopied");
        // Each way names its copy differently: Save As by the file, Duplicate by the name given,
        // Back Up by the project's own name. That name is one never saved, which proves that the
        // backup was written from memory.
        QTest::newRow("save as") << "Free" << true;
        QTest::newRow("duplicate") << "Twin" << true;
        QTest::newRow("back up") << "Stuck changed" << false;
    }
    void copiesComeFromMemoryWhenTheFileCannotBeSaved()
    {
        const QLatin1String how(QTest::currentDataTag());
        QFETCH(QString, name);
        QFETCH(bool, photoCopied);
        Session s = create(QStringLiteral("Stuck"));
        const QString original = s->file().path();
        const QString managed = ProjectFile::assetsDirFor(original) + QStringLiteral("/m.jpg");
        QVERIFY(test::writeFile(managed, "managed bytes"));
        PhotoAsset a = photo(managed);
        a.storageMode = StorageMode::Managed;
        QCOMPARE(s->addAssets({a}), 1);
        const QString binId = s->createBin(QStringLiteral("Picks"));
        s->addToBin(binId, ids({s->assets().at(0).id}));
        s->setName(QStringLiteral("Stuck changed"));
        SaveBlocker blocker(original);
        // The failed save leaves the photograph, the bin and the new name in memory only. A copy
        // made from the file would lack all three.
        QVERIFY(!s->save().ok);

        const QString target = path(QStringLiteral("free-%1/Free.brevobook").arg(how));
        const Status written = how == "save as"     ? s->saveAs(target)
                               : how == "duplicate" ? s->duplicateTo(target, name)
                                                    : s->backupTo(target);
        QVERIFY2(written.ok, qPrintable(written.message));
        const bool switched = how == "save as";
        // Only Save As moves the session to the new file and makes it Saved. After the other two
        // it stays on the blocked file, and the failure is still shown.
        QCOMPARE(s->file().path(), switched ? target : original);
        QCOMPARE(s->state(), switched ? State::Saved : State::Failed);

        // Read through the project file and not through a second session: after Save As the first
        // one still holds the target and a second would be refused.
        auto copy = ProjectFile::open(target);
        QVERIFY2(copy.ok(), qPrintable(copy.status.message));
        QCOMPARE((*copy.value)->readInfo().value->name, name);
        const QList<PhotoAsset> photos = *(*copy.value)->readAssets().value;
        QCOMPARE(photos.size(), 1);
        const QString copied = ProjectFile::assetsDirFor(target) + QStringLiteral("/m.jpg");
        // Save As and Duplicate take the picture into the copy's assets folder; a backup goes on
        // naming the original's.
        QCOMPARE(photos.first().sourcePath, photoCopied ? copied : managed);
        QCOMPARE(test::readFile(photos.first().sourcePath), QByteArray("managed bytes"));
        const QList<Bin> bins = *(*copy.value)->readBins().value;
        QCOMPARE(bins.size(), 1);
        QCOMPARE(bins.first().assetIds, ids({photos.first().id}));
    }

    // A project file is data: statements stored in it (triggers, views, tables
    // of another shape) would run inside every save and the upgrade, so such
    // a file is refused, by every way in, before a byte of it is written.
    void aFileHoldingWhatTheProgramDoesNotMakeIsRefusedUntouched_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("named");
        struct Kind {
            const char* tag;
            QStringList statements;
            QString named;
        };
        // An empty text in the last field marks a file that has to open; the other rows give the
        // part that the refusal must name. The two triggers that delete or raise an error would do
        // harm at the first save, the endless ones as soon as they are run or read.
        const QList<Kind> kinds = {
            {"own schema only", {}, QString()},
            {"trigger emptying the project",
             {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON projects BEGIN DELETE FROM "
                             "photo_assets; END")},
             QStringLiteral("trigger “wipe”")},
            {"trigger without end",
             {QStringLiteral("CREATE TRIGGER slow AFTER UPDATE ON projects BEGIN SELECT count(*) "
                             "FROM photo_assets a, photo_assets b, photo_assets c, photo_tags d; "
                             "END")},
             QStringLiteral("trigger “slow”")},
            {"trigger that raises",
             {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN SELECT "
                             "RAISE(ABORT, 'no'); END")},
             QStringLiteral("trigger “refuse”")},
            {"view without end for the tags",
             {QStringLiteral("ALTER TABLE photo_tags RENAME TO kept_tags"),
              QStringLiteral("CREATE VIEW photo_tags AS WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                             "ALL SELECT i + 1 FROM n) SELECT 'x' AS asset_id, 'y' AS tag FROM n")},
             QStringLiteral("view “photo_tags”")},
            {"view for the bins",
             {QStringLiteral("ALTER TABLE bins RENAME TO kept_bins"),
              QStringLiteral("CREATE VIEW bins AS SELECT * FROM kept_bins")},
             QStringLiteral("view “bins”")},
            {"table of another shape",
             {QStringLiteral("DROP TABLE photo_ratings"),
              QStringLiteral("CREATE TABLE photo_ratings (asset_id TEXT PRIMARY KEY, stars, "
                             "color_label, flag, rotation CHECK (rotation = 1)) WITHOUT ROWID")},
             QStringLiteral("table “photo_ratings”")},
            {"index of its own",
             {QStringLiteral("CREATE INDEX odd ON photo_assets (file_size)")},
             QStringLiteral("index “odd”")},
        };
        // Open, the recent list and the command line all open a session.
        for (const char* door : {"session", "older format", "project file"}) {
            for (const Kind& kind : kinds)
                QTest::addRow("%s: %s", door, kind.tag)
                    << QString::fromLatin1(door) << kind.statements << kind.named;
            for (const Remade& table : remadeTables())
                QTest::addRow("%s: %s", door, table.tag)
                    << QString::fromLatin1(door) << table.statements
                    << (table.refused ? QStringLiteral("table “") : QString());
        }
    }
    void aFileHoldingWhatTheProgramDoesNotMakeIsRefusedUntouched()
    {
        QFETCH(QString, door);
        QFETCH(QStringList, statements);
        QFETCH(QString, named);
        QStringList photoIds;
        QString binId;
        Session s = framedProject(photoIds, binId);
        QVERIFY(s);
        s->setStars(ids({photoIds[0]}), 4);
        s->setEdits({{photoIds[1], QByteArray("{\"v\":1}")}}, QStringLiteral("Develop"));
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        const QString folder = s->file().folder();
        s.reset();
        QStringList setUp = statements;
        // Takes the file back to format 5 before the row's own statements are added, so that
        // opening it would start an upgrade. The refusal has to come before that, or the upgrade
        // itself would run over the added objects.
        if (door == QLatin1String("older format"))
            setUp = QStringList{QStringLiteral("DROP TABLE export_history"),
                                QStringLiteral("DELETE FROM schema_migrations WHERE version = 6"),
                                QStringLiteral("UPDATE projects SET format_version = 5")} +
                    statements;
        {
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
            for (const QString& statement : std::as_const(setUp)) {
                const Status done = db.exec(statement);
                QVERIFY2(done.ok, qPrintable(done.message));
            }
        }
        // The bytes and the list of files are both compared afterwards: the list would show a
        // journal, a log or a lock left behind by the refused open.
        const QByteArray before = test::readFile(file);
        const QStringList listed = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        const Status opened = door == QLatin1String("project file")
                                  ? ProjectFile::open(file).status
                                  : ProjectSession::open(file).status;
        if (named.isEmpty()) {
            QVERIFY2(opened.ok, qPrintable(opened.message));
            return;
        }
        QVERIFY(!opened.ok);
        QVERIFY2(opened.message.startsWith(
                     QStringLiteral("Trip.brevobook was not opened: it holds parts that "
                                    "Brevolinta does not make (")),
                 qPrintable(opened.message));
        QVERIFY2(opened.message.contains(named), qPrintable(opened.message));
        QCOMPARE(test::readFile(file), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), listed);
    }

    // A connection of the program runs no trigger, reads no view, whoever
    // added them while the project was open, and copies carry none along.
    void aTriggerAddedWhileTheProjectIsOpenNeverRuns_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"save", "back up", "duplicate", "save as"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void aTriggerAddedWhileTheProjectIsOpenNeverRuns()
    {
        QFETCH(QString, how);
        QStringList photoIds;
        QString binId;
        Session s = framedProject(photoIds, binId);
        QVERIFY(s);
        const QString file = s->file().path();
        {
            // A second connection, as another program would have, changes the file while the
            // session is open. The session's own statements have to work beside the triggers or
            // leave the file alone.
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON projects BEGIN "
                                           "DELETE FROM photo_assets; END"))
                        .ok);
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON photo_ratings "
                                           "BEGIN SELECT RAISE(ABORT, 'no'); END"))
                        .ok);
        }
        s->setStars(ids({photoIds[0]}), 5);
        const QString target = path(QStringLiteral("added-%1/Copy.brevobook").arg(m_projects));
        const Status done = how == "save"       ? s->save()
                            : how == "back up"  ? s->backupTo(target)
                            : how == "duplicate" ? s->duplicateTo(target, QStringLiteral("Copy"))
                                                 : s->saveAs(target);
        // Another program wrote the file since the last save, so the save
        // writes nothing into it; the copies are made from memory.
        QCOMPARE(done.ok, how != "save");
        if (how == "save")
            QVERIFY2(
                done.message.contains(QStringLiteral("is no longer the file Brevolinta opened")),
                qPrintable(done.message));
        const QString written = how == "save" ? file : target;
        s.reset();
        Database look;
        QVERIFY(look.openToRead(written).ok);
        // Had the first trigger run, no photograph would be left. The stars tell a written file
        // from an untouched one: 5 in the copies, none in the project file, whose save was
        // refused.
        QCOMPARE(look.scalar(QStringLiteral("SELECT count(*) FROM photo_assets")).value->toInt(), 3);
        QCOMPARE(look.scalar(QStringLiteral("SELECT max(stars) FROM photo_ratings")).value->toInt(),
                 how == "save" ? 0 : 5);
        if (how == "save") return;
        QCOMPARE(look.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'trigger'"))
                     .value->toInt(),
                 0);
        const auto copy = ProjectSession::open(target);
        QVERIFY2(copy.ok(), qPrintable(copy.status.message));
        QCOMPARE((*copy.value)->assets().size(), 3);
    }

    // Leaves beside the closed project file (or in it, for the carrier "main
    // file") what the statements make: as the log a writer still holds, or as
    // a hot journal whose rolling back brings it about; own statements are the
    // program's own write cut off, the journal restoring the file before it.
    bool plant(const QString& carrier, const QString& file, const QStringList& statements, bool own)
    {
        const QString forged = path(QStringLiteral("forged-%1/Trip.brevobook").arg(++m_projects));
        // The statements are run on a copy in a folder of its own, so the project file itself
        // changes only where the carrier calls for it.
        if (!QDir().mkpath(QFileInfo(forged).absolutePath()) || !QFile::copy(file, forged))
            return false;
        const auto run = [&](Database& db) {
            for (const QString& statement : statements) {
                const Status done = db.exec(statement);
                if (!done.ok) qWarning() << done.message;
                if (!done.ok) return false;
            }
            return true;
        };
        if (carrier == QLatin1String("log")) {
            // Taken while the writer still holds its log, as a folder synced
            // or sent along carries both files.
            Database writer;
            // Each link of this chain needs the one before. With automatic checkpoints off, the
            // changes stay in the log. Both files are then copied while the writer is open, since
            // closing the last connection would move the log into the database and delete it.
            return writer.open(forged, Database::Journal::Wal).ok &&
                   writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")).ok && run(writer) &&
                   QFile::remove(file) && QFile::copy(forged, file) &&
                   QFile::copy(forged + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
        }
        if (carrier == QLatin1String("hot journal")) {
            {
                Database writer;
                if (!writer.open(forged, Database::Journal::Delete).ok || !run(writer))
                    return false;
            }
            // For a foreign change the project file stays as it was and the journal holds the
            // changed pages, so rolling back brings the change about. For a write of the program's
            // own it is the other way round: the file gets the changed contents and the journal
            // the original ones.
            const QByteArray restored = test::readFile(own ? file : forged);
            return (!own || test::writeFile(file, test::readFile(forged))) &&
                   test::writeFile(file + QStringLiteral("-journal"), hotJournal(restored));
        }
        Database writer;
        // The remaining carrier is the file itself, which the statements change directly.
        return writer.open(file, Database::Journal::Delete).ok && run(writer);
    }

    // What a log or a hot journal beside the file holds is what the project
    // becomes once opened, so it is looked at before anything is written:
    // objects the program does not make, or tables of its own that are gone,
    // are refused with the file and both its companions left byte for byte,
    // while what a write cut off left of the program's own tables opens whole.
    void aLogOrJournalBesideTheFileIsLookedAtAsItWillBe_data()
    {
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refusal");
        const QString foreign = QStringLiteral(
            "Trip.brevobook was not opened: it holds parts that Brevolinta does not make (");
        const QString lacking = QStringLiteral(
            "Trip.brevobook was not opened: it lacks parts that every Brevolinta project has "
            "(table “bins”). The file is left as it is.");
        struct Kind {
            const char* tag;
            QStringList statements;
            QString refusal;
        };
        // The texts are expected in the message. "Newer version" adds a migration numbered 7 where
        // the program knows 6, which must be seen even if it is only in the log or journal so far.
        const QList<Kind> kinds = {
            {"trigger",
             {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON projects BEGIN DELETE FROM "
                             "photo_assets; END")},
             foreign + QStringLiteral("trigger “wipe”")},
            {"view for a table",
             {QStringLiteral("ALTER TABLE bins RENAME TO kept_bins"),
              QStringLiteral("CREATE VIEW bins AS SELECT * FROM kept_bins")},
             foreign},
            {"dropped table", {QStringLiteral("DROP TABLE bins")}, lacking},
            {"newer version",
             {QStringLiteral("INSERT INTO schema_migrations VALUES (7, 'future', 'x')")},
             QStringLiteral("This file was created by a newer version of Brevolinta (schema 7, "
                            "this version understands up to 6).")},
        };
        for (const char* carrier : {"log", "hot journal"}) {
            for (const Kind& kind : kinds)
                QTest::addRow("%s: %s", carrier, kind.tag)
                    << QString::fromLatin1(carrier) << kind.statements << kind.refusal;
            for (const Remade& table : remadeTables())
                if (table.refused)
                    QTest::addRow("%s: %s", carrier, table.tag)
                        << QString::fromLatin1(carrier) << table.statements
                        << foreign + QStringLiteral("table “");
        }
        QTest::newRow("main file: dropped table")
            << QStringLiteral("main file") << QStringList{QStringLiteral("DROP TABLE bins")}
            << lacking;
        // A write of the program's own cut off: the log or journal is applied.
        QTest::newRow("log: own change")
            << QStringLiteral("log")
            << QStringList{QStringLiteral("UPDATE projects SET name = 'Logged'")} << QString();
        QTest::newRow("hot journal: photographs being removed")
            << QStringLiteral("hot journal")
            << QStringList{QStringLiteral("DELETE FROM photo_assets")} << QString();
    }
    void aLogOrJournalBesideTheFileIsLookedAtAsItWillBe()
    {
        QFETCH(QString, carrier);
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        Session s = create();
        QVERIFY(s);
        addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        s->createBin(QStringLiteral("Picks"));
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        const QString folder = s->file().folder();
        s.reset();
        const auto contents = [&] {
            QMap<QString, QByteArray> bytes;
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                bytes.insert(name, test::readFile(folder + QLatin1Char('/') + name));
            return bytes;
        };
        // A row without a refusal stands for the program's own write, which is what the last
        // argument decides.
        QVERIFY(plant(carrier, file, statements, refusal.isEmpty()));
        const QMap<QString, QByteArray> before = contents();

        auto opened = ProjectSession::open(file);
        if (refusal.isEmpty()) {
            QVERIFY2(opened.ok(), qPrintable(opened.status.message));
            QCOMPARE((*opened.value)->assets().size(), 3);
            if (carrier == QLatin1String("log"))
                QCOMPARE((*opened.value)->name(), QStringLiteral("Logged"));
            return;
        }
        QVERIFY(!opened.ok());
        // The expected text is split at its parenthesis: the message has to start with the part
        // before it and to contain the rest, from the parenthesis on. For the trigger these are
        // "... does not make " and "(trigger “wipe”".
        QVERIFY2(opened.status.message.startsWith(refusal.left(refusal.indexOf(u'('))),
                 qPrintable(opened.status.message));
        QVERIFY2(opened.status.message.contains(refusal.mid(refusal.indexOf(u'('))),
                 qPrintable(opened.status.message));
        const QMap<QString, QByteArray> after = contents();
        // The names are compared first, as a list that differs says more in the output than a
        // plain false from the comparison of all the bytes.
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
    }

    // The log or journal SQLite finds is the one beside the file the path
    // leads to, however the path names it: each is looked at there.
    void aLogOrJournalIsLookedAtBesideTheFileAPathLeadsTo_data()
    {
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("door");
        for (const char* carrier : {"log", "hot journal"})
            for (const char* door :
                 {"link to the file", "link with a relative target", "link to a link",
                  "linked folder", "relative path", "path through .."})
                QTest::addRow("%s: %s", carrier, door)
                    << QString::fromLatin1(carrier) << QString::fromLatin1(door);
    }
    void aLogOrJournalIsLookedAtBesideTheFileAPathLeadsTo()
    {
        QFETCH(QString, carrier);
        QFETCH(QString, door);
        Session s = create();
        QVERIFY(s);
        addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        const QString folder = s->file().folder();
        s.reset();
        QVERIFY(plant(carrier, file,
                      {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON projects BEGIN DELETE "
                                      "FROM photo_assets; END")},
                      false));
        // The links lie in a folder of their own, which holds no log or journal. A look beside the
        // path as it is written would thus find nothing amiss.
        const QString documents = path(QStringLiteral("documents-%1").arg(++m_projects));
        QVERIFY(QDir().mkpath(documents));
        const QString linked = documents + QStringLiteral("/Trip.brevobook");
        QString opening = linked;
        if (door == QLatin1String("link to the file")) {
            QVERIFY(QFile::link(file, linked));
        } else if (door == QLatin1String("link with a relative target")) {
            QVERIFY(QFile::link(QDir(documents).relativeFilePath(file), linked));
        } else if (door == QLatin1String("link to a link")) {
            QVERIFY(QFile::link(file, documents + QStringLiteral("/first.brevobook")));
            QVERIFY(QFile::link(documents + QStringLiteral("/first.brevobook"), linked));
        } else if (door == QLatin1String("linked folder")) {
            QVERIFY(QFile::link(folder, documents + QStringLiteral("/Synced")));
            opening = documents + QStringLiteral("/Synced/Trip.brevobook");
        } else {
            QVERIFY(QFile::link(folder, documents + QStringLiteral("/Synced")));
            // "Synced" is a link to the project's folder, say p7. The system follows it before it
            // goes up, so "Synced/../p7/./Trip.brevobook" leads to the real file. Shortening the
            // text first would give "p7/Trip.brevobook" below the documents folder, where there is
            // nothing.
            opening = door == QLatin1String("relative path")
                          ? QStringLiteral("Synced/Trip.brevobook")
                          : QStringLiteral("Synced/../%1/./Trip.brevobook")
                                .arg(QFileInfo(folder).fileName());
        }
        const QString before = QDir::currentPath();
        // Two of the rows open a relative path, which counts from the current folder. It is set
        // back right after the two opens and before their results are checked, so that a failed
        // check cannot leave the later tests in this folder.
        QVERIFY(QDir::setCurrent(documents));
        const auto contents = [&] {
            QMap<QString, QByteArray> bytes;
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                bytes.insert(name, test::readFile(folder + QLatin1Char('/') + name));
            return bytes;
        };
        const QMap<QString, QByteArray> planted = contents();
        // Both ways in are tried on the same path one after the other; the first refusal must
        // leave the file and its companion as they were, or the second would see something else.
        const Status viaFile = ProjectFile::open(opening).status;
        const Status viaSession = ProjectSession::open(opening).status;
        QVERIFY(QDir::setCurrent(before));
        for (const Status& opened : {viaFile, viaSession}) {
            QVERIFY(!opened.ok);
            QVERIFY2(opened.message.startsWith(QStringLiteral(
                         "Trip.brevobook was not opened: it holds parts that Brevolinta does not "
                         "make (trigger “wipe”)")),
                     qPrintable(opened.message));
        }
        QVERIFY(contents() == planted);
    }

    // A file SQLite would open beside the project that is no regular file is
    // named before SQLite comes near it: a pipe would hold the open for ever.
    void aCompanionThatIsNoFileIsRefusedBeforeSQLiteOpensIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("door");
        const QList<std::pair<const char*, const char*>> whats = {
            {"pipe", "a pipe"},
            {"folder", "a folder"},
            {"link to /dev/zero", "a device"},
            {"link to nothing", "a link that leads nowhere"}};
        for (const char* door : {"session", "project file", "look", "save as"})
            for (const char* kind : {"-journal", "-wal", "-shm"})
                for (const auto& [made, what] : whats)
                    QTest::addRow("%s: %s %s", door, kind, made)
                        << QString::fromLatin1(kind) << QString::fromLatin1(what)
                        << QString::fromLatin1(door);
    }
    void aCompanionThatIsNoFileIsRefusedBeforeSQLiteOpensIt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        QFETCH(QString, door);
        Session s = create();
        QVERIFY(s);
        QVERIFY(s->save().ok);
        const bool copy = door == QLatin1String("save as");
        // Save As opens the copy it wrote, where a companion may wait.
        const QString file =
            copy ? path(QStringLiteral("as-%1/Trip.brevobook").arg(m_projects)) : s->file().path();
        // For Save As the folder has to be made by hand, as the companion must be there before the
        // copy is written.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        if (!copy) s.reset();
        const QString companion = file + kind;
        const QByteArray name = QFile::encodeName(companion);
        // A pipe without a writer makes a plain open for reading wait for ever, and a link to
        // /dev/zero gives bytes without end. The look therefore has to judge what a companion is
        // before it is opened.
        if (what == QLatin1String("a pipe"))
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        else if (what == QLatin1String("a folder"))
            QVERIFY(QDir().mkdir(companion));
        else
            QVERIFY(QFile::link(what == QLatin1String("a device")
                                    ? QStringLiteral("/dev/zero")
                                    : path(QStringLiteral("nothing-here")),
                                companion));
        const QByteArray before = copy ? QByteArray() : test::readFile(file);
        Database look;
        // The four doors end in one message, so the check of the companion cannot sit in the
        // session alone: the last door is a bare database connection opened for reading.
        const Status opened = copy                               ? s->saveAs(file)
                              : door == QLatin1String("session") ? ProjectSession::open(file).status
                              : door == QLatin1String("project file")
                                  ? ProjectFile::open(file).status
                                  : look.openToRead(file);
        QVERIFY(!opened.ok);
        QCOMPARE(opened.message,
                 QStringLiteral("Cannot open database %1: Trip.brevobook%2 beside it is %3, not a "
                                "file SQLite can use; move it away to open the file.")
                     .arg(file, kind, what));
        if (!copy) QCOMPARE(test::readFile(file), before);
        // exists() follows links and says no for one that leads nowhere, so the link itself is
        // asked for first. Either way the companion has to be where it was.
        QVERIFY(QFileInfo(companion).isSymLink() || QFileInfo::exists(companion));
    }

    // Marks a file holds past its own rules are read into range with a
    // notice, and no kind of save is blocked by them.
    void marksOutOfRangeAreReadIntoRangeAndNeverBlockASave_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("replacedBy");
        QTest::addColumn<QString>("save");
        struct Value {
            const char* column;
            QVariant stored;
            const char* replacedBy;
        };
        // Values out of range are not all treated alike. Stars move to the nearest limit, -3 to 0
        // and 99 to 5. An unknown flag or colour becomes none. A rotation keeps whole quarter
        // turns within one circle, so 450 gives 90, while 45 is no quarter turn and gives 0.
        const QList<Value> values = {
            {"stars", -3, "rating of a.jpg (now 0 stars)"},
            {"stars", 99, "rating of a.jpg (now 5 stars)"},
            {"flag", 7, "flag of a.jpg (now none)"},
            {"rotation", 45, "rotation of a.jpg (now 0°)"},
            {"rotation", 450, "rotation of a.jpg (now 90°)"},
            {"color_label", QStringLiteral("mauve"), "colour label of a.jpg (now none)"},
        };
        for (const char* save : {"save", "background save", "back up", "duplicate", "save as"})
            for (const Value& v : values)
                QTest::addRow("%s %s: %s", v.column, qPrintable(v.stored.toString()), save)
                    << QString::fromLatin1(v.column) << v.stored
                    << QString::fromUtf8(v.replacedBy) << QString::fromLatin1(save);
    }
    void marksOutOfRangeAreReadIntoRangeAndNeverBlockASave()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, replacedBy);
        QFETCH(QString, save);
        Session s = create(QStringLiteral("Marks"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        s->setStars(ids({p[0], p[1]}), 2);
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        s.reset();
        {
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
            // The table's own rules would refuse these values, so the checks are turned off for
            // this connection, as a program with other rules would write them.
            QVERIFY(db.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON")).ok);
            QVERIFY(db.exec(QStringLiteral("UPDATE photo_ratings SET %1 = ? WHERE asset_id = ?")
                                .arg(column),
                            {stored, p[0]})
                        .ok);
        }

        auto opened = ProjectSession::open(file);
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        s = std::move(*opened.value);
        QVERIFY2(s->loadNotice().startsWith(QStringLiteral(
                     "Some marks of this project's photographs could not be read and were "
                     "replaced: ")),
                 qPrintable(s->loadNotice()));
        QVERIFY2(s->loadNotice().contains(replacedBy), qPrintable(s->loadNotice()));
        const PhotoMarks& marks = s->assets().at(0).marks;
        // Whatever was stored, the values in memory lie within what the file's rules accept. The
        // other photograph, whose marks were good, keeps its 2 stars.
        QVERIFY(marks.stars >= 0 && marks.stars <= 5);
        QVERIFY(marks.flag >= -1 && marks.flag <= 1);
        QVERIFY(marks.rotation % 90 == 0 && marks.rotation >= 0 && marks.rotation < 360);
        QVERIFY(marks.colorLabel != QLatin1String("mauve"));
        QCOMPARE(s->assets().at(1).marks.stars, 2);

        // Makes the project modified, so that each way of saving has something to write, and
        // touches the very photograph whose marks were replaced.
        s->addTag(ids({p[0]}), QStringLiteral("kept"));
        const QString target = path(QStringLiteral("marks-%1/Copy.brevobook").arg(m_projects));
        Status done;
        if (save == "background save") {
            QSignalSpy saved(s.get(), &ProjectSession::saved);
            s->saveInBackground();
            QVERIFY(saved.wait(test::kWaitMs));
            done = s->state() == State::Saved ? Status::success()
                                              : Status::failure(s->stateMessage());
        } else {
            done = save == "save"        ? s->save()
                   : save == "back up"   ? s->backupTo(target)
                   : save == "duplicate" ? s->duplicateTo(target, QStringLiteral("Copy"))
                                         : s->saveAs(target);
        }
        QVERIFY2(done.ok, qPrintable(done.message));
        // "save" and "background save" write into the project's file; "save as" also contains the
        // word, so it is excluded by name.
        const QString written = save.contains(QLatin1String("save")) && save != "save as"
                                    ? file
                                    : target;
        s.reset();
        auto back = ProjectSession::open(written);
        QVERIFY2(back.ok(), qPrintable(back.status.message));
        QVERIFY2((*back.value)->loadNotice().isEmpty(), qPrintable((*back.value)->loadNotice()));
        QCOMPARE((*back.value)->assets().size(), 2);
        QCOMPARE((*back.value)->assets().at(0).marks.tags, QStringList{QStringLiteral("kept")});
    }

    // A project where it cannot be written opens to be read, says so, keeps a
    // second session out, and refuses every save in words of its own; the
    // work goes on by Save As elsewhere.
    void aProjectThatCannotBeWrittenThereOpensToBeRead_data()
    {
        QTest::addColumn<QString>("locked");
        QTest::addColumn<QString>("save");
        for (const char* locked : {"folder", "file"})
            for (const char* save :
                 {"save", "background save", "back up", "duplicate", "save as", "close"})
                QTest::addRow("%s: %s", locked, save)
                    << QString::fromLatin1(locked) << QString::fromLatin1(save);
    }
    void aProjectThatCannotBeWrittenThereOpensToBeRead()
    {
        QFETCH(QString, locked);
        QFETCH(QString, save);
        Session s = create(QStringLiteral("Shelf"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        const QString folder = s->file().folder();
        s.reset();
        const QString target = path(QStringLiteral("shelf-%1/Moved.brevobook").arg(m_projects));
        const QString unwritable = locked == QLatin1String("folder") ? folder : file;
        // Reading and entering stay allowed, writing does not. On the folder this stops new files
        // beside the project, such as a journal; on the file it stops changes to the project
        // alone.
        QVERIFY(QFile::setPermissions(unwritable, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                                      QFileDevice::ExeOwner |
                                                      QFileDevice::ExeUser));
        const QByteArray before = test::readFile(file);
        const QStringList listed = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        Status done;
        {
            test::FileModesApply modes;
            auto opened = ProjectSession::open(file);
            QVERIFY2(opened.ok(), qPrintable(opened.status.message));
            s = std::move(*opened.value);
            const QString message = QStringLiteral(
                "Shelf.brevobook can only be read here: this folder or the file cannot be "
                "written. Use Save As to keep your changes in another folder.");
            QVERIFY(s->readOnly());
            QCOMPARE(s->loadNotice(), message);
            QCOMPARE(s->state(), State::Saved);
            // A project that is only read still counts as open, and a second session is refused in
            // the usual words.
            QCOMPARE(ProjectSession::open(file).status.message,
                     QStringLiteral("Shelf.brevobook is already open in another window or another "
                                    "copy of Brevolinta."));

            s->setStars(ids({p[0]}), 4);
            // "close" also tries a save first; what sets it apart is that nothing else happens
            // before the session ends with its change unsaved.
            if (save == "save" || save == "close") {
                done = s->save();
                QCOMPARE(done.message, message);
            } else if (save == "background save") {
                s->saveInBackground();
                // A background save does not even start, so the reason is there at once without
                // the event loop.
                QVERIFY(!s->saving());
                done = Status::failure(s->stateMessage());
                QCOMPARE(s->stateMessage(), message);
            } else if (save == "back up") {
                done = s->backupTo(target);
                QVERIFY2(done.ok, qPrintable(done.message));
            } else if (save == "duplicate") {
                // The duplicate goes into the project's own folder. That fails if the folder is
                // the part that cannot be written and succeeds if it is only the file.
                done = s->duplicateTo(folder + QStringLiteral("/Twin.brevobook"),
                                      QStringLiteral("Twin"));
                if (locked == QLatin1String("folder"))
                    QCOMPARE(done.message,
                             QStringLiteral("Brevolinta cannot write in the folder “%1”. Choose "
                                            "another folder.")
                                 .arg(folder));
                else
                    QVERIFY2(done.ok, qPrintable(done.message));
            } else {
                done = s->saveAs(target);
                QVERIFY2(done.ok, qPrintable(done.message));
                QVERIFY(!s->readOnly());
                s->setStars(ids({p[1]}), 1);
                QVERIFY(s->save().ok);
            }
            // A backup or duplicate keeps the work but not in this project, so the session still
            // has changes of its own. Only Save As gives it a file that can take them.
            QCOMPARE(s->state() == State::Saved, save == QLatin1String("save as"));
            s.reset();
        }
        // Write access comes back before the checks, so that the temporary folder can be deleted
        // at the end.
        QVERIFY(QFile::setPermissions(unwritable, QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        QCOMPARE(test::readFile(file), before);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("Twin.brevobook"));
        QCOMPARE(left, listed);
        // Only a backup and a Save As have written to the target; it must hold the 4 stars that
        // the project's own file could not take.
        if (done.ok && save != "duplicate") {
            auto copy = ProjectSession::open(target);
            QVERIFY2(copy.ok(), qPrintable(copy.status.message));
            QCOMPARE((*copy.value)->assets().at(0).marks.stars, 4);
        }
    }

    // A copy cut off by a kill leaves its temporary file and journal; the
    // next open of a project in that folder, or Save As into it, takes away
    // every such copy, whatever file it was to become, and nothing else.
    void copiesCutOffAreRemovedWhenTheProjectIsNextOpened_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leftover");
        for (const char* door : {"open", "save as", "duplicate"})
            for (const char* name : {"Trip", "long"})
                for (const char* leftover : {"project copy", "photograph copy"})
                    QTest::addRow("%s: %s name: %s", door, name, leftover)
                        << QString::fromLatin1(door) << QString::fromLatin1(name)
                        << QString::fromLatin1(leftover);
    }
    void copiesCutOffAreRemovedWhenTheProjectIsNextOpened()
    {
        QFETCH(QString, door);
        QFETCH(QString, name);
        QFETCH(QString, leftover);
        // With the extension of 10 bytes the long name takes 250, close to the 255 that common
        // file systems allow, so a temporary name made by adding to it would not fit.
        const QString stem = name == QLatin1String("long") ? QString(240, QLatin1Char('n')) : name;
        Session other = create(QStringLiteral("Other"));
        const QString folder = path(QStringLiteral("cut-%1").arg(m_projects));
        const QString file = folder + QLatin1Char('/') + stem + QStringLiteral(".brevobook");
        if (door == QLatin1String("open")) {
            QVERIFY(other->saveAs(file).ok);
            other.reset();
        }
        // What a Save As killed while writing leaves, beside names it never uses.
        const QString cut = ProjectFile::copyTempPath(file);
        QVERIFY(test::writeFile(cut, "half a copy"));
        QVERIFY(test::writeFile(cut + QStringLiteral("-journal"), "its journal"));
        // Each call gives another temporary name for the same target; of this one only the journal
        // is left, as when the copy itself is already gone.
        const QString second = ProjectFile::copyTempPath(file);
        QVERIFY(test::writeFile(second + QStringLiteral("-journal"), "a lone journal"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/Other.brevobook.tmp-1f0c9a2e"),
                                "another name's copy"));
        // Each of these differs from a real leftover in one point: a mark one character short,
        // something added behind it, or capital letters in it. All of them have to survive, and so
        // does a file of an unrelated name.
        const QStringList kept = {
            QStringLiteral("notes.txt"),
            QFileInfo(cut).fileName().chopped(1),
            QFileInfo(cut).fileName() + QStringLiteral("-notes"),
            QFileInfo(cut).fileName().chopped(8) + QStringLiteral("ABCDEF12"),
        };
        for (const QString& keep : kept)
            QVERIFY(test::writeFile(folder + QLatin1Char('/') + keep, "someone else's"));
        // What a photograph copied into the project leaves when the copy is
        // killed where the file system cannot hold a nameless file.
        const QString assets = ProjectFile::assetsDirFor(file);
        // The same for photographs: a leftover has exactly six letters or digits after "qt_temp."
        // and nothing around them. Five, seven, an extension, a hyphen or a word in front make it
        // someone's own file.
        const QStringList photosKept = {
            QStringLiteral("p0.jpg"),          QStringLiteral("qt_temp.AbCdE"),
            QStringLiteral("qt_temp.AbCdEfG"), QStringLiteral("qt_temp.AbCdEf.jpg"),
            QStringLiteral("qt_temp.Ab-dEf"),  QStringLiteral("my qt_temp.AbCdEf"),
        };
        if (leftover == QLatin1String("photograph copy")) {
            for (const QString& cutPhoto : {QStringLiteral("qt_temp.AbCdEf"),
                                            QStringLiteral("qt_temp.x9QzTk")})
                QVERIFY(test::writeFile(assets + QLatin1Char('/') + cutPhoto, "half a photo"));
            for (const QString& keep : photosKept)
                QVERIFY(test::writeFile(assets + QLatin1Char('/') + keep, "a photograph"));
        }

        Status done;
        Session s;
        if (door == QLatin1String("open")) {
            auto opened = ProjectSession::open(file);
            done = opened.status;
            if (opened.ok()) s = std::move(*opened.value);
        } else if (door == QLatin1String("save as")) {
            done = other->saveAs(file);
        } else {
            done = other->duplicateTo(file, QStringLiteral("Twin"));
        }
        QVERIFY2(done.ok, qPrintable(done.message));
        QStringList expected = kept;
        expected.append(QFileInfo(file).fileName());
        expected.sort();
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // The session that is now open has its lock in the folder, which is no leftover and not
        // part of the comparison.
        left.removeAll(QFileInfo(ProjectLock::pathFor(file)).fileName());
        left.sort();
        QCOMPARE(left, expected);
        if (leftover == QLatin1String("photograph copy")) {
            QStringList photosLeft = QDir(assets).entryList(QDir::Files | QDir::Hidden);
            photosLeft.sort();
            QStringList photosExpected = photosKept;
            photosExpected.sort();
            QCOMPARE(photosLeft, photosExpected);
        }
    }

    // The copy a Save As, Duplicate or Back Up was writing when the program
    // was killed goes at the next open, Save As or Duplicate of that project,
    // or at the next Back Up into the backups' folder; look-alikes stay, and so
    // does a copy that a write still running holds, here or in another process.
    void leftoverCopiesGoUnlessAWriteStillHoldsThem_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("holder");
        for (const char* moment : {"open", "save as", "duplicate", "back up"})
            for (const char* holder : {"nobody", "this process", "another process"})
                QTest::addRow("%s: running copy held by %s", moment, holder)
                    << QString::fromLatin1(moment) << QString::fromLatin1(holder);
    }
    void leftoverCopiesGoUnlessAWriteStillHoldsThem()
    {
        QFETCH(QString, moment);
        QFETCH(QString, holder);
        const bool backup = moment == QLatin1String("back up");
        Session other = create(QStringLiteral("Other"));
        const QString folder = path(QStringLiteral("held-%1").arg(m_projects));
        QVERIFY(QDir().mkpath(folder));
        // A backup's name ends in the second it was made, and the folder is shared by many
        // projects, so leftovers of other names are to go there too.
        const QString file = folder + (backup ? QStringLiteral("/Trip 20250102-120000.brevobook")
                                              : QStringLiteral("/Trip.brevobook"));
        if (moment == QLatin1String("open")) {
            QVERIFY(other->saveAs(file).ok);
            other.reset();
        }
        // Cut off: a copy to this file and its journal, and for backups those of
        // other backups sharing the folder, a long name's among them.
        QStringList cut{ProjectFile::copyTempPath(file)};
        // For a backup, three more leftovers are planted under the names of other backups. The
        // other moments look only for copies of the kind planted above.
        if (backup)
            cut << ProjectFile::copyTempPath(folder +
                                             QStringLiteral("/Trip 20250101-090000.brevobook"))
                << ProjectFile::copyTempPath(
                       folder + QStringLiteral("/Away 20250101-090000 rescued.brevobook"))
                << ProjectFile::copyTempPath(folder + QLatin1Char('/') +
                                             QString(240, QLatin1Char('n')) +
                                             QStringLiteral(" 20250101-090000.brevobook"));
        for (const QString& copy : std::as_const(cut)) {
            QVERIFY(test::writeFile(copy, "half a copy"));
            QVERIFY(test::writeFile(copy + QStringLiteral("-journal"), "its journal"));
        }
        const QString lone = ProjectFile::copyTempPath(file) + QStringLiteral("-journal");
        QVERIFY(test::writeFile(lone, "a lone journal"));
        // The last eight characters are the mark of a real temporary name. With it the first two
        // look-alikes differ from a leftover only in the part before the mark: a wrong extension
        // and no name at all. The others have capitals, seven characters, or a tail.
        const QString mark = QFileInfo(cut.first()).fileName().right(8);
        QStringList kept = {
            QStringLiteral("notes.txt"),
            QStringLiteral("Trip.txt.tmp-") + mark,
            QStringLiteral(".brevobook.tmp-") + mark,
            QStringLiteral("Trip.brevobook.tmp-0123ABCD"),
            QStringLiteral("Trip.brevobook.tmp-0123abc"),
            QStringLiteral("Trip.brevobook.tmp-0123abcd-notes"),
        };
        // The copy a write still running holds, with the journal it is using.
        const QString running = ProjectFile::copyTempPath(file);
        const test::RunningWrite write(holder, running);
        QVERIFY(write.ready());
        // Whether a running write holds the copy decides on which side it is expected: a held one
        // stays with its journal, and one that nobody holds goes like any other leftover.
        if (write.held())
            kept << QFileInfo(running).fileName();
        else
            cut << running;
        QVERIFY(test::writeFile(running + QStringLiteral("-journal"), "its journal"));
        if (write.held()) kept << QFileInfo(running).fileName() + QStringLiteral("-journal");
        for (const QString& keep : std::as_const(kept))
            if (!QFileInfo::exists(folder + QLatin1Char('/') + keep))
                QVERIFY(test::writeFile(folder + QLatin1Char('/') + keep, "someone else's"));

        Status done;
        Session s;
        if (moment == QLatin1String("open")) {
            auto opened = ProjectSession::open(file);
            done = opened.status;
            if (opened.ok()) s = std::move(*opened.value);
        } else if (moment == QLatin1String("save as")) {
            done = other->saveAs(file);
        } else if (moment == QLatin1String("duplicate")) {
            done = other->duplicateTo(file, QStringLiteral("Twin"));
        } else {
            done = other->backupTo(file);
        }
        QVERIFY2(done.ok, qPrintable(done.message));
        QStringList expected = kept;
        expected.append(QFileInfo(file).fileName());
        expected.sort();
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QFileInfo(ProjectLock::pathFor(file)).fileName());
        left.sort();
        QCOMPARE(left, expected);
    }

    // A Save As cut off by a kill leaves its copy wherever it was writing; the
    // next open of any project takes it away, unless the write still runs,
    // here or in another process.
    void aCopyCutOffAnywhereGoesAtTheNextOpen_data() { holderRows(); }
    void aCopyCutOffAnywhereGoesAtTheNextOpen()
    {
        QFETCH(QString, holder);
        Session s = create(QStringLiteral("Source"));
        QVERIFY(s);
        const QString target = path(QStringLiteral("away-%1/Copy.brevobook").arg(m_projects));
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        files::HeldTemporary held;
        // Makes and holds the temporary file as a Save As would. What is written below gives it
        // contents and a journal, so that both can be seen to go or stay together.
        QVERIFY(ProjectFile::holdCopyTemp(target, held).ok);
        const QString copy = held.path();
        const QString journal = copy + QStringLiteral("-journal");
        QVERIFY(test::writeFile(copy, "half a copy"));
        QVERIFY(test::writeFile(journal, "its journal"));
        std::unique_ptr<test::HeldElsewhere> elsewhere;
        // Closing gives up the hold and leaves the file, which is the state after a kill. For the
        // other process the hold is given up here and taken there.
        if (holder != QLatin1String("this process")) held.close();
        if (holder == QLatin1String("another process")) {
            elsewhere = std::make_unique<test::HeldElsewhere>(copy);
            QVERIFY(elsewhere->held());
        }
        // The project opened lies in another folder than the copy, so the program has to know from
        // elsewhere where copies were being written.
        s = reopen(s);
        QVERIFY(s);
        const bool running = holder != QLatin1String("nobody");
        QCOMPARE(QFileInfo::exists(copy), running);
        QCOMPARE(QFileInfo::exists(journal), running);
        if (!running) return;
        // Once the write has ended, the next open takes it.
        held.close();
        elsewhere.reset();
        s = reopen(s);
        QVERIFY(s);
        QVERIFY(!QFileInfo::exists(copy));
    }

    // A Save As or Duplicate killed mid-copy leaves its target's lock beside
    // a file that never came; the next open takes it with the copy, unless a
    // running program holds it. The lock is only looked at: taken by the
    // sweep for an instant, it would refuse an open of that project then.
    void aLockACopyCutOffLeftGoesAtTheNextOpen_data()
    {
        QTest::addColumn<QString>("holder");
        for (const char* holder : {"a program killed", "this process"})
            QTest::newRow(holder) << QString::fromLatin1(holder);
    }
    void aLockACopyCutOffLeftGoesAtTheNextOpen()
    {
        QFETCH(QString, holder);
        Session s = create(QStringLiteral("Source"));
        QVERIFY(s);
        const QString target = path(QStringLiteral("away-%1/Copy.brevobook").arg(m_projects));
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        const QString lockPath = ProjectLock::pathFor(target);
        std::unique_ptr<ProjectLock> live;
        if (holder == QLatin1String("this process")) {
            auto taken = ProjectLock::take(target);
            QVERIFY(taken.ok());
            live = std::move(*taken.value);
        } else {
            // The lock a process wrote that is gone now.
            const pid_t child = ::fork();
            // The child ends at once, without running any of the test's destructors. Once it has
            // been waited for, its number belonged to a real process that is gone, which is what a
            // lock left by a kill names.
            if (child == 0) ::_exit(0);
            QVERIFY(child > 0);
            QCOMPARE(::waitpid(child, nullptr, 0), child);
            // The lock's lines are the process number, the program and the computer. The host must
            // be this one, since a process number says nothing about another computer's programs.
            QVERIFY(test::writeFile(lockPath, QByteArray::number(child) + "\nbrevolinta\n" +
                                                  QSysInfo::machineHostName().toUtf8() + "\n"));
        }
        QVERIFY(QFileInfo(lockPath).isFile());
        {
            files::HeldTemporary held;
            QVERIFY(ProjectFile::holdCopyTemp(target, held).ok);
            QVERIFY(test::writeFile(held.path(), "half a copy"));
        }
        // Every file made in the target's folder while the sweep runs.
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(events >= 0);
        const auto closeEvents = qScopeGuard([&] { ::close(events); });
        // Set after the lock and the copy were made, so that only what the reopen does is
        // recorded. A file moved into the folder counts as made too.
        QVERIFY(::inotify_add_watch(events,
                                    QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                                    IN_CREATE | IN_MOVED_TO) >= 0);
        s = reopen(s);
        QVERIFY(s);
        QStringList made;
        // Aligned for the structure it is read as. One read may return several events.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) made << QFile::decodeName(event->name);
                // Events differ in length: each is a fixed header followed by as many bytes of
                // name as its len field says, so the next one starts behind both.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        QCOMPARE(made, QStringList());
        // The lock stays only if this process holds it. The copy goes in both rows, so the folder
        // is empty exactly when there was no living lock.
        QCOMPARE(QFileInfo::exists(lockPath), bool(live));
        QVERIFY(QDir(QFileInfo(target).absolutePath()).isEmpty(QDir::Files | QDir::Hidden) ==
                !live);
    }

    // An import killed before its photographs were saved leaves whole copies
    // that no record names, which would push the next photograph of that name
    // aside; the next open takes them away, unless the import still runs,
    // here or in another process. Named photographs stay, and so does every
    // file the import did not make.
    void copiesNoRecordNamesGoWhenTheProjectIsNextOpened_data() { holderRows(); }
    void copiesNoRecordNamesGoWhenTheProjectIsNextOpened()
    {
        QFETCH(QString, holder);
        Session s = create();
        QVERIFY(s);
        const QString file = s->file().path();
        const QString assets = ProjectFile::assetsDirFor(file);
        QVERIFY(QDir().mkpath(assets));
        const QString card = path(QStringLiteral("card-%1/").arg(m_projects));
        for (const char* name : {"p001.jpg", "p002.jpg", "p003.cr2", "kept.jpg", "moved.jpg"})
            QVERIFY(test::writeFile(card + QLatin1String(name), QByteArray("photograph ") + name));
        auto made = std::make_unique<files::MadeFiles>();
        // The import writes down the names of the files it makes in a hidden list in the assets
        // folder. This list is what later tells its copies from files that others put there.
        QVERIFY(made->begin(assets));
        // Saved: one named by its stored path, one found below the project's folder only.
        QList<PhotoAsset> saved;
        for (const char* name : {"kept.jpg", "moved.jpg"}) {
            PhotoAsset a = photo(files::copyIntoFolder(card + QLatin1String(name), assets));
            made->add(a.fileName);
            a.storageMode = StorageMode::Managed;
            saved.append(a);
        }
        s->addAssets(saved);
        QVERIFY(s->save().ok);
        const QString movedId = s->assets().last().id;
        s.reset();
        // The stored absolute path now leads nowhere, so this photograph can be matched only by
        // its path below the project's folder. The clean-up has to count it as named all the same.
        forgeFile(file, QStringLiteral("UPDATE photo_assets SET source_path = ? WHERE id = ?"),
                  {QStringLiteral("/gone/Trip.assets/moved.jpg"), movedId});
        // The import's copies that were never saved, beside files it did not make.
        QStringList copies;
        for (const char* name : {"p001.jpg", "p002.jpg", "p003.cr2"}) {
            copies
                << QFileInfo(files::copyIntoFolder(card + QLatin1String(name), assets)).fileName();
            made->add(copies.last());
        }
        // An entry that leads out of the assets folder, here to the project file itself. It must
        // not be followed, which the check that the file still exists confirms.
        made->add(QStringLiteral("../Trip.brevobook"));
        QVERIFY(test::writeFile(assets + QStringLiteral("/theirs.jpg"), "the photographer's"));
        QVERIFY(test::writeFile(assets + QStringLiteral("/notes.txt"), "the photographer's"));
        QStringList kept{QStringLiteral("kept.jpg"), QStringLiteral("moved.jpg"),
                         QStringLiteral("theirs.jpg"), QStringLiteral("notes.txt")};
        const QStringList lists = QDir(assets).entryList({QStringLiteral(".brevolinta-made-*")},
                                                         QDir::Files | QDir::Hidden);
        QCOMPARE(lists.size(), 1);
        std::unique_ptr<test::HeldElsewhere> elsewhere;
        // Ends the import's hold on its list but leaves the list on the disk, as a killed import
        // would.
        if (holder != QLatin1String("this process")) made.reset();
        if (holder == QLatin1String("another process")) {
            elsewhere =
                std::make_unique<test::HeldElsewhere>(assets + QLatin1Char('/') + lists.first());
            QVERIFY(elsewhere->held());
        }

        auto opened = ProjectSession::open(file);
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        QCOMPARE((*opened.value)->assets().size(), 2);
        QVERIFY(QFileInfo::exists(file));
        // While the import still runs, its copies and its list belong to it and have to be left
        // alone.
        if (holder != QLatin1String("nobody")) kept << copies << lists;
        kept.sort();
        QStringList left = QDir(assets).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        QCOMPARE(left, kept);
        if (holder != QLatin1String("nobody")) return;
        // The next photograph of that name takes it.
        QVERIFY(test::writeFile(card + QStringLiteral("other/p001.jpg"), "another photograph"));
        QCOMPARE(files::copyIntoFolder(card + QStringLiteral("other/p001.jpg"), assets),
                 assets + QStringLiteral("/p001.jpg"));
    }

    // Once saved, an import's copy is a photograph of the project like any
    // other: removing it from the project, saved, leaves its file, whether
    // the save that recorded it came after the import or while it still ran.
    void aSavedCopyStaysWhenItsPhotographIsRemoved_data()
    {
        QTest::addColumn<bool>("recordedWhileImporting");
        QTest::addColumn<bool>("inBackground");
        for (const bool background : {false, true}) {
            const char* save = background ? "background save" : "save";
            QTest::addRow("%s after the import", save) << false << background;
            QTest::addRow("%s while it ran", save) << true << background;
        }
    }
    void aSavedCopyStaysWhenItsPhotographIsRemoved()
    {
        QFETCH(bool, recordedWhileImporting);
        QFETCH(bool, inBackground);
        // Gives true only when the save has ended and succeeded. A background save reports through
        // its signal, so the spy has to be in place before it starts.
        const auto save = [&](ProjectSession& session) {
            if (!inBackground) return session.save().ok;
            QSignalSpy saved(&session, &ProjectSession::saved);
            session.saveInBackground();
            return saved.wait(60000) && session.state() == State::Saved;
        };
        Session s = create();
        QVERIFY(s);
        const QString assets = ProjectFile::assetsDirFor(s->file().path());
        QVERIFY(QDir().mkpath(assets));
        const QString card = path(QStringLiteral("card-%1/").arg(m_projects));
        QVERIFY(test::writeFile(card + QStringLiteral("p001.jpg"), "photograph"));
        auto made = std::make_unique<files::MadeFiles>();
        QVERIFY(made->begin(assets));
        PhotoAsset a = photo(files::copyIntoFolder(card + QStringLiteral("p001.jpg"), assets));
        made->add(a.fileName);
        a.storageMode = StorageMode::Managed;
        // Ending the import before or after the save is the difference between the rows. In the
        // second case the list still names the copy when the save records it, and the save has to
        // take it off that list.
        if (!recordedWhileImporting) made.reset();
        s->addAssets({a});
        QVERIFY(save(*s));
        made.reset();
        s->removeAssets(ids({s->assets().first().id}));
        QVERIFY(save(*s));

        s = reopen(s);
        QVERIFY(s);
        QCOMPARE(s->assets().size(), 0);
        // Removing the photograph from the project and saving must not delete its file. After the
        // reopen no record names it, so it would go if it still counted as the import's leftover.
        QVERIFY(QFileInfo::exists(a.sourcePath));
    }

    // A project with a log beside it is looked at through a copy in the
    // temporary folder: when none can be made there, that is what is said,
    // not that the file is no project.
    // What a log or journal would make of the file is looked at without a
    // copy of either: the look takes no room in the temporary folder, nor
    // time for what a companion could not hold (a journal holds at most the
    // file's pages), and a crash state opens whatever room there is.
    void aLookNeedsNoRoomInTheTemporaryFolder_data()
    {
        QTest::addColumn<QString>("left");
        for (const char* left :
             {"journal of noise", "log of noise", "sparse journal of 2 GB", "sparse log of 2 GB",
              "hot journal of a write cut off", "log of a write cut off"})
            QTest::newRow(left) << QString::fromLatin1(left);
    }
    void aLookNeedsNoRoomInTheTemporaryFolder()
    {
        QFETCH(QString, left);
        Session s = create();
        QVERIFY(s);
        addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        s->createBin(QStringLiteral("Picks"));
        QVERIFY(s->save().ok);
        const QString file = s->file().path();
        s.reset();
        const QString log = left.contains(QLatin1String("log")) ? QStringLiteral("-wal")
                                                                : QStringLiteral("-journal");
        if (left.endsWith(QLatin1String("noise"))) {
            QVERIFY(test::writeFile(file + log, "left by a program that was killed"));
        } else if (left.startsWith(QLatin1String("sparse"))) {
            // The file is given its size without being written, so it has 2 GiB to read but takes
            // up hardly any room on the disk. Anything that copied or read it through would show
            // by the time it takes.
            QFile sparse(file + log);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(qint64(2) << 30));
        } else if (left.startsWith(QLatin1String("hot"))) {
            QVERIFY(plant(QStringLiteral("hot journal"), file,
                          {QStringLiteral("DELETE FROM photo_assets")}, true));
        } else {
            QVERIFY(plant(QStringLiteral("log"), file,
                          {QStringLiteral("UPDATE projects SET name = 'Logged'")}, true));
        }
        // A temporary folder that is a file takes nothing, whoever asks.
        const QString shut = path(QStringLiteral("shut-%1").arg(m_projects));
        QVERIFY(test::writeFile(shut, "no folder"));
        const QByteArray temp = qgetenv("TMPDIR");
        // Each temporary file asked for from here on fails, since the folder named is a plain
        // file. The variable applies to the whole process, so it is put back right after the open
        // and before the checks that could end the test.
        qputenv("TMPDIR", QFile::encodeName(shut));
        // The look sees the outcome and leaves every file as it was.
        const QDir folder(QFileInfo(file).absolutePath());
        const auto contents = [&] {
            QMap<QString, QByteArray> bytes;
            // The big companion's bytes are not read into memory; its name still counts in the
            // list that is returned along with them.
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
                if (!left.startsWith(QLatin1String("sparse")) || !name.endsWith(log))
                    bytes.insert(name, test::readFile(folder.filePath(name)));
            return std::pair(folder.entryList(QDir::Files | QDir::Hidden), bytes);
        };
        const auto before = contents();
        {
            Database look;
            const Status looked = look.openToRead(file);
            QVERIFY2(looked.ok, qPrintable(looked.message));
            // A cut-off write that was deleting photographs must look as if it had not happened,
            // so all three are counted although the main file's pages already lack them.
            QCOMPARE(
                look.scalar(QStringLiteral("SELECT count(*) FROM photo_assets")).value->toInt(), 3);
        }
        QVERIFY(contents() == before);
        auto opened = ProjectSession::open(file);
        qputenv("TMPDIR", temp);
        // An empty value and no value at all are different for a program that asks for the
        // variable, so one that was not set is removed again.
        if (temp.isEmpty()) qunsetenv("TMPDIR");
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
        QCOMPARE((*opened.value)->assets().size(), 3);
        QCOMPARE((*opened.value)->bins().size(), 1);
        if (left == QLatin1String("log of a write cut off"))
            QCOMPARE((*opened.value)->name(), QStringLiteral("Logged"));
    }

    void aProjectIsOpenInOneSessionAtATime()
    {
        Session s = create(QStringLiteral("Shared"));
        const QString file = s->file().path();
        const QString refusal = QStringLiteral(
            "Shared.brevobook is already open in another window or another copy of Brevolinta.");
        QCOMPARE(ProjectSession::open(file).status.message, refusal);
        const QString link = path(QStringLiteral("shared-link"));
        // The same project by way of a linked folder: the refusal has to go by the file and not by
        // the text of its path.
        QVERIFY(QFile::link(s->file().folder(), link));
        QCOMPARE(ProjectSession::open(link + QStringLiteral("/Shared.brevobook")).status.message,
                 refusal);
        // However old the lock, it holds while its process runs.
        QFile lock(ProjectLock::pathFor(file));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        // The lock is made a day old. Age must not make it void, as a project may stay open for
        // days.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
        lock.close();
        QCOMPARE(ProjectSession::open(file).status.message, refusal);

        // Nothing is written over a project that is open elsewhere.
        Session other = create(QStringLiteral("Other"));
        const QByteArray before = test::readFile(other->file().path());
        // Save As and Duplicate onto a project that another session has open are refused, and its
        // bytes stay the same.
        QVERIFY(!s->saveAs(other->file().path()).ok);
        QVERIFY(!s->duplicateTo(other->file().path(), QStringLiteral("Twin")).ok);
        QCOMPARE(test::readFile(other->file().path()), before);

        // Save As takes the lock along to the new file.
        const QString moved = path(QStringLiteral("locks/Moved.brevobook"));
        QVERIFY(s->saveAs(moved).ok);
        // Opens again because the lock moved away with the Save As; the session opened here is a
        // temporary and ends at once.
        QVERIFY(ProjectSession::open(file).ok());
        QVERIFY(!ProjectSession::open(moved).ok());
        s.reset();
        QVERIFY(ProjectSession::open(moved).ok());
        // Each session takes its lock with it when it ends, so only the project file is left in
        // the folder.
        QCOMPARE(QDir(path(QStringLiteral("locks"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Moved.brevobook")});
    }

    void longFileNamesSaveAndLock_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<int>("bytes");
        // The extension takes 10 bytes, so a stem of 245 letters makes the longest name of 255.
        // The lengths below it are those where a name with something added for a lock or a
        // temporary copy would pass the limit.
        for (int bytes : {230, 236, 247, 248, 250, 255})
            QTest::addRow("%d bytes", bytes) << QString(bytes - 10, QLatin1Char('n')) << bytes;
        // Three bytes a character in UTF-8.
        QTest::newRow("80 CJK characters") << QString(80, QChar(0x5199)) << 250;
    }

    void longFileNamesSaveAndLock()
    {
        QFETCH(QString, stem);
        QFETCH(int, bytes);
        const QString name = stem + QStringLiteral(".brevobook");
        QCOMPARE(name.toUtf8().size(), bytes);
        Session s = create(QStringLiteral("Short"));
        const QString photoId = addPhotos(*s, {QStringLiteral("a")}).first();
        const QString folder = path(QStringLiteral("long-%1").arg(m_projects));
        const QString target = folder + QLatin1Char('/') + name;
        Status done = s->saveAs(target);
        QVERIFY2(done.ok, qPrintable(done.message));
        // The lock has to work for such a name as well, even if its own file cannot simply be
        // called after it.
        QVERIFY(!ProjectSession::open(target).ok());
        s->setStars(ids({photoId}), 4);
        done = s->save();
        QVERIFY2(done.ok, qPrintable(done.message));
        done = s->duplicateTo(folder + QStringLiteral("/Twin.brevobook"), QStringLiteral("Twin"));
        QVERIFY2(done.ok, qPrintable(done.message));

        Session back = reopen(s);
        QVERIFY(back);
        QCOMPARE(back->assets().at(0).marks.stars, 4);
        back.reset();
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Nothing but the two projects is left: locks and temporary copies for long names are
        // cleared away like any others.
        QCOMPARE(QSet<QString>(left.begin(), left.end()),
                 QSet<QString>({QStringLiteral("Twin.brevobook"), name}));
    }

    // The file system takes no longer name, so nothing is written.
    void aFileNameTooLongForTheDiskIsRefused()
    {
        Session s = create(QStringLiteral("Short"));
        const QString folder = path(QStringLiteral("too-long"));
        // 247 letters and the extension of 10 make 257 bytes, two more than a name may have.
        const QString target = folder + QLatin1Char('/') + QString(247, QLatin1Char('n')) +
                               QStringLiteral(".brevobook");
        const QString refusal = QStringLiteral(
            "The name is too long: it takes 257 bytes, and a file name here can take at most 255.");
        QCOMPARE(s->saveAs(target).message, refusal);
        QCOMPARE(s->duplicateTo(target, QStringLiteral("Twin")).message, refusal);
        QCOMPARE(ProjectSession::create(target, QStringLiteral("New"), AlbumSpec{}).status.message,
                 refusal);
        // Either the folder was not made at all or it is empty, so the refusal came before
        // anything was written in it.
        QVERIFY(!QFileInfo::exists(folder) ||
                QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QCOMPARE(s->state(), State::Saved);
    }

    // Two names of one file would let two sessions write it.
    void aHardLinkDoesNotOpenTheProjectTwice()
    {
        Session s = create(QStringLiteral("Linked"));
        const QString file = s->file().path();
        const QString hard = s->file().folder() + QStringLiteral("/hard.brevobook");
        // A hard link is a second name for the same file with no sign of which came first, unlike
        // a symbolic link, which can be followed to its target.
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()) ==
                0);
        const QString refusal = QStringLiteral(
            "hard.brevobook has another name on this disk (a hard link), so it could be open "
            "twice. Copy it to a file of its own and open the copy.");
        QCOMPARE(ProjectSession::open(hard).status.message, refusal);
        s.reset();
        // Still refused with the project closed, so it is the number of names that counts and not
        // a lock. Once the second name is removed, the file opens under the first.
        QCOMPARE(ProjectSession::open(hard).status.message, refusal);
        QVERIFY(QFile::remove(hard));
        QVERIFY(ProjectSession::open(file).ok());
    }

    void copiesOfAProjectWhosePhotographsWentAway_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("save as") << true;
        QTest::newRow("duplicate") << false;
    }

    void copiesOfAProjectWhosePhotographsWentAway()
    {
        QFETCH(bool, saveAs);
        Session s = create(QStringLiteral("Gone"));
        const QString assets = ProjectFile::assetsDirFor(s->file().path());
        QList<PhotoAsset> list;
        for (const QString& name :
             {QStringLiteral("kept.jpg"), QStringLiteral("one.jpg"), QStringLiteral("two.jpg")}) {
            PhotoAsset a = photo(assets + QLatin1Char('/') + name);
            a.storageMode = StorageMode::Managed;
            QVERIFY(test::writeFile(a.sourcePath, name.toUtf8()));
            list.append(a);
        }
        QCOMPARE(s->addAssets(list), 3);
        QVERIFY(s->save().ok);
        // The drive took the photographs with it; a file of another picture
        // already holds one of their names in the new project's folder.
        const QString away = path(QStringLiteral("gone-away-%1").arg(saveAs));
        // The file is moved out of the project, to be found again later in the test. The third one
        // is deleted for good, and only one of the three is left to copy.
        QVERIFY(
            QDir().rename(assets + QStringLiteral("/one.jpg"), away + QStringLiteral("-one.jpg")));
        QVERIFY(QFile::remove(assets + QStringLiteral("/two.jpg")));
        const QString target = path(QStringLiteral("gone-%1/New.brevobook").arg(saveAs));
        const QString newAssets = ProjectFile::assetsDirFor(target);
        QVERIFY(test::writeFile(newAssets + QStringLiteral("/two.jpg"), "another picture"));

        // Starts at a value that no count can have, so a copy that did not report would be
        // noticed.
        int uncopied = -1;
        const Status written = saveAs ? s->saveAs(target, &uncopied)
                                      : s->duplicateTo(target, QStringLiteral("New"), &uncopied);
        QVERIFY2(written.ok, qPrintable(written.message));
        QCOMPARE(uncopied, 2);
        // After Save As the session itself is the copy; a duplicate has to be opened. The rest of
        // the test then treats both alike.
        Session copy = saveAs ? std::move(s) : std::move(*ProjectSession::open(target).value);
        QCOMPARE(copy->file().path(), target);
        QCOMPARE(copy->assets().size(), 3);
        QCOMPARE(test::readFile(copy->resolvePath(copy->assets().at(0))), QByteArray("kept.jpg"));
        QVERIFY(copy->resolvePath(copy->assets().at(1)).isEmpty());
        // The new folder already had a two.jpg, of 15 bytes where the record says 10. It is
        // neither shown as the photograph nor written over.
        QVERIFY(copy->resolvePath(copy->assets().at(2)).isEmpty());
        QCOMPARE(test::readFile(newAssets + QStringLiteral("/two.jpg")),
                 QByteArray("another picture"));

        // Relinking finds them where they turn up again.
        const QString found = path(QStringLiteral("found-%1").arg(saveAs));
        QVERIFY(QDir().mkpath(found));
        QVERIFY(
            QDir().rename(away + QStringLiteral("-one.jpg"), found + QStringLiteral("/one.jpg")));
        // Ten bytes, the size photo() puts into each record. The other file has 7 bytes and is
        // still found, as the only one of its name.
        QVERIFY(test::writeFile(found + QStringLiteral("/two.jpg"), "0123456789"));
        QCOMPARE(copy->relink(test::recordsOf(relinkCandidates(*copy, found))), 2);
        QCOMPARE(test::readFile(copy->resolvePath(copy->assets().at(1))), QByteArray("one.jpg"));
    }

    void aLockLeftByAProgramThatEndedIsTakenOver()
    {
        Session s = create(QStringLiteral("Crashed"));
        const QString file = s->file().path();
        const QString lock = ProjectLock::pathFor(file);
        // Read while the session is open, as its lock is removed when it closes. Only the process
        // number on the first line is then exchanged, so program and host stay right.
        QByteArray content = test::readFile(lock);
        QVERIFY(!content.isEmpty());
        s.reset();
        QVERIFY(!QFileInfo::exists(lock));

        // The kernel gives out process ids below pid_max only, so no program
        // runs under that one (and none is started: ThreadSanitizer's runtime
        // cannot follow the clone Qt starts programs with).
        const QByteArray pidMax =
            test::readFile(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed();
        QVERIFY(pidMax.toLongLong() > 0);
        content.replace(0, content.indexOf('\n'), pidMax);
        QVERIFY(test::writeFile(lock, content));
        auto opened = ProjectSession::open(file);
        QVERIFY2(opened.ok(), qPrintable(opened.status.message));
    }

    // Photographs and relinking

    void addAssetsTakesEachFileOnce()
    {
        Session s = create(QStringLiteral("Adding"));
        QSignalSpy about(s.get(), &ProjectSession::assetsAboutToBeAppended);
        QSignalSpy appended(s.get(), &ProjectSession::assetsAppended);
        QCOMPARE(s->addAssets({}), 0);
        // A record without a path names no file, so it is not taken, and an import of nothing must
        // not send a signal or make the project modified.
        QCOMPARE(s->addAssets({PhotoAsset{}}), 0);
        QCOMPARE(about.count() + appended.count(), 0);
        QCOMPARE(s->state(), State::Saved);

        QStringList letters;
        for (char c = 'a'; c < 'a' + 10; ++c)
            letters.append(QString(QLatin1Char(c)));
        const QStringList first = addPhotos(*s, letters);
        QCOMPARE(first.size(), 10);
        PhotoAsset reused = photo(inProject(*s, QStringLiteral("photos/x.jpg")));
        reused.id = first[0];
        const PhotoAsset twice = photo(inProject(*s, QStringLiteral("photos/y.jpg")));
        const PhotoAsset other = photo(path(QStringLiteral("elsewhere/z.jpg")));
        const PhotoAsset again = photo(inProject(*s, QStringLiteral("photos/a.jpg")));
        // Of the five, three are taken: x.jpg, y.jpg once, and z.jpg. The second y.jpg is a repeat
        // within the list and a.jpg is in the project already. They land at positions 10 to 12,
        // which is the range announced before they are added.
        QCOMPARE(s->addAssets({reused, twice, twice, other, again}), 3);
        QCOMPARE(about.last(), QVariantList({10, 12}));
        QCOMPARE(s->assets().size(), 13);
        // The record came with the id of another photograph and was given a new one, as an id may
        // belong to one photograph only.
        QVERIFY(s->assets().at(10).id != first[0]);
        QCOMPARE(s->assets().at(12).sortIndex, 12);
        QCOMPARE(s->index().value(s->assets().at(11).id), 11);
        QCOMPARE(s->assets().at(10).relativePath, QStringLiteral("photos/x.jpg"));
        // z.jpg lies outside the project's folder, so it has no path relative to it; x.jpg lies
        // inside and has one.
        QVERIFY(s->assets().at(12).relativePath.isEmpty());
    }

    void removalEmptiesFramesAndBinsUndoably()
    {
        QStringList p;
        QString bin;
        Session s = framedProject(p, bin);
        QVERIFY(s);
        QSignalSpy album(s.get(), &ProjectSession::albumChanged);
        QSignalSpy bins(s.get(), &ProjectSession::binsChanged);
        // Removing an id that is not in the project makes no step, so the last one is still that
        // of the prepared frame. Mixed with a real id, as below, it is passed over.
        s->removeAssets(ids({QStringLiteral("nobody")}));
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Add Frame"));

        s->removeAssets(ids({p[0], QStringLiteral("nobody")}));
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Remove Photograph"));
        QCOMPARE(s->assets().size(), 2);
        QCOMPARE(s->album().spreads[0].layers.size(), 1);
        // The frame stays on the page and only loses its photograph, so its place and size are
        // still there for the undo or for another picture.
        QVERIFY(s->album().spreads[0].layers[0].asset.isEmpty());
        QCOMPARE(s->bins()[0].assetIds, ids({p[1]}));
        QCOMPARE(album.count(), 1);
        QCOMPARE(bins.count(), 1);

        s->undoStack().undo();
        QCOMPARE(s->assets().size(), 3);
        // The photograph returns to its old position at the front and is not added at the end.
        QCOMPARE(s->assets().at(0).id, p[0]);
        QCOMPARE(s->album().spreads[0].layers[0].asset, p[0]);
        QCOMPARE(s->bins()[0].assetIds, ids({p[0], p[1]}));
        QCOMPARE(s->state(), State::Modified);

        s->undoStack().redo();
        QVERIFY(s->album().spreads[0].layers[0].asset.isEmpty());
        QCOMPARE(s->bins()[0].assetIds, ids({p[1]}));

        s->removeAssets(ids({p[1], p[2]}));
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Remove Photographs"));
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QVERIFY(back->assets().isEmpty());
        QVERIFY(back->bins()[0].assetIds.isEmpty());
    }

    void undoingARemovalAfterTheFileCameBackStillSaves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("re-imported") << QStringLiteral("import");
        QTest::newRow("re-imported with the old id") << QStringLiteral("same id");
        QTest::newRow("relinked") << QStringLiteral("relink");
    }

    void undoingARemovalAfterTheFileCameBackStillSaves()
    {
        QFETCH(QString, how);
        QStringList p;
        QString bin;
        Session s = framedProject(p, bin);
        QVERIFY(s);
        const PhotoAsset removed = s->assets().at(0);
        // Relinking looks at the file on the disk, so it has to exist; an import takes the record
        // as it is.
        QVERIFY(test::writeFile(removed.sourcePath, "a photo"));
        s->removeAssets(ids({p[0]}));
        if (how == QLatin1String("relink")) {
            QCOMPARE(s->relink(test::recordsOf({{p[2], removed.sourcePath}})), 1);
        } else {
            PhotoAsset again = photo(removed.sourcePath);
            if (how == QLatin1String("same id")) again.id = removed.id;
            QCOMPARE(s->addAssets({again}), 1);
        }
        // Neither an import nor a relink makes a step, so the last one is still the removal. Its
        // file has meanwhile come back under another record, and putting the old one back would
        // give the project two records of one file.
        s->undoStack().undo();

        // In the row with the old id, this also shows that the new import was given an id of its
        // own and did not take over the removed photograph's.
        QCOMPARE(s->index().contains(removed.id), false);
        QVERIFY(!s->bins()[0].assetIds.contains(removed.id));
        QVERIFY(s->album().spreads[0].layers[0].asset.isEmpty());
        const Status saved = s->save();
        QVERIFY2(saved.ok, qPrintable(saved.message));
        const QList<PhotoAsset> assets = s->assets();
        Session back = reopen(s);
        QCOMPARE(back->assets(), assets);
        QCOMPARE(back->bins()[0].assetIds, ids({p[1]}));
        back->setStars(ids({back->assets().at(0).id}), 1);
        QVERIFY(back->save().ok);
    }

    void resolvePathFallsBackBelowTheProjectFolder()
    {
        Session s = create(QStringLiteral("Resolve"));
        const QString inside = inProject(*s, QStringLiteral("Resolve.assets/r.jpg"));
        // Ten bytes, as in the record that photo() makes. The file's time differs from the
        // record's, so the size alone has to be enough to accept it.
        QVERIFY(test::writeFile(inside, QByteArray(10, 'r')));
        PhotoAsset a = photo(path(QStringLiteral("gone/r.jpg")));
        a.relativePath = QStringLiteral("Resolve.assets/r.jpg");
        QCOMPARE(s->resolvePath(a), inside);
        a.sourcePath = inside;
        QCOMPARE(s->resolvePath(a), inside);
        a.sourcePath = path(QStringLiteral("gone/r.jpg"));
        a.relativePath.clear();
        // Without a relative path there is nowhere else to look, and the answer is an empty path.
        QVERIFY(s->resolvePath(a).isEmpty());
        // Found by that name alone, another picture of another size and time
        // is not the photograph; one of its size, copied without its time, is.
        a.relativePath = QStringLiteral("Resolve.assets/r.jpg");
        QVERIFY(writeOtherPicture(inside));
        QVERIFY(s->resolvePath(a).isEmpty());
        QVERIFY(test::writeFile(inside, QByteArray(10, 'c')));
        QCOMPARE(s->resolvePath(a), inside);
    }

    void relinkCandidatesPreferTheRightSize_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        // The position of the file to be proposed, or -1 when there should be none. Of several
        // files with the name, only one of the right size settles the matter; a single file is
        // proposed even with another size.
        QTest::addColumn<int>("expected");
        QTest::newRow("one of two has the size") << QList<int>{3, 10} << 1;
        QTest::newRow("both have the size") << QList<int>{10, 10} << -1;
        QTest::newRow("neither has the size") << QList<int>{3, 4} << -1;
        QTest::newRow("a single file of another size") << QList<int>{3} << 0;
    }

    void relinkCandidatesPreferTheRightSize()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, expected);
        Session s = create(QStringLiteral("Relink"));
        const QStringList p = addPhotos(*s, {QStringLiteral("lost")});
        QTemporaryDir found;
        QStringList files;
        for (int i = 0; i < sizes.size(); ++i) {
            // The files are called LOST.JPG and the photograph lost.jpg, so the names have to
            // match without regard to case, and in folders below the one searched.
            files.append(found.filePath(QStringLiteral("sub%1/LOST.JPG").arg(i)));
            QVERIFY(test::writeFile(files.last(), QByteArray(sizes[i], 'x')));
        }
        const auto candidates = relinkCandidates(*s, found.path());
        if (expected < 0) {
            QVERIFY(candidates.isEmpty());
        } else {
            QCOMPARE(candidates.value(p[0]), files[expected]);
        }
        QVERIFY(relinkCandidates(*s, path(QStringLiteral("no such folder"))).isEmpty());
    }

    void relinkNeverProposesAFileInUse()
    {
        Session s = create(QStringLiteral("InUse"));
        const QString used = inProject(*s, QStringLiteral("used/a.jpg"));
        QVERIFY(test::writeFile(used, QByteArray(10, 'x')));
        // The second photograph is missing and has the same name and size as the file found, which
        // would be a perfect match. As the first photograph uses that file already, it must not be
        // proposed.
        s->addAssets({photo(used), photo(inProject(*s, QStringLiteral("gone/a.jpg")))});
        QVERIFY(relinkCandidates(*s, inProject(*s, QStringLiteral("used"))).isEmpty());
    }

    void relinkUpdatesTheFileFacts()
    {
        Session s = create(QStringLiteral("Moved"));
        const QStringList p = addPhotos(*s, {QStringLiteral("old")});
        const QString folder = inProject(*s, QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(s->save().ok);
        // A folder is no photograph, and the second id is unknown; the path the photograph has
        // already is no change either. None of the three counts or makes the project modified.
        QCOMPARE(s->relink(test::recordsOf({{p[0], folder}, {p[0] + QStringLiteral("x"), folder}})),
                 0);
        QCOMPARE(s->relink(test::recordsOf({{p[0], s->assets().at(0).sourcePath}})), 0);
        QCOMPARE(s->state(), State::Saved);

        const QString raw = inProject(*s, QStringLiteral("Moved.assets/IMG_7.CR2"));
        QVERIFY(test::writeFile(raw, QByteArray(42, 'r')));
        QSignalSpy locations(s.get(), &ProjectSession::locationsChanged);
        // All that depends on the file is read anew: name, format, size, relative path, and the
        // kind, which the extension CR2 makes a raw photograph. The marks and the id are not part
        // of it.
        QCOMPARE(s->relink(test::recordsOf({{p[0], raw}})), 1);
        QCOMPARE(locations.count(), 1);
        const PhotoAsset a = s->assets().at(0);
        QCOMPARE(a.sourcePath, raw);
        QCOMPARE(a.relativePath, QStringLiteral("Moved.assets/IMG_7.CR2"));
        QCOMPARE(a.fileName, QStringLiteral("IMG_7.CR2"));
        QCOMPARE(a.format, QStringLiteral("cr2"));
        QCOMPARE(a.kind, PhotoKind::Raw);
        QCOMPARE(a.fileSize, 42);
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->assets().at(0), a);
    }

    void relinkTakesOnlyPhotographs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("no extension") << "IMG_0001";
        QTest::newRow("text") << "notes.txt";
    }
    void relinkTakesOnlyPhotographs()
    {
        QFETCH(QString, file);
        Session s = create(QStringLiteral("Unknown"));
        const QStringList p = addPhotos(*s, {QStringLiteral("old")});
        QVERIFY(s->save().ok);
        const QString target = inProject(*s, QStringLiteral("found/") + file);
        // The file exists and can be read, so it can only be its name that rules it out: without
        // the extension of a picture it is not taken.
        QVERIFY(test::writeFile(target, "bytes"));
        QCOMPARE(s->relink(test::recordsOf({{p[0], target}})), 0);
        QCOMPARE(s->state(), State::Saved);
    }

    // Albums, documents and export history

    void albumCommitsAreUndoableAndFollowedBySettings()
    {
        Session s = create(QStringLiteral("Book"));
        s->ensureAlbum();
        QVERIFY(s->save().ok);
        QSignalSpy album(s.get(), &ProjectSession::albumChanged);
        // Setting the album to what it is already makes no step and no signal, and the project
        // stays saved.
        QVERIFY(s->setAlbum(s->album(), QStringLiteral("Nothing")).ok);
        QCOMPARE(album.count(), 0);
        QVERIFY(!s->undoStack().canUndo());
        QCOMPARE(s->state(), State::Saved);

        QStringList order;
        connect(s.get(), &ProjectSession::infoChanged, this,
                [&]() { order.append(QStringLiteral("info")); });
        connect(s.get(), &ProjectSession::albumChanged, this,
                [&]() { order.append(QStringLiteral("album")); });
        Album wider = s->album();
        wider.pageWidthMm = 300;
        QVERIFY(s->setAlbum(wider, QStringLiteral("Album Size")).ok);
        // The project's settings follow the album's page size, and they are announced first, so
        // whoever listens to the album finds the settings already up to date.
        QCOMPARE(order, QStringList({QStringLiteral("info"), QStringLiteral("album")}));
        QCOMPARE(s->spec().widthMm, 300.0);
        s->undoStack().undo();
        // An undo takes back both together, to the default of 254 mm.
        QCOMPARE(s->spec().widthMm, 254.0);
        QCOMPARE(s->album().pageWidthMm, 254.0);
        s->undoStack().redo();
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->spec().widthMm, 300.0);
        QCOMPARE(back->album().pageWidthMm, 300.0);
    }

    void documentValuesTheFileRefusesAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank name") << QStringLiteral("name") << QStringLiteral("needs a name");
        QTest::newRow("dpi 29") << QStringLiteral("dpi29") << QStringLiteral("30 and 2400 dpi");
        QTest::newRow("dpi 2401") << QStringLiteral("dpi2401") << QStringLiteral("30 and 2400 dpi");
        QTest::newRow("no slides") << QStringLiteral("slides0") << QStringLiteral("1 to 20 slides");
        QTest::newRow("21 slides")
            << QStringLiteral("slides21") << QStringLiteral("1 to 20 slides");
        QTest::newRow("negative bleed")
            << QStringLiteral("bleed") << QStringLiteral("cannot be negative");
        QTest::newRow("NaN width")
            << QStringLiteral("width") << QStringLiteral("greater than zero");
        QTest::newRow("unknown kind") << QStringLiteral("kind") << QStringLiteral("not a kind");
        QTest::newRow("page of another document")
            << QStringLiteral("page") << QStringLiteral("already belongs");
        QTest::newRow("two pages, one id")
            << QStringLiteral("twin pages") << QStringLiteral("share one id");
    }

    void documentValuesTheFileRefusesAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        Session s = create(QStringLiteral("Checks"));
        s->ensureAlbum();
        QVERIFY(s->addDocument(document(QStringLiteral("c1"), QStringLiteral("carousel")),
                               QStringLiteral("New Carousel")) == QStringLiteral("c1"));
        QVERIFY(s->save().ok);
        const int steps = s->undoStack().count();

        Album bad = s->album();
        Album badCarousel = document(QStringLiteral("c2"), QStringLiteral("carousel"));
        // Each row spoils the open album and a new carousel in the same way, so that changing and
        // adding a document are shown to keep the same rules.
        for (Album* d : {&bad, &badCarousel}) {
            if (field == QLatin1String("name")) d->name = QStringLiteral("  ");
            if (field == QLatin1String("dpi29")) d->dpi = 29;
            if (field == QLatin1String("dpi2401")) d->dpi = 2401;
            if (field == QLatin1String("slides0")) d->slides = 0;
            if (field == QLatin1String("slides21")) d->slides = 21;
            if (field == QLatin1String("bleed")) d->bleedMm = -1;
            if (field == QLatin1String("width")) d->pageWidthMm = std::nan("");
            if (field == QLatin1String("kind") && d == &badCarousel)
                d->kind = QStringLiteral("poster");
            if (field == QLatin1String("kind") && d == &bad) d->kind = QStringLiteral("book");
            // This page belongs to the carousel added above. A page id may be in one document
            // only, as two documents sharing it would be one page in the file.
            if (field == QLatin1String("page"))
                d->spreads.append(s->otherDocuments()[0].spreads[0]);
            if (field == QLatin1String("twin pages")) d->spreads.append(d->spreads[0]);
        }
        QSignalSpy album(s.get(), &ProjectSession::albumChanged);
        QSignalSpy documents(s.get(), &ProjectSession::documentsChanged);
        const Status refused = s->setAlbum(bad, QStringLiteral("Bad"));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains(expected), qPrintable(refused.message));
        QVERIFY(s->addDocument(badCarousel, QStringLiteral("New Carousel")).isEmpty());
        QVERIFY(!s->lastRefusal().isEmpty());
        QCOMPARE(album.count() + documents.count(), 0);
        // A refusal leaves nothing behind: no signal, no step, and a project that is still saved.
        QCOMPARE(s->undoStack().count(), steps);
        QCOMPARE(s->state(), State::Saved);
        const bool pagesOnly =
            field == QLatin1String("page") || field == QLatin1String("twin pages");
        // checkDocument() looks at a single document and passes both rows about page ids, which
        // only the session refuses. A caller that relies on it alone has to know this.
        QCOMPARE(checkDocument(badCarousel).ok, pagesOnly);
    }

    void theAlbumPlaceholderIsNeverEditedSilently()
    {
        Session s = create(QStringLiteral("Holder"));
        QVERIFY(s->album().id.isEmpty());
        // A copy of the placeholder, which has no id yet. Taking a change to it would mean storing
        // a document that cannot be told from others, so it is refused with a reason.
        Album edit = s->album();
        edit.spreads.append(AlbumSpread{});
        const Status refused = s->setAlbum(edit, QStringLiteral("Add Spread"));
        QVERIFY(!refused.ok);
        QVERIFY(refused.message.contains(QStringLiteral("no id")));
        QCOMPARE(s->state(), State::Saved);
        QVERIFY(!s->undoStack().canUndo());

        QSignalSpy documents(s.get(), &ProjectSession::documentsChanged);
        s->ensureAlbum();
        // Making the first album is announced once and makes no step, so that an undo cannot take
        // the project's only album away.
        QCOMPARE(documents.count(), 1);
        QVERIFY(!s->album().id.isEmpty());
        QCOMPARE(s->album().name, QStringLiteral("Holder"));
        QCOMPARE(s->album().spreads.size(), 1);
        QCOMPARE(s->documentOrder(), QStringList({s->album().id}));
        QVERIFY(!s->undoStack().canUndo());
        edit = s->album();
        edit.spreads[0].background = QStringLiteral("#000000");
        QVERIFY(s->setAlbum(edit, QStringLiteral("Background")).ok);
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->album().spreads[0].background, QStringLiteral("#000000"));
    }

    void documentsAreAddedActivatedAndRemoved()
    {
        Session s = create(QStringLiteral("Social"));
        QCOMPARE(s->addDocument(document(QStringLiteral("c1"), QStringLiteral("carousel")),
                                QStringLiteral("New Carousel")),
                 QStringLiteral("c1"));
        QVERIFY(s->addDocument(document(QStringLiteral("c1"), QStringLiteral("carousel")),
                               QStringLiteral("Again"))
                    .isEmpty());
        // An album cannot be added this way even while there is none: ensureAlbum() makes the one
        // main album.
        QVERIFY(s->addDocument(document(QStringLiteral("a9"), QStringLiteral("album")),
                               QStringLiteral("Album"))
                    .isEmpty());
        QVERIFY(s->activateDocument(QStringLiteral("c1")));
        QVERIFY(s->album().id == QStringLiteral("c1"));

        s->ensureAlbum();
        // The main album is made and put at the front of the order, but the document that was open
        // stays open.
        QCOMPARE(s->album().id, QStringLiteral("c1"));
        QCOMPARE(s->documentOrder().size(), 2);
        const QString mainId = s->documentOrder().first();
        QCOMPARE(s->documents().first().kind, QStringLiteral("album"));

        QSignalSpy album(s.get(), &ProjectSession::albumChanged);
        QVERIFY(s->activateDocument(QStringLiteral("c1")));
        // Activating the document that is active already is a success without a signal.
        QCOMPARE(album.count(), 0);
        QVERIFY(!s->activateDocument(QStringLiteral("nobody")));

        // The main album cannot be removed. Removing the active carousel, as below, makes the main
        // album active again.
        QVERIFY(!s->removeDocument(mainId, QStringLiteral("Delete")));
        QVERIFY(s->removeDocument(QStringLiteral("c1"), QStringLiteral("Delete Carousel")));
        QCOMPARE(s->album().id, mainId);
        QVERIFY(!s->hasDocument(QStringLiteral("c1")));
        QVERIFY(s->addDocument(document(QStringLiteral("k1"), QStringLiteral("collage")),
                               QStringLiteral("New Collage")) == QStringLiteral("k1"));
        // The first undo takes the new collage away, the second brings the deleted carousel back,
        // in its old place after the album.
        s->undoStack().undo();
        s->undoStack().undo();
        QCOMPARE(s->documentOrder(), QStringList({mainId, QStringLiteral("c1")}));
        s->activateAlbum();
        QCOMPARE(s->album().id, mainId);
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->documentOrder(), QStringList({mainId, QStringLiteral("c1")}));
        QCOMPARE(back->album().id, mainId);
    }

    void exportHistoryKeepsPendingAndRemovedRecords()
    {
        Session s = create(QStringLiteral("Exports"));
        ExportRecord first;
        first.status = QStringLiteral("ok");
        const QString stored = s->addExport(first);
        QVERIFY(!stored.isEmpty());
        QVERIFY(s->exports().first().createdAt.isValid());
        QVERIFY(s->save().ok);

        ExportRecord bad;
        // "done" is not one of the accepted states, so the record is refused and the reason can be
        // read afterwards. No signal is sent and nothing becomes pending.
        bad.status = QStringLiteral("done");
        QSignalSpy exports(s.get(), &ProjectSession::exportsChanged);
        QVERIFY(s->addExport(bad).isEmpty());
        QCOMPARE(s->lastRefusal(), checkExport(bad).message);
        QCOMPARE(exports.count(), 0);
        QCOMPARE(s->state(), State::Saved);
        QVERIFY(!checkExport(bad).ok);

        ExportRecord second;
        second.status = QStringLiteral("cancelled");
        // The id is in use already, so the new record gets another one; otherwise it would replace
        // the first.
        second.id = stored;
        const QString pending = s->addExport(second);
        QVERIFY(pending != stored);
        QCOMPARE(s->exports().first().id, pending);
        // This record was never saved and is simply forgotten, while the one removed below is in
        // the file and has to be deleted there by the next save.
        QVERIFY(s->removeExport(pending));
        QVERIFY(!s->removeExport(pending));
        QVERIFY(s->removeExport(stored));
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QVERIFY(back->exports().isEmpty());
    }

    // Marks, tags and capture facts

    void marksChangeOnlyWhatReallyChanges()
    {
        Session s = create(QStringLiteral("Marks"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(s->save().ok);
        const auto marks = [&](int i) { return s->assets().at(i).marks; };

        // More than 5 stars count as 5, and fewer than 0 as 0 further down. The next call asks for
        // 5 again, which is then no change.
        s->setStars(ids({p[0]}), 9);
        QCOMPARE(marks(0).stars, 5);
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Set Rating"));
        QVERIFY(s->save().ok);
        QSignalSpy changed(s.get(), &ProjectSession::marksChanged);
        s->setStars(ids({p[0], QStringLiteral("gone")}), 5);
        // Each of these calls has no effect: a colour in the wrong case, an unknown one, an eighth
        // of a turn, a full turn, a blank tag and one that is not there. None may send a signal or
        // make a step.
        s->setLabel(ids({p[0]}), QStringLiteral("Red"));
        s->setLabel(ids({p[0]}), QStringLiteral("pink"));
        s->rotate(ids({p[0]}), 45);
        s->rotate(ids({p[0]}), 360);
        s->addTag(ids({p[0]}), QStringLiteral("   "));
        s->removeTag(ids({p[0]}), QStringLiteral("absent"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(s->state(), State::Saved);

        s->setStars(ids({p[1]}), -2);
        QCOMPARE(marks(1).stars, 0);
        s->setFlag(ids({p[0]}), 7);
        QCOMPARE(marks(0).flag, 1);
        s->setFlag(ids({p[1]}), -3);
        QCOMPARE(marks(1).flag, -1);
        s->setLabel(ids({p[0], p[1]}), QStringLiteral("green"));
        s->setLabel(ids({p[0], p[1]}), QString());
        QVERIFY(marks(0).colorLabel.isEmpty());
        // A turn to the left from 0 gives 270, not -90, and another to the right brings it back to
        // 0. A turn by 135 counts as one quarter, 90, as only whole quarters are taken.
        s->rotate(ids({p[0]}), -90);
        QCOMPARE(marks(0).rotation, 270);
        s->rotate(ids({p[0]}), 90);
        QCOMPARE(marks(0).rotation, 0);
        s->rotate(ids({p[0]}), 135);
        QCOMPARE(marks(0).rotation, 90);
        s->rotate(ids({p[0]}), 90);
        s->undoStack().undo();
        QCOMPARE(marks(0).rotation, 90);
        QVERIFY(s->save().ok);

        changed.clear();
        // Takes back the turn by 135, the last step still applied. The signal names the one
        // photograph it concerned and no other.
        s->undoStack().undo();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).value<QSet<QString>>(), ids({p[0]}));
        QCOMPARE(s->state(), State::Modified);
    }

    void tagsAreTrimmedSortedAndRemovedInAnyCase()
    {
        Session s = create(QStringLiteral("Tags"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        s->addTag(ids({p[0]}), QStringLiteral("beach"));
        s->addTag(ids({p[1]}), QStringLiteral("zoo"));
        s->addTag(ids({p[1]}), QStringLiteral("Apple"));
        const int steps = s->undoStack().count();
        // The first photograph has "beach" already and keeps it in its own spelling; only the
        // second gets "Beach", without its spaces, and sorted in between "Apple" and "zoo". Both
        // together are one step.
        s->addTag(ids({p[0], p[1]}), QStringLiteral("  Beach "));
        QCOMPARE(s->undoStack().count(), steps + 1);
        QCOMPARE(s->assets().at(0).marks.tags, QStringList({QStringLiteral("beach")}));
        QCOMPARE(
            s->assets().at(1).marks.tags,
            QStringList({QStringLiteral("Apple"), QStringLiteral("Beach"), QStringLiteral("zoo")}));
        // Apple, zoo, beach and Beach: the list of all tags keeps two spellings of one word apart,
        // while removing a tag takes out both.
        QCOMPARE(s->allTags().size(), 4);
        s->removeTag(ids({p[0], p[1]}), QStringLiteral("BEACH"));
        QCOMPARE(s->allTags(), QStringList({QStringLiteral("Apple"), QStringLiteral("zoo")}));
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->allTags(), QStringList({QStringLiteral("Apple"), QStringLiteral("zoo")}));
    }

    void captureFactsAreStoredWithoutAStep()
    {
        Session s = create(QStringLiteral("Facts"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a")});
        QVERIFY(s->save().ok);
        QSignalSpy metadata(s.get(), &ProjectSession::metadataChanged);
        PhotoMetadata facts;
        facts.lens = QStringLiteral("50mm");
        facts.orientation = 6;
        // Facts for an id that is not in the project are dropped without a signal. Those for a
        // known photograph are stored but make no step, as they are read from the file and are not
        // the user's change.
        s->setMetadata({{QStringLiteral("unknown"), facts}});
        QCOMPARE(metadata.count(), 0);
        QCOMPARE(s->state(), State::Saved);
        s->setMetadata({{p[0], facts}});
        QCOMPARE(metadata.count(), 1);
        QVERIFY(!s->undoStack().canUndo());
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QVERIFY(back->assets().at(0).hasMetadata);
        QCOMPARE(back->assets().at(0).metadata, facts);
    }

    // Development edits, snapshots and history

    void editsRecordOnlyChangedRecipes()
    {
        Session s = create(QStringLiteral("Edits"));
        const QStringList p =
            addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        const QByteArray one("{\"v\":1,\"x\":1}");
        const QByteArray two("{\"v\":1,\"x\":2}");
        s->setEdits({{p[0], one}, {p[1], one}}, QStringLiteral("Develop"));
        QVERIFY(s->save().ok);
        QSignalSpy edits(s.get(), &ProjectSession::editsChanged);
        // One recipe is the same as before and the other id does not exist, so nothing is left to
        // store; the photograph's history must not grow either.
        s->setEdits({{p[0], one}, {QStringLiteral("gone"), two}}, QStringLiteral("Same"));
        QCOMPARE(edits.count(), 0);
        QCOMPARE(s->state(), State::Saved);
        QCOMPARE(s->assets().at(0).history.size(), 1);

        s->setEdits({{p[0], one}, {p[1], two}, {p[2], two}}, QStringLiteral("Sync"));
        QCOMPARE(edits.count(), 1);
        // The signal names only the two photographs that changed. The first was in the call too,
        // but with the recipe it has.
        QCOMPARE(edits.last().at(0).value<QSet<QString>>(), ids({p[1], p[2]}));
        QCOMPARE(s->assets().at(0).history.size(), 1);
        // All photographs changed in one call share one moment, so their histories show it as one
        // change.
        QCOMPARE(s->assets().at(1).history.last().createdAt,
                 s->assets().at(2).history.last().createdAt);
        QCOMPARE(s->assets().at(1).history.last().label, QStringLiteral("Sync"));
        s->undoStack().undo();
        QCOMPARE(s->assets().at(1).recipe, one);
        QVERIFY(s->assets().at(2).recipe.isEmpty());
        QVERIFY(s->assets().at(2).history.isEmpty());
        QCOMPARE(edits.last().at(0).value<QSet<QString>>(), ids({p[1], p[2]}));
        s->undoStack().redo();
        QVERIFY(s->save().ok);
        const QList<PhotoAsset> assets = s->assets();
        Session back = reopen(s);
        QCOMPARE(back->assets(), assets);
    }

    void historyKeeps100EntriesButEverySnapshot_data()
    {
        QTest::addColumn<int>("snapshotsFirst");
        QTest::addColumn<int>("plain");
        QTest::addColumn<int>("snapshotsAfter");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("snapshotsLeft");
        QTest::newRow("100 plain entries") << 0 << 100 << 0 << 100 << 0;
        QTest::newRow("snapshots at the oldest places") << 3 << 97 << 0 << 100 << 3;
        // The step just made stays even when every older entry is a snapshot.
        QTest::newRow("only snapshots") << 100 << 0 << 0 << 101 << 100;
        // Snapshots are kept beyond the limit of 100 when they are taken, so the history has 105
        // entries before the last edit and 106 with it. The six oldest plain ones then go, and 5
        // snapshots, 94 plain entries and the new one are left.
        QTest::newRow("five snapshots over 100") << 0 << 100 << 5 << 100 << 5;
    }

    void historyKeeps100EntriesButEverySnapshot()
    {
        QFETCH(int, snapshotsFirst);
        QFETCH(int, plain);
        QFETCH(int, snapshotsAfter);
        QFETCH(int, length);
        QFETCH(int, snapshotsLeft);
        Session s = create(QStringLiteral("History"));
        const QString id = addPhotos(*s, {QStringLiteral("a")}).first();
        int n = 0;
        const auto next = [&]() {
            return QByteArray("{\"v\":1,\"n\":") + QByteArray::number(++n) + "}";
        };
        // Taking a snapshot stores the recipe as it is, so each loop pass adds an entry without
        // changing the photograph.
        for (int i = 0; i < snapshotsFirst; ++i)
            s->addSnapshot(id, QStringLiteral("keep %1").arg(i));
        for (int i = 0; i < plain; ++i)
            s->setEdits({{id, next()}}, QStringLiteral("Step %1").arg(i));
        for (int i = 0; i < snapshotsAfter; ++i)
            s->addSnapshot(id, QStringLiteral("late %1").arg(i));
        QCOMPARE(s->assets().at(0).history.size(), snapshotsFirst + plain + snapshotsAfter);
        const QList<HistoryEntry> before = s->assets().at(0).history;

        const QByteArray last = next();
        s->setEdits({{id, last}}, QStringLiteral("Last"));
        const QList<HistoryEntry> history = s->assets().at(0).history;
        QCOMPARE(s->assets().at(0).recipe, last);
        QCOMPARE(history.size(), length);
        // A snapshot is told from a plain entry by the start of its label. The labels used for
        // plain entries here do not start that way.
        const auto snapshots =
            std::count_if(history.cbegin(), history.cend(), [](const HistoryEntry& e) {
                return e.label.startsWith(QStringLiteral("Snapshot: "));
            });
        QCOMPARE(int(snapshots), snapshotsLeft);
        QCOMPARE(history.last().label, QStringLiteral("Last"));
        if (plain == 0) {
            // With nothing but snapshots there is nothing to drop: all 100 are as before, and the
            // new entry makes 101.
            QCOMPARE(history.first(history.size() - 1), before);
        } else {
            QVERIFY(!std::any_of(history.cbegin(), history.cend(), [](const HistoryEntry& e) {
                return e.label == QLatin1String("Step 0");
            }));
        }
    }

    void snapshotsAreNamedKeptAndDeletedUndoably()
    {
        Session s = create(QStringLiteral("Snaps"));
        const QString id = addPhotos(*s, {QStringLiteral("a")}).first();
        s->setEdits({{id, QByteArray("{\"v\":1}")}}, QStringLiteral("Develop"));
        const int steps = s->undoStack().count();
        s->addSnapshot(id, QStringLiteral("    "));
        s->addSnapshot(QStringLiteral("gone"), QStringLiteral("Name"));
        QCOMPARE(s->undoStack().count(), steps);

        // The spaces in front are dropped before the name is cut, so all 80 characters that remain
        // are letters.
        s->addSnapshot(id, QStringLiteral("  ") + QString(100, QLatin1Char('n')));
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Snapshot"));
        const HistoryEntry taken = s->assets().at(0).history.last();
        QCOMPARE(taken.label, QStringLiteral("Snapshot: ") + QString(80, QLatin1Char('n')));
        QCOMPARE(taken.recipe, QByteArray("{\"v\":1}"));
        s->undoStack().undo();
        QCOMPARE(s->assets().at(0).history.size(), 1);
        s->undoStack().redo();
        QCOMPARE(s->assets().at(0).history.last(), taken);

        // Position 0 holds the plain entry "Develop", which is not a snapshot and cannot be
        // deleted; -1 and 2 lie outside the two entries there are. Only position 1 is a snapshot,
        // and removing it leaves the photograph's recipe alone.
        s->removeHistoryEntry(id, 0);
        s->removeHistoryEntry(id, -1);
        s->removeHistoryEntry(id, 2);
        QCOMPARE(s->assets().at(0).history.size(), 2);
        s->removeHistoryEntry(id, 1);
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Delete Snapshot"));
        QCOMPARE(s->assets().at(0).history.size(), 1);
        QCOMPARE(s->assets().at(0).recipe, QByteArray("{\"v\":1}"));
        s->undoStack().undo();
        QCOMPARE(s->assets().at(0).history.last(), taken);
    }

    // A name is shown as it reads: characters that turn text right to left
    // or hide it go, as control characters and line breaks do, by every door
    // a name comes in; a joiner stays only where a word or emoji is spelt
    // with it.
    void namesDropFormatAndControlCharacters_data()
    {
        // The seven doors are the places where a name is typed or handed in. All of them have to
        // give the same result, so that none forgets to clean the name.
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        struct Kind {
            const char* tag;
            QString name;
            QString kept;
        };
        const QList<Kind> kinds = {
            {"right-to-left override", QStringLiteral("Ann\u202Egpj.exe"),
             QStringLiteral("Anngpj.exe")},
            {"isolates and marks", QStringLiteral("\u2067Ann\u200F\u2069 Lee"),
             QStringLiteral("Ann Lee")},
            {"invisible space and joiner", QStringLiteral("An\u200Bn\u200D\uFEFF"),
             QStringLiteral("Ann")},
            {"joiners beside nothing shown", QStringLiteral("\u200CAnn \u200D\u200C Lee\u200D"),
             QStringLiteral("Ann Lee")},
            {"words and emoji spelt with joiners",
             QStringLiteral("\u0645\u06CC\u200C\u0631\u0648\u0645 ") +
                 QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
             QStringLiteral("\u0645\u06CC\u200C\u0631\u0648\u0645 ") +
                 QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467")},
            {"tag beyond the first plane", QStringLiteral("Ann") + QString::fromUcs4(U"\U000E0041"),
             QStringLiteral("Ann")},
            {"control characters", QStringLiteral("Ann\x1b[2J\u2028Lee"),
             QStringLiteral("Ann [2J Lee")},
            {"other scripts and signs",
             QStringLiteral("Åsa \u00e9t\u00e9 ") + QString::fromUcs4(U"\U0001F4F7"),
             QStringLiteral("Åsa \u00e9t\u00e9 ") + QString::fromUcs4(U"\U0001F4F7")},
        };
        for (const char* door : {"look, pack or snapshot", "project", "new project", "copy", "bin",
                                 "renamed bin", "tag"})
            for (const Kind& kind : kinds)
                QTest::addRow("%s: %s", door, kind.tag)
                    << QString::fromLatin1(door) << kind.name << kind.kept;
    }
    void namesDropFormatAndControlCharacters()
    {
        QFETCH(QString, door);
        QFETCH(QString, name);
        QFETCH(QString, kept);
        if (door == QLatin1String("look, pack or snapshot")) {
            // This door calls the cleaning itself, without a session; the others show that the
            // session applies it.
            QCOMPARE(names::cleaned(name), kept);
            return;
        }
        if (door == QLatin1String("new project")) {
            auto made = ProjectSession::create(
                path(QStringLiteral("named-%1/N.brevobook").arg(++m_projects)), name, AlbumSpec{});
            QVERIFY2(made.ok(), qPrintable(made.status.message));
            QCOMPARE((*made.value)->name(), kept);
            return;
        }
        Session s = create();
        QVERIFY(s);
        if (door == QLatin1String("project")) {
            s->setName(name);
            QCOMPARE(s->name(), kept);
        } else if (door == QLatin1String("copy")) {
            const QString target = path(QStringLiteral("named-%1/Copy.brevobook").arg(m_projects));
            QVERIFY(s->duplicateTo(target, name).ok);
            auto copy = ProjectSession::open(target);
            QVERIFY2(copy.ok(), qPrintable(copy.status.message));
            QCOMPARE((*copy.value)->name(), kept);
        } else if (door == QLatin1String("bin")) {
            QVERIFY(!s->createBin(name).isEmpty());
            QCOMPARE(s->bins().last().name, kept);
        } else if (door == QLatin1String("renamed bin")) {
            // The bin is made under a harmless name first, so that it is the renaming and not the
            // creation that has to clean the new one.
            QVERIFY(s->renameBin(s->createBin(QStringLiteral("Picks")), name));
            QCOMPARE(s->bins().last().name, kept);
        } else {
            const QStringList added = addPhotos(*s, {QStringLiteral("a")});
            s->addTag(ids({added.first()}), name);
            QCOMPARE(s->assets().first().marks.tags, QStringList{kept});
        }
    }

    // Bins

    void binNamesAreUniqueInAnyCase()
    {
        Session s = create(QStringLiteral("Bins"));
        QSignalSpy bins(s.get(), &ProjectSession::binsChanged);
        QVERIFY(s->createBin(QStringLiteral("   ")).isEmpty());
        const QString a = s->createBin(QStringLiteral(" Keepers "));
        QCOMPARE(s->bins().at(0).name, QStringLiteral("Keepers"));
        // The name is taken, though in other letters, so no bin is made and the id returned is
        // empty. Spaces around a name do not count either, as the one above shows.
        QVERIFY(s->createBin(QStringLiteral("KEEPERS")).isEmpty());
        const QString b = s->createBin(QStringLiteral("Maybe"));
        QCOMPARE(bins.count(), 2);
        QCOMPARE(s->undoStack().count(), 2);

        // Giving a bin the name it has succeeds without a step. Changing only its letter case is a
        // real change and allowed, since the only bin with that name is the bin itself.
        QVERIFY(s->renameBin(a, QStringLiteral("Keepers")));
        QVERIFY(!s->renameBin(a, QStringLiteral("maybe")));
        QVERIFY(!s->renameBin(QStringLiteral("nobody"), QStringLiteral("Other")));
        QVERIFY(!s->renameBin(a, QStringLiteral(" ")));
        QCOMPARE(s->undoStack().count(), 2);
        QVERIFY(s->renameBin(a, QStringLiteral("keepers")));
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Rename Bin"));
        QCOMPARE(bins.count(), 3);

        // The first undo takes back the new spelling, the second the bin "Maybe". The redo has to
        // bring that bin back under its old id, or later steps that name it would miss it.
        s->undoStack().undo();
        s->undoStack().undo();
        QCOMPARE(s->bins().size(), 1);
        s->undoStack().redo();
        QCOMPARE(s->bins().at(1).id, b);
    }

    void binMembershipAndDeletionAreUndoable()
    {
        Session s = create(QStringLiteral("Members"));
        const QStringList p = addPhotos(*s, {QStringLiteral("a"), QStringLiteral("b")});
        const QString first = s->createBin(QStringLiteral("First"));
        const QString middle = s->createBin(QStringLiteral("Middle"));
        s->createBin(QStringLiteral("Last"));
        s->addToBin(middle, ids({p[0], p[1]}));
        QVERIFY(s->save().ok);
        const int steps = s->undoStack().count();
        QSignalSpy bins(s.get(), &ProjectSession::binsChanged);
        // None of these changes anything: a photograph that is in the bin already, an unknown one,
        // unknown bins, and a photograph that the first bin does not hold.
        s->addToBin(middle, ids({p[0], QStringLiteral("nobody")}));
        s->addToBin(QStringLiteral("nobin"), ids({p[0]}));
        s->removeFromBin(first, ids({p[0]}));
        s->deleteBin(QStringLiteral("nobin"));
        QCOMPARE(s->undoStack().count(), steps);
        QCOMPARE(bins.count(), 0);
        QCOMPARE(s->state(), State::Saved);

        s->removeFromBin(middle, ids({p[0]}));
        QCOMPARE(s->undoStack().undoLabel(), QStringLiteral("Remove from Bin"));
        s->deleteBin(middle);
        QCOMPARE(s->bins().size(), 2);
        QCOMPARE(s->bins().at(1).name, QStringLiteral("Last"));
        QCOMPARE(bins.count(), 2);
        // Saved while the bin is missing, so its row is gone from the file. The undo then has to
        // make the next save write it again, with its place in the middle and the one member it
        // had when it was deleted.
        QVERIFY(s->save().ok);
        s->undoStack().undo();
        QCOMPARE(bins.count(), 3);
        QCOMPARE(s->state(), State::Modified);
        QCOMPARE(s->bins().at(1).id, middle);
        QCOMPARE(s->bins().at(1).assetIds, ids({p[1]}));
        QVERIFY(s->save().ok);
        Session back = reopen(s);
        QCOMPARE(back->bins().at(1).name, QStringLiteral("Middle"));
        QCOMPARE(back->bins().at(1).assetIds, ids({p[1]}));
    }
};

// The class is declared in a source file and not in a header, so the code that Qt's moc makes for
// it has to be included below, where the class is complete.
BREVO_TEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
