/*
 * Shows a session's photographs as a flat list for views, filtered and sorted. m_rows holds one
 * number per visible row, and that number is a position in the session's asset list, so the
 * photographs are not copied and every lookup goes through hasRow and assetAt. Session signals and
 * filter setters lead to computeRows, whose result is applied by changeRows or resetRows with the
 * smallest model signals that fit. Selection, current photograph, missing and used sets are kept
 * by photo id, because row numbers change with each new order. Thumbnail addresses and recipe
 * checks are cached by id and renewed when a photograph's data differs from what the cache saw.
 */
#include "photolistmodel.h"

#include "developsettings.h"
#include "foundation.h"
#include "projectsession.h"
#include "thumbnailprovider.h"

#include <algorithm>
#include <vector>

namespace brevo
{

namespace
{

// Announced together after a change of marks, so a view asks again for these values and leaves the
// thumbnail and file facts alone.
const QList<int> kMarkRoles = {PhotoListModel::StarsRole, PhotoListModel::ColorLabelRole,
                               PhotoListModel::FlagRole, PhotoListModel::UserRotationRole};

// Names that differ only in case, such as "Trip" and "trip", are put in a fixed order by the
// second, exact comparison. Without it their order would depend on the set's iteration, and
// rebuildOptions could take an unchanged list for a new one.
QStringList sortedCaseless(const QSet<QString>& set)
{
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end(), [](const QString& l, const QString& r) {
        const int c = l.compare(r, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : l < r;
    });
    return list;
}

} // namespace

PhotoListModel::PhotoListModel(QObject* parent) : QAbstractListModel(parent)
{
    // Imports append in batches and capture facts arrive in bursts: the
    // texts are ranked once things have been quiet for a moment.
    m_rankTimer.setSingleShot(true);
    // Starting a running timer again begins the wait anew, so a burst of changes less than 250 ms
    // apart leads to one ranking after the last of them.
    m_rankTimer.setInterval(250);
    connect(&m_rankTimer, &QTimer::timeout, this, &PhotoListModel::startRanking);
}

ProjectSession* PhotoListModel::session() const
{
    return m_session;
}

int PhotoListModel::totalCount() const
{
    return m_session ? int(m_session->assets().size()) : 0;
}

// Checks the row and also the asset position it holds: the session's list can have shrunk before
// m_rows is computed again, and such a row must read as absent.
bool PhotoListModel::hasRow(int row) const
{
    return m_session && row >= 0 && row < m_rows.size() &&
           m_rows.at(row) < m_session->assets().size();
}

// Gives an empty photograph for a row that does not exist, so callers can read fields without a
// check of their own. The reference points into the session's list and must not be kept across a
// change of that list.
const PhotoAsset& PhotoListModel::assetAt(int row) const
{
    static const PhotoAsset none;
    return hasRow(row) ? m_session->assets().at(m_rows.at(row)) : none;
}

int PhotoListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

// PhotoCell finds its fields by these names. A name changed here but not there leaves that field's
// role at -1, and the cell then shows an empty value without any error.
QHash<int, QByteArray> PhotoListModel::roleNames() const
{
    return {{AssetIdRole, "assetId"},
            {FileNameRole, "fileName"},
            {PathRole, "path"},
            {ThumbRole, "thumb"},
            {PixelWidthRole, "pixelWidth"},
            {PixelHeightRole, "pixelHeight"},
            {FormatRole, "format"},
            {IsRawRole, "isRaw"},
            {FileSizeRole, "fileSize"},
            {StorageRole, "storage"},
            {MissingRole, "missing"},
            {SelectedRole, "selected"},
            {StarsRole, "stars"},
            {ColorLabelRole, "colorLabel"},
            {FlagRole, "flag"},
            {UserRotationRole, "userRotation"},
            {EditedRole, "edited"},
            {UsedRole, "used"},
            {RecipeUnreadRole, "recipeUnread"}};
}

QVariant PhotoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !hasRow(index.row())) return {};
    const PhotoAsset& p = assetAt(index.row());
    switch (role) {
    case AssetIdRole:
        return p.id;
    case FileNameRole:
        return p.fileName;
    case PathRole:
        return p.sourcePath;
    case ThumbRole:
        return thumbFor(p);
    case PixelWidthRole:
        return p.width;
    case PixelHeightRole:
        return p.height;
    case FormatRole:
        return p.format.toUpper();
    case IsRawRole:
        return p.kind == PhotoKind::Raw;
    case FileSizeRole:
        return humanSize(p.fileSize);
    case StorageRole:
        return p.storageMode == StorageMode::Managed ? QStringLiteral("managed")
                                                     : QStringLiteral("referenced");
    case MissingRole:
        return m_missingIds.contains(p.id);
    case SelectedRole:
        return m_selectedIds.contains(p.id);
    case StarsRole:
        return p.marks.stars;
    case ColorLabelRole:
        return p.marks.colorLabel;
    case FlagRole:
        return p.marks.flag;
    case UserRotationRole:
        return p.marks.rotation;
    case EditedRole:
        // Edited and recipeUnread exclude each other: an empty recipe gives false for both, a
        // readable one counts as edited, and one that cannot be read counts only as unread.
        return !p.recipe.isEmpty() && recipeReads(p);
    case UsedRole:
        return m_usedIds.contains(p.id);
    case RecipeUnreadRole:
        return !recipeReads(p);
    default:
        return {};
    }
}

