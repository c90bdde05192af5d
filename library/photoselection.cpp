/*
 * Changes which photographs are selected, which one is current and where a range starts, and
 * gathers one row's details for display. Selected photographs are kept by id, while the current
 * photograph is kept as both row and id and the anchor as a row alone, so each change here has to
 * leave them agreeing. Clicks, steps and grid keys work out a target row and hand it to select(),
 * which updates the state and then announces it. Operations on many photographs write the ids
 * themselves and announce once at the end.
 */
#include "datetext.h"
#include "foundation.h"
#include "photolistmodel.h"
#include "projectsession.h"

#include <algorithm>

namespace brevo
{

// Called last, once ids, current row and anchor are all in place, because directly connected slots
// read them during the emit.
void PhotoListModel::selectionSet()
{
    emitAllRows({SelectedRole});
    emit selectionChanged();
}

int PhotoListModel::currentStars() const
{
    return hasRow(m_currentIndex) ? assetAt(m_currentIndex).marks.stars : 0;
}

QString PhotoListModel::currentLabel() const
{
    return hasRow(m_currentIndex) ? assetAt(m_currentIndex).marks.colorLabel : QString();
}

int PhotoListModel::currentFlag() const
{
    // Without a current row this gives 0, the same value an unflagged photograph has.
    return hasRow(m_currentIndex) ? assetAt(m_currentIndex).marks.flag : 0;
}

void PhotoListModel::select(int row, bool toggle, bool extend)
{
    if (!hasRow(row)) return;
    const QString& id = assetAt(row).id;
    // The anchor stays put while a range is extended, so later extensions pivot on it: from anchor
    // 4, extending to 7 selects 4 to 7, and then extending to 2 selects 2 to 4. With toggle the
    // range is added to what was selected. Without a valid anchor, extend is ignored and the row
    // is toggled or selected alone.
    if (extend && hasRow(m_anchorRow)) {
        if (!toggle) m_selectedIds.clear();
        for (int r = std::min(m_anchorRow, row); r <= std::max(m_anchorRow, row); ++r)
            m_selectedIds.insert(assetAt(r).id);
    } else if (toggle) {
        // remove() returns false when the id was not in the set, which is the case for adding it.
        // The row becomes current below even when this deselects it.
        if (!m_selectedIds.remove(id)) m_selectedIds.insert(id);
        m_anchorRow = row;
    } else {
        m_selectedIds = {id};
        m_anchorRow = row;
    }
    m_currentIndex = row;
    m_currentAssetId = id;
    selectionSet();
}

void PhotoListModel::makeCurrent(int row)
{
    if (!hasRow(row)) return;
    const QString& id = assetAt(row).id;
    if (!m_selectedIds.contains(id)) {
        select(row, false, false);
        return;
    }
    if (m_currentIndex == row) return;
    m_currentIndex = row;
    m_currentAssetId = id;
    m_anchorRow = row;
    // The set of selected ids is unchanged here, so the rows need no announcement of their
    // selected role.
    emit selectionChanged();
}

bool PhotoListModel::selectById(const QString& id)
{
    const auto find = [this, &id]() {
        for (int row = 0; row < count(); ++row)
            if (assetAt(row).id == id) return row;
        return -1;
    };
    int row = find();
    // Clearing the filters can change the row numbers, hence the second search. The filters stay
    // cleared even when the id is still not found.
    if (row < 0) {
        clearFilters();
        row = find();
    }
    if (row < 0) return false;
    select(row, false, false);
    return true;
}

int PhotoListModel::selectIds(const QStringList& ids)
{
    if (ids.isEmpty()) return 0;
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    const auto shown = [this, &wanted] {
        QList<int> rows;
        for (int row = 0; row < count(); ++row)
            if (wanted.contains(assetAt(row).id)) rows.append(row);
        return rows;
    };
    QList<int> rows = shown();
    const auto held = [this](const QString& id) { return m_session->index().contains(id); };
    // Only ids the project holds count as hidden. With three wanted, one of them unknown to the
    // project and two shown, 2 < 2 is false and the filters stay. The set has already merged
    // duplicate ids, which would otherwise raise the count.
    if (m_session && rows.size() < std::count_if(wanted.cbegin(), wanted.cend(), held)) {
        clearFilters();
        rows = shown();
    }
    // Returning before the clear below leaves the previous selection as it was when nothing can be
    // selected.
    if (rows.isEmpty()) return 0;
    m_selectedIds.clear();
    for (int row : rows)
        m_selectedIds.insert(assetAt(row).id);
    if (!m_selectedIds.contains(m_currentAssetId)) {
        m_currentIndex = rows.first();
        m_currentAssetId = assetAt(m_currentIndex).id;
    }
    m_anchorRow = m_currentIndex;
    selectionSet();
    return int(rows.size());
}

namespace
{
// Without a current row the first forward step lands on the first row and the
// first backward step on the last.
int stepBase(int current, int count, int delta)
{
    if (current >= 0) return current;
    // With 10 rows, a step of 1 goes from -1 to row 0, and a step of -1 from 10 to row 9.
    return delta <= 0 ? count : -1;
}

// Where a vertical move of `rows` rows in a grid of `columns` lands: it keeps
// the column, stops at the first row, and at the end of the list takes its
// last row's photograph in that column, or the last photograph where that
// row is short of it.
int rowTarget(int current, int count, int columns, int rows)
{
    // Needs at least one photograph and one column, which stepInGrid() ensures. With 10
    // photographs in 4 columns, moving down from 7 (row 1, column 3) aims at 2 * 4 + 3 = 11 and is
    // held to 9, the last one.
    if (current < 0) return rows > 0 ? 0 : count - 1;
    const int column = current % columns;
    const int lastRow = (count - 1) / columns;
    const int row = std::clamp(current / columns + rows, 0, lastRow);
    return std::min(row * columns + column, count - 1);
}
} // namespace

void PhotoListModel::step(int delta)
{
    // std::clamp needs its upper bound, count() - 1, to be no less than 0.
    if (m_rows.isEmpty()) return;
    const int base = stepBase(m_currentIndex, count(), delta);
    select(std::clamp(base + delta, 0, count() - 1), false, false);
}

void PhotoListModel::extendStep(int delta)
{
    if (m_rows.isEmpty()) return;
    const int base = stepBase(m_currentIndex, count(), delta);
    // select() ignores extend without an anchor, so one is set first. The base may be -1 or
    // count() when nothing is current, and clamping turns that into the first or last row.
    if (m_anchorRow == -1) m_anchorRow = std::clamp(base, 0, count() - 1);
    select(std::clamp(base + delta, 0, count() - 1), false, true);
}

bool PhotoListModel::stepInGrid(int key, int columns, int rowsShown, bool extend)
{
    if (m_rows.isEmpty()) return false;
    // rowTarget() divides by the column count, so a grid reporting none is treated as having one.
    columns = std::max(1, columns);
    const int page = std::max(1, rowsShown);
    int target = -1;
    switch (key) {
    case Qt::Key_Up:
        target = rowTarget(m_currentIndex, count(), columns, -1);
        break;
    case Qt::Key_Down:
        target = rowTarget(m_currentIndex, count(), columns, 1);
        break;
    case Qt::Key_PageUp:
        target = rowTarget(m_currentIndex, count(), columns, -page);
        break;
    case Qt::Key_PageDown:
        target = rowTarget(m_currentIndex, count(), columns, page);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    default:
        // Nothing has been changed at this point, so an unhandled key leaves selection and anchor
        // alone.
        return false;
    }
    // A range begun with nothing current starts where the move lands.
    if (extend && m_anchorRow == -1) m_anchorRow = hasRow(m_currentIndex) ? m_currentIndex : target;
    select(target, false, extend);
    return true;
}

// Adds the shown rows to the selected ids; the current photograph and the anchor stay where they
// are.
void PhotoListModel::selectAll()
{
    if (!m_session) return;
    for (int row = 0; row < count(); ++row)
        m_selectedIds.insert(assetAt(row).id);
    selectionSet();
}

void PhotoListModel::clearSelection()
{
    m_selectedIds.clear();
    m_currentIndex = -1;
    m_anchorRow = -1;
    m_currentAssetId.clear();
    selectionSet();
}

void PhotoListModel::invertSelection()
{
    if (!m_session) return;
    // Built apart from the old set, which the loop still reads. The current photograph and anchor
    // are then dropped, since the inversion may have deselected them.
    QSet<QString> inverted;
    for (int row = 0; row < count(); ++row)
        if (const QString& id = assetAt(row).id; !m_selectedIds.contains(id)) inverted.insert(id);
    m_selectedIds = std::move(inverted);
    m_currentIndex = -1;
    m_anchorRow = -1;
    m_currentAssetId.clear();
    selectionSet();
}

QVariantMap PhotoListModel::describe(int row) const
{
    if (!hasRow(row)) return {};
    const PhotoAsset& p = assetAt(row);
    const bool sized = p.width >= 1;
    const PhotoMetadata& m = p.metadata;
    QStringList bins;
    for (const Bin& bin : m_session->bins())
        if (bin.assetIds.contains(p.id)) bins.append(bin.name);
    // A width below 1 leaves the dimensions and megapixels empty; 6000 by 4000 gives "24.0 MP". A
    // recipe that cannot be read reports edited as false, just as having none does.
    return {
        {QStringLiteral("assetId"), p.id},
        {QStringLiteral("fileName"), p.fileName},
        {QStringLiteral("path"), p.sourcePath},
        // Where the file is found now (a moved project finds its managed
        // copies beside it); empty when it is missing.
        {QStringLiteral("resolvedPath"), m_session->resolvePath(p)},
        {QStringLiteral("format"), p.format.toUpper()},
        {QStringLiteral("isRaw"), p.kind == PhotoKind::Raw},
        {QStringLiteral("dimensions"),
         sized ? QStringLiteral("%1 × %2 px").arg(p.width).arg(p.height) : QString()},
        {QStringLiteral("megapixels"),
         sized ? QStringLiteral("%1 MP").arg(double(p.width) * p.height / 1e6, 0, 'f', 1)
               : QString()},
        {QStringLiteral("fileSize"), humanSize(p.fileSize)},
        {QStringLiteral("modified"), localDateText(p.fileMtime)},
        {QStringLiteral("imported"), localDateText(p.importedAt)},
        {QStringLiteral("storage"), p.storageMode == StorageMode::Managed
                                        ? QStringLiteral("Copied into project")
                                        : QStringLiteral("Referenced original")},
        {QStringLiteral("missing"), m_missingIds.contains(p.id)},
        {QStringLiteral("thumb"), thumbFor(p)},
        {QStringLiteral("edited"), !p.recipe.isEmpty() && recipeReads(p)},
        {QStringLiteral("used"), m_usedIds.contains(p.id)},
        {QStringLiteral("camera"), m.cameraName()},
        {QStringLiteral("lens"), m.lens},
        {QStringLiteral("exposure"), m.exposureSummary()},
        {QStringLiteral("captured"),
         m.capturedAt.isValid() ? dateText(m.capturedAt, QStringLiteral("d MMM yyyy, HH:mm:ss"))
                                : QString()},
        {QStringLiteral("metadataPending"), !p.hasMetadata},
        {QStringLiteral("stars"), p.marks.stars},
        {QStringLiteral("colorLabel"), p.marks.colorLabel},
        {QStringLiteral("flag"), p.marks.flag},
        {QStringLiteral("userRotation"), p.marks.rotation},
        {QStringLiteral("tags"), p.marks.tags},
        {QStringLiteral("bins"), bins},
    };
}

} // namespace brevo
