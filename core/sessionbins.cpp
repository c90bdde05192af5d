/*
 * Edits the project's bins, which are named sets of asset ids, as undoable steps. An edit works on
 * a copy of m_bins and hands the finished list to changeBins, which pushes one step and then
 * stores the list through applyBins. Undo and redo go through applyBins too, swapping whole lists
 * instead of replaying single operations. An edit that is refused or alters nothing returns before
 * changeBins, so it leaves no step behind.
 */
#include "projectsession.h"

#include "names.h"

#include <algorithm>

namespace brevo
{

namespace
{
QList<Bin>::iterator findBin(QList<Bin>& bins, const QString& id)
{
    return std::find_if(bins.begin(), bins.end(), [&](const Bin& b) { return b.id == id; });
}
} // namespace

void ProjectSession::applyBins(const QList<Bin>& bins)
{
    m_bins = bins;
    m_binsDirty = true;
    emit binsChanged();
    markDirty();
}

void ProjectSession::changeBins(const QString& label, const QList<Bin>& bins)
{
    // Both closures own a copy of their list, so an undo restores this exact state whatever has
    // happened to m_bins since.
    const QList<Bin> before = m_bins;
    m_undoStack.push(
        {label, [this, before]() { applyBins(before); }, [this, bins]() { applyBins(bins); }});
    applyBins(bins);
}

QString ProjectSession::createBin(const QString& name)
{
    const QString trimmed = names::cleaned(name, names::kWhole);
    if (trimmed.isEmpty()) return QString();
    // Names are unique regardless of case: while "Trip" exists, "trip" is refused with an empty
    // id.
    for (const Bin& bin : std::as_const(m_bins))
        if (QString::compare(bin.name, trimmed, Qt::CaseInsensitive) == 0) return QString();
    QList<Bin> bins = m_bins;
    const Bin bin{newId(), trimmed, {}};
    bins.append(bin);
    changeBins(QStringLiteral("New Bin"), bins);
    return bin.id;
}

bool ProjectSession::renameBin(const QString& binId, const QString& name)
{
    const QString trimmed = names::cleaned(name, names::kWhole);
    if (trimmed.isEmpty()) return false;
    QList<Bin> bins = m_bins;
    bool renamed = false;
    for (Bin& bin : bins) {
        if (bin.id == binId) {
            // An unchanged name counts as success without a step. A change of case alone, "trip"
            // to "Trip", goes through, because the bin is not compared with itself.
            if (bin.name == trimmed) return true;
            bin.name = trimmed;
            renamed = true;
        } else if (QString::compare(bin.name, trimmed, Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    if (!renamed) return false;
    changeBins(QStringLiteral("Rename Bin"), bins);
    return true;
}

void ProjectSession::deleteBin(const QString& binId)
{
    QList<Bin> bins = m_bins;
    const auto it = findBin(bins, binId);
    if (it == bins.end()) return;
    bins.erase(it);
    changeBins(QStringLiteral("Delete Bin"), bins);
}

void ProjectSession::addToBin(const QString& binId, const QSet<QString>& ids)
{
    QList<Bin> bins = m_bins;
    const auto it = findBin(bins, binId);
    if (it == bins.end()) return;
    const qsizetype before = it->assetIds.size();
    // Ids without a position in the project are skipped, and the set ignores repeats, so growth
    // alone proves a change: adding {a, b} to {a} goes from 1 to 2 and makes a step, adding {a}
    // does not.
    for (const QString& id : ids)
        if (positionOf(id) >= 0) it->assetIds.insert(id);
    if (it->assetIds.size() > before) changeBins(QStringLiteral("Add to Bin"), bins);
}

void ProjectSession::removeFromBin(const QString& binId, const QSet<QString>& ids)
{
    QList<Bin> bins = m_bins;
    const auto it = findBin(bins, binId);
    if (it == bins.end()) return;
    const qsizetype before = it->assetIds.size();
    it->assetIds.subtract(ids);
    if (it->assetIds.size() < before) changeBins(QStringLiteral("Remove from Bin"), bins);
}

} // namespace brevo