// Returns the cached picture address and rebuilds it only when path, recipe, file size or file
// time has changed. Views ask for this often, so the usual call ends after a few comparisons. A
// missing photograph gets an empty string, which a view can take as no picture.
QString PhotoListModel::thumbFor(const PhotoAsset& photo) const
{
    if (!m_session || m_missingIds.contains(photo.id)) return {};
    Thumb& t = m_thumbs[photo.id];
    // Photographs appended since the last missing-file check resolve here once.
    if (!t.resolved) {
        // An empty result is remembered too, so a file that cannot be found is not looked for on
        // each query. refreshMissing is what looks again.
        t.path = m_session->resolvePath(photo);
        t.resolved = true;
        t.url.clear();
    }
    // A shared recipe buffer is the same recipe; an equal copy is adopted so
    // the next query is the pointer test again.
    const bool sameRecipe =
        t.recipe.constData() == photo.recipe.constData() && t.recipe.size() == photo.recipe.size();
    // Different buffers may still hold equal bytes, so the contents are compared before the
    // address is dropped. Taking over the photograph's buffer costs no copy, as QByteArray shares
    // its data.
    if (!sameRecipe) {
        if (t.recipe != photo.recipe) t.url.clear();
        t.recipe = photo.recipe;
    }
    // A photograph without a valid file time counts as time 0, which keeps the comparison below
    // stable from one query to the next.
    const qint64 mtime = photo.fileMtime.isValid() ? photo.fileMtime.toMSecsSinceEpoch() : 0;
    if (t.fileSize != photo.fileSize || t.fileMtime != mtime) {
        t.fileSize = photo.fileSize;
        t.fileMtime = mtime;
        t.url.clear();
    }
    // A null address marks one that has to be made; every change above clears it to reach this
    // line. Without a path it stays null.
    if (t.url.isNull() && !t.path.isEmpty()) t.url = ThumbnailProvider::urlForPhoto(t.path, photo);
    return t.url;
}

// Parsing a recipe is done once per content and the outcome kept by photo id. An empty recipe
// counts as readable, since there is nothing in it that could fail.
bool PhotoListModel::recipeReads(const PhotoAsset& photo) const
{
    if (photo.recipe.isEmpty()) return true;
    RecipeRead& known = m_recipeReads[photo.id];
    const bool same = known.recipe.constData() == photo.recipe.constData() &&
                      known.recipe.size() == photo.recipe.size();
    if (!same) {
        // A new cache entry has an empty recipe, and empty recipes have returned above, so the
        // first query for a photograph comes through here and parses.
        if (known.recipe != photo.recipe) {
            bool ok = false;
            DevelopSettings::fromBytes(photo.recipe, &ok);
            known.reads = ok;
        }
        known.recipe = photo.recipe;
    }
    return known.reads;
}

// The folder is the text before the last slash: "a/b/c.jpg" gives "a/b", "/c.jpg" gives "/", and
// "c.jpg" gives ".". The result is never empty, because an empty folder filter means no filter.
QString PhotoListModel::folderKey(const PhotoAsset& photo)
{
    const QString& path = photo.sourcePath;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Year first with padded numbers makes text order the same as date order, which sortedCaseless
// relies on for the list of days. Without a valid capture time the key is empty, and
// rebuildOptions offers no choice for it.
QString PhotoListModel::dayKey(const PhotoAsset& photo)
{
    const QDateTime& t = photo.metadata.capturedAt;
    return t.isValid() ? t.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString PhotoListModel::cameraKey(const PhotoAsset& photo)
{
    return photo.metadata.cameraName();
}

// Covers the same filters that resetFilters puts back. The bin and the sort order are left out of
// both, and text made only of spaces counts as no filter.
bool PhotoListModel::filtersActive() const
{
    return !m_filterText.trimmed().isEmpty() || m_minStars > 0 || !m_labelFilter.isEmpty() ||
           m_flagFilter != QLatin1String("any") || !m_folderFilter.isEmpty() ||
           !m_dayFilter.isEmpty() || !m_cameraFilter.isEmpty() || m_missingOnly || m_unusedOnly;
}

void PhotoListModel::emitAllRows(const QList<int>& roles)
{
    // With no rows the last index would be row -1, an invalid index that dataChanged must not
    // carry.
    if (m_rows.isEmpty()) return;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

// A filter or sort change alters no photograph: rows that stay need no news.
void PhotoListModel::refilter()
{
    // changeRows emits selectionChanged itself when it changes anything, so it is emitted here
    // only in the other case and listeners hear it once.
    if (!changeRows(computeRows())) emit selectionChanged();
}

// Force is for a replaced asset list: the same row numbers may then stand for other photographs,
// so comparing them proves nothing. Without force, rows that come out the same get their marks and
// selection announced instead.
void PhotoListModel::rebuild(bool force)
{
    if (force ? resetRows(computeRows(), true) : changeRows(computeRows())) return;
    emitAllRows(kMarkRoles + QList<int>{SelectedRole});
    emit selectionChanged();
}

bool PhotoListModel::resetRows(QList<int> rows, bool force)
{
    if (!force && rows == m_rows) return false;
    beginResetModel();
    m_rows = std::move(rows);
    // Done inside the reset, so that views reading the selected role afterwards already get the
    // trimmed selection.
    keepSelectionInRows();
    endResetModel();
    emit countChanged();
    emit selectionChanged();
    return true;
}

// A filter or sort change mostly keeps the rows a view already has delegates
// for; a reset would make the view build every visible tile again.
bool PhotoListModel::changeRows(QList<int> rows)
{
    if (rows == m_rows) return false;
    const qsizetype oldCount = m_rows.size();
    const qsizetype total = m_session ? m_session->assets().size() : 0;
    const auto inRange = [total](int r) { return r >= 0 && r < total; };
    // Old rows can point past the end of a list that has since shrunk. The tables below are
    // indexed by asset position, so such rows would write outside them; a reset needs no
    // comparison.
    if (!std::all_of(m_rows.cbegin(), m_rows.cend(), inRange) ||
        !std::all_of(rows.cbegin(), rows.cend(), inRange))
        return resetRows(std::move(rows), true);
    std::vector<char> inOld(size_t(total), 0), inNew(size_t(total), 0);
    for (const int r : m_rows)
        inOld[size_t(r)] = 1;
    for (const int r : rows)
        inNew[size_t(r)] = 1;

    // Do the rows both lists hold come in the same order in each?
    bool sameOrder = true;
    // Walks both lists at once, skipping what only one of them holds. Old 0,1,3,4 against new
    // 0,2,3 agrees, as both have 0 before 3. Old 0,1,2 against new 2,0 fails at the first step,
    // since 2 is shared but is not the 0 expected.
    qsizetype j = 0;
    for (const int r : std::as_const(m_rows)) {
        if (!inNew[size_t(r)]) continue;
        while (j < rows.size() && !inOld[size_t(rows.at(j))])
            ++j;
        if (j == rows.size() || rows.at(j) != r) {
            sameOrder = false;
            break;
        }
        ++j;
    }
    // A view lays itself out again for each range that leaves or arrives:
    // clearing a narrow filter can bring back a thousand scattered ranges.
    // Many rows arriving or leaving before the ones in view would make it
    // build all its tiles anew.
    constexpr int kFewRanges = 16, kFewRows = 64;
    // A range begins at a row that leaves or arrives while the row before it does not. From old
    // 0,1,2,3,4 to new 0,3,4,7 the rows 1,2 form one range and 7 another: two ranges, three rows
    // moved.
    int ranges = 0, moved = 0;
    for (qsizetype i = 0; sameOrder && i < m_rows.size(); ++i) {
        const bool leaves = !inNew[size_t(m_rows.at(i))];
        moved += leaves;
        ranges += leaves && (i == 0 || inNew[size_t(m_rows.at(i - 1))]);
    }
    for (qsizetype i = 0; sameOrder && i < rows.size(); ++i) {
        const bool arrives = !inOld[size_t(rows.at(i))];
        moved += arrives;
        ranges += arrives && (i == 0 || inOld[size_t(rows.at(i - 1))]);
    }

    if (sameOrder && ranges <= kFewRanges && moved <= kFewRows) {
        // Removal runs from the end, so the positions still to be visited do not shift. Each pass
        // takes a whole run of leaving rows with one signal.
        for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
            if (inNew[size_t(m_rows.at(last))]) continue;
            qsizetype first = last;
            while (first > 0 && !inNew[size_t(m_rows.at(first - 1))])
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(last));
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
        // Insertion runs from the front. When it reaches a position, everything before it already
        // equals the new list, so the new list's positions are the right ones to announce.
        for (qsizetype first = 0; first < rows.size(); ++first) {
            if (inOld[size_t(rows.at(first))]) continue;
            qsizetype end = first + 1;
            while (end < rows.size() && !inOld[size_t(rows.at(end))])
                ++end;
            beginInsertRows(QModelIndex(), int(first), int(end) - 1);
            // The zeros only make room; the real numbers are copied over them before
            // endInsertRows, when views begin to read the new rows.
            m_rows.insert(first, end - first, 0);
            std::copy(rows.cbegin() + first, rows.cbegin() + end, m_rows.begin() + first);
            endInsertRows();
            // The loop's own step then moves on to the row after the inserted range.
            first = end - 1;
        }
    } else {
        // Taken for any change of order, and for changes with too many ranges or rows for separate
        // signals.
        recastRows(std::move(rows));
    }
    keepSelectionInRows();
    // A new order alone leaves the page's counts as they are.
    if (m_rows.size() != oldCount) emit countChanged();
    // Emitted even when the selected photographs are the same, because the current one may now be
    // at another row.
    emit selectionChanged();
    return true;
}

// The count changes once, at the end, and the rows then take their new
// photographs as a new order: a view lays out once and keeps its delegates,
// giving them other photographs. Indexes follow their photograph.
void PhotoListModel::recastRows(QList<int> rows)
{
    // Rows are added first or removed last, so the reordering between works on a list at least as
    // long as both. Old 0,1,2,3 to new 3,1 first becomes 3,1,2,3 and then loses its last two rows.
    // The caller has checked that every number lies within the session's list.
    const qsizetype oldSize = m_rows.size(), newSize = rows.size();
    if (newSize > oldSize) {
        beginInsertRows(QModelIndex(), int(oldSize), int(newSize) - 1);
        m_rows.append(rows.mid(oldSize));
        endInsertRows();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Maps an asset position to its new row, with -1 for photographs that are not shown any
    // longer.
    std::vector<int> newRow(size_t(m_session->assets().size()), -1);
    for (int row = 0; row < newSize; ++row)
        newRow[size_t(rows.at(row))] = row;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        // Must read m_rows before the copy below overwrites it, as this is where the old row still
        // leads to its old photograph. An index whose photograph has gone becomes invalid.
        const int row = hasRow(old.row()) ? newRow[size_t(m_rows.at(old.row()))] : -1;
        after.append(row >= 0 ? index(row) : QModelIndex());
    }
    // Rows past the new end keep their photographs until they are removed.
    std::copy(rows.cbegin(), rows.cend(), m_rows.begin());
    // Qt requires this between the two layout signals; otherwise views would keep selections and
    // current items on the old rows.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (newSize < oldSize) {
        beginRemoveRows(QModelIndex(), int(newSize), int(oldSize) - 1);
        m_rows.resize(newSize);
        endRemoveRows();
    }
}

// Drops selected photographs the rows no longer show and finds the current
// one's new row.
void PhotoListModel::keepSelectionInRows()
{
    // The anchor is a row number and means nothing after a change of rows, so it is cleared here
    // and set to the current photograph's row at the end.
    m_currentIndex = -1;
    m_anchorRow = -1;
    if (m_selectedIds.isEmpty() && m_currentAssetId.isEmpty()) return;
    QSet<QString> selected;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString& id = assetAt(row).id;
        if (m_selectedIds.contains(id)) selected.insert(id);
        if (!m_currentAssetId.isEmpty() && id == m_currentAssetId) m_currentIndex = row;
    }
    m_selectedIds = std::move(selected);
    // A current photograph that is filtered out is forgotten, so it does not become current again
    // when the filter is lifted.
    if (m_currentIndex < 0) m_currentAssetId.clear();
    m_anchorRow = m_currentIndex;
}

// Collects the folders, days and cameras found in the whole session, not just in the visible rows,
// so that choosing one filter value does not remove the others from the choices.
void PhotoListModel::rebuildOptions()
{
    QSet<QString> folders, days, cameras;
    if (m_session) {
        for (const PhotoAsset& p : m_session->assets()) {
            folders.insert(folderKey(p));
            if (QString day = dayKey(p); !day.isEmpty()) days.insert(day);
            if (QString camera = cameraKey(p); !camera.isEmpty()) cameras.insert(camera);
        }
    }
    QStringList f = sortedCaseless(folders), d = sortedCaseless(days), c = sortedCaseless(cameras);
    // Unchanged choices cannot have made a chosen filter value disappear, so the check of the
    // filters is skipped as well.
    if (f == m_folders && d == m_days && c == m_cameras) return;
    m_folders = std::move(f);
    m_days = std::move(d);
    m_cameras = std::move(c);
    emit optionsChanged();
    // A filter on a value no photograph has any longer would hide them all,
    // with no choice left to undo it.
    QList<Notice> cleared;
    // Clears the filter and only notes its signal. All three filters are settled before anything
    // is announced, and the rows are computed once for them together.
    const auto drop = [&cleared](QString& filter, const QStringList& options, Notice notice) {
        if (filter.isEmpty() || options.contains(filter)) return;
        filter.clear();
        cleared.append(notice);
    };
    drop(m_folderFilter, m_folders, &PhotoListModel::folderFilterChanged);
    drop(m_dayFilter, m_days, &PhotoListModel::dayFilterChanged);
    drop(m_cameraFilter, m_cameras, &PhotoListModel::cameraFilterChanged);
    if (cleared.isEmpty()) return;
    announce(cleared);
    refilter();
}

void PhotoListModel::refreshMissing()
{
    // With no paths found beforehand, each photograph is resolved here.
    refreshMissing({});
}

// Takes paths that were already looked up, keyed by photo id. Each is used only if the photograph
// still has the source path it was looked up for; otherwise the path is resolved again here.
void PhotoListModel::refreshMissing(const Located& located)
{
    QSet<QString> missing;
    QHash<QString, Thumb> thumbs;
    if (m_session) {
        for (const PhotoAsset& p : m_session->assets()) {
            const auto seen = located.constFind(p.id);
            const QString path = seen != located.cend() && seen->first == p.sourcePath
                                     ? seen->second
                                     : m_session->resolvePath(p);
            if (path.isEmpty()) missing.insert(p.id);
            // Entries whose path is unchanged keep their picture address. Building a new table
            // also drops the entries of photographs that have left the session.
            Thumb t = m_thumbs.value(p.id);
            if (!t.resolved || t.path != path) t = {true, path, p.recipe, 0, 0, QString()};
            thumbs.insert(p.id, t);
        }
    }
    // Stored before the comparison below, because a file can have moved to another path without
    // the set of missing photographs changing.
    m_thumbs = std::move(thumbs);
    if (missing == m_missingIds) return;
    m_missingIds = std::move(missing);
    emit missingChanged();
    // When only missing photographs are shown, the set decides which rows exist; otherwise the
    // rows stay and just two of their values change.
    if (m_missingOnly)
        rebuild(false);
    else
        emitAllRows({MissingRole, ThumbRole});
}

void PhotoListModel::refreshUsed()
{
    QSet<QString> used = m_session ? m_session->album().usedAssetIds() : QSet<QString>();
    // Many album changes use the same photographs as before; comparing the sets keeps those from
    // refreshing any row.
    if (used == m_usedIds) return;
    m_usedIds = std::move(used);
    emit usedChanged();
    if (m_unusedOnly)
        rebuild(false);
    else
        emitAllRows({UsedRole});
}

// Sets the filters back without emitting, and returns the signals of those that really changed.
// The caller announces them when the model is in a consistent state, which matters in setSession,
// where this runs inside a model reset.
QList<PhotoListModel::Notice> PhotoListModel::resetFilters()
{
    QList<Notice> changed;
    const auto reset = [&changed](auto& member, const auto& value, Notice notice) {
        if (member == value) return;
        member = value;
        changed.append(notice);
    };
    reset(m_filterText, QString(), &PhotoListModel::filterTextChanged);
    reset(m_minStars, 0, &PhotoListModel::minStarsChanged);
    reset(m_labelFilter, QString(), &PhotoListModel::labelFilterChanged);
    reset(m_flagFilter, QStringLiteral("any"), &PhotoListModel::flagFilterChanged);
    reset(m_folderFilter, QString(), &PhotoListModel::folderFilterChanged);
    reset(m_dayFilter, QString(), &PhotoListModel::dayFilterChanged);
    reset(m_cameraFilter, QString(), &PhotoListModel::cameraFilterChanged);
    reset(m_missingOnly, false, &PhotoListModel::missingOnlyChanged);
    reset(m_unusedOnly, false, &PhotoListModel::unusedOnlyChanged);
    return changed;
}

// Emits the particular signals first and then filterChanged once, however many filters changed
// together.
void PhotoListModel::announce(const QList<Notice>& changed)
{
    for (const Notice notice : changed)
        emit(this->*notice)();
    emit filterChanged();
}

// Also accepts null, which leaves an empty list. Everything tied to the old session is dropped
// within one model reset, and property signals wait until it has ended, so no listener reads a
// half-switched model.
void PhotoListModel::setSession(ProjectSession* session)
{
    beginResetModel();
    // Without this a previous session that lives on would still drive this model through its old
    // connections.
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    m_rows.clear();
    m_selectedIds.clear();
    m_missingIds.clear();
    m_thumbs.clear();
    m_recipeReads.clear();
    forgetSortKeys();
    m_currentIndex = -1;
    m_anchorRow = -1;
    m_currentAssetId.clear();
    QList<Notice> changed = resetFilters();
    // resetFilters leaves the bin alone, but a bin id belongs to its session and has to go with
    // it.
    if (!m_binFilter.isEmpty()) changed.append(&PhotoListModel::binFilterChanged);
    m_binFilter.clear();
    m_usedIds.clear();
    if (m_session) {
        connect(m_session, &ProjectSession::albumChanged, this, &PhotoListModel::refreshUsed);
        connect(m_session, &ProjectSession::assetsAppended, this, &PhotoListModel::afterAppend);
        // A replaced list makes what was cached from its photographs doubtful, so recipe checks
        // and sort keys go before the rows are computed, and the rows are reset by force.
        connect(m_session, &ProjectSession::assetsReset, this, [this] {
            m_recipeReads.clear();
            forgetSortKeys();
            rebuild(true);
            rebuildOptions();
            refreshMissing();
        });
        connect(m_session, &ProjectSession::marksChanged, this, &PhotoListModel::afterMarks);
        // The rows are not computed again here; only the values that depend on a recipe are
        // announced.
        connect(m_session, &ProjectSession::editsChanged, this, [this] {
            emitAllRows({ThumbRole, EditedRole, RecipeUnreadRole});
            emit selectionChanged();
        });
        // Choices come before rows, so a filter on a day or camera that has vanished is already
        // cleared when the rows are computed.
        connect(m_session, &ProjectSession::metadataChanged, this, [this] {
            forgetSortKeys();
            rebuildOptions();
            rebuild(false);
        });
        connect(m_session, &ProjectSession::binsChanged, this, &PhotoListModel::afterBins);
        connect(m_session, &ProjectSession::locationsChanged, this, [this] {
            forgetSortKeys();
            rebuildOptions();
            refreshMissing();
            rebuild(false);
            // A file written anew under its name has a new size and time, and
            // so a new picture address.
            emitAllRows({ThumbRole, FileSizeRole, PixelWidthRole, PixelHeightRole});
        });
        m_usedIds = m_session->album().usedAssetIds();
        m_rows = computeRows();
    }
    endResetModel();
    announce(changed);
    emit countChanged();
    emit selectionChanged();
    emit usedChanged();
    // These two emit signals of their own and may change rows, so they have to run after the reset
    // has ended.
    rebuildOptions();
    refreshMissing();
}

void PhotoListModel::afterAppend()
{
    forgetSortKeys();
    QList<int> rows = computeRows();
    const qsizetype old = m_rows.size();
    // If the old rows are an exact beginning of the new ones, only the end is announced: 0,1,2
    // becoming 0,1,2,3,4 inserts rows 3 to 4 and leaves selection and scroll position alone. The
    // size test comes first because std::equal would otherwise read past the end of a shorter
    // list. New photographs sorted in among the old lead to a reset.
    if (rows.size() > old && std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin())) {
        beginInsertRows(QModelIndex(), int(old), int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        emit countChanged();
    } else {
        resetRows(std::move(rows), true);
    }
    rebuildOptions();
}

// Only the rows of the changed photographs are announced when the visible
// rows stay as they were: a rating on one photograph of a large project must
// not make every view refresh every delegate.
void PhotoListModel::afterMarks(const QSet<QString>& ids)
{
    // Stars and labels order the photographs; tags are searched. Keys made
    // already are kept and their texts mended below; keys still being made
    // read the tags before this change, so they are made again, off this
    // thread too, rather than leaving the first search to make the texts here.
    if (m_ranking.isValid() && m_ranking.isFinished()) takeTextKeys();
    // Letting go of the future means its outdated result is not picked up later. The timer starts
    // again, so several quick changes of marks share one new ranking.
    if (m_ranking.isValid()) {
        m_ranking.cancel();
        m_ranking = {};
        m_rankTimer.start();
    }
    // The keys of the stored orders begin with the sort they belong to, so orders by other sorts
    // are kept.
    m_orders.removeIf([](const auto& order) {
        return order.key().startsWith(u"rating") || order.key().startsWith(u"label");
    });
    refreshSearchTexts(ids);
    // Rows that stay can still show changed marks.
    const bool rowsChanged = changeRows(computeRows());
    // Neighbouring changed rows share a signal: changes in rows 2, 3 and 7 send one for 2 to 3 and
    // one for 7. This runs after changeRows, so the numbers are those of the new rows.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!ids.contains(assetAt(row).id)) continue;
        int last = row;
        while (last + 1 < m_rows.size() && ids.contains(assetAt(last + 1).id))
            ++last;
        emit dataChanged(index(row), index(last), kMarkRoles);
        row = last;
    }
    if (!rowsChanged) emit selectionChanged();
}

// Clears a filter on a bin that no longer exists before the rows are computed. The rebuild happens
// in either case, since the photographs in a bin that remains may have changed.
void PhotoListModel::afterBins()
{
    if (!m_binFilter.isEmpty()) {
        const QList<Bin>& bins = m_session->bins();
        const bool exists = std::any_of(bins.cbegin(), bins.cend(),
                                        [this](const Bin& b) { return b.id == m_binFilter; });
        if (!exists) {
            m_binFilter.clear();
            announce({&PhotoListModel::binFilterChanged});
        }
    }
    rebuild(false);
}

// The common path of the setters. An equal value stops here, which also ends loops between two-way
// bindings. Listeners are told before the rows are computed, so during the signal the list still
// shows the old rows. The sort setters pass through as well and so also emit filterChanged.
template <typename T> void PhotoListModel::store(T& member, const T& value, Notice changed)
{
    if (member == value) return;
    member = value;
    announce({changed});
    refilter();
}

void PhotoListModel::setFilterText(const QString& text)
{
    store(m_filterText, text, &PhotoListModel::filterTextChanged);
}
void PhotoListModel::setMinStars(int stars)
{
    // Clamped before the comparison: 9 is stored as 5, and a following 7 is also 5 and changes
    // nothing.
    store(m_minStars, std::clamp(stars, 0, 5), &PhotoListModel::minStarsChanged);
}
void PhotoListModel::setLabelFilter(const QString& label)
{
    store(m_labelFilter, label, &PhotoListModel::labelFilterChanged);
}
void PhotoListModel::setFlagFilter(const QString& flag)
{
    // The value "any" stands for no flag filter, unlike the other text filters, where an empty
    // string does.
    store(m_flagFilter, flag, &PhotoListModel::flagFilterChanged);
}
void PhotoListModel::setBinFilter(const QString& binId)
{
    store(m_binFilter, binId, &PhotoListModel::binFilterChanged);
}
void PhotoListModel::setFolderFilter(const QString& folder)
{
    store(m_folderFilter, folder, &PhotoListModel::folderFilterChanged);
}
void PhotoListModel::setDayFilter(const QString& day)
{
    store(m_dayFilter, day, &PhotoListModel::dayFilterChanged);
}
void PhotoListModel::setCameraFilter(const QString& camera)
{
    store(m_cameraFilter, camera, &PhotoListModel::cameraFilterChanged);
}
void PhotoListModel::setMissingOnly(bool on)
{
    store(m_missingOnly, on, &PhotoListModel::missingOnlyChanged);
}
void PhotoListModel::setUnusedOnly(bool on)
{
    store(m_unusedOnly, on, &PhotoListModel::unusedOnlyChanged);
}
void PhotoListModel::setSortKey(const QString& key)
{
    store(m_sortKey, key, &PhotoListModel::sortKeyChanged);
}
void PhotoListModel::setSortDescending(bool on)
{
    store(m_sortDescending, on, &PhotoListModel::sortDescendingChanged);
}

// Resets all filters first and computes the rows once, where calling the setters one by one would
// do so for each filter that was set. The bin and sort order stay.
void PhotoListModel::clearFilters()
{
    if (!filtersActive()) return;
    announce(resetFilters());
    refilter();
}

} // namespace brevo
