/*
 * Keeps two lists: the full set of projects and the filtered, sorted copy that a view reads
 * through rowCount and data. Changing the projects, the search text or the sort key ends in
 * rebuild, which refills the copy inside a model reset, so rows are never patched one by one.
 */
#include "recentprojectsmodel.h"

#include "datetext.h"
#include "foundation.h"
#include "thumbnailprovider.h"

#include <QFileInfo>

#include <algorithm>

namespace brevo
{

RecentProjectsModel::RecentProjectsModel(QObject* parent) : QAbstractListModel(parent) {}

int RecentProjectsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> RecentProjectsModel::roleNames() const
{
    return {{PathRole, "path"},           {NameRole, "name"},
            {ModifiedRole, "modified"},   {PhotoCountRole, "photoCount"},
            {SizeLabelRole, "sizeLabel"}, {CoverRole, "cover"},
            {ExistsRole, "exists"},       {FolderRole, "folder"}};
}

QVariant RecentProjectsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const RecentProject& p = m_shown.at(index.row());
    switch (role) {
    case PathRole:
        return p.path;
    case NameRole:
        return p.name;
    case ModifiedRole:
        return localDateText(p.modifiedAt);
    case PhotoCountRole:
        return p.photoCount;
    case SizeLabelRole:
        // In the album's own unit, as the album itself states its size.
        return sizeLabel(p.widthMm, p.heightMm, p.dpi,
                         p.unit.isEmpty() ? QStringLiteral("in") : p.unit);
    case CoverRole:
        // The disk is asked on each read, here and for ExistsRole. No dataChanged follows when a
        // file comes or goes, so a view may keep the old answer until the next reset.
        return QFileInfo(p.coverPath).isFile() ? ThumbnailProvider::urlFor(p.coverPath, {})
                                               : QString();
    case ExistsRole:
        return QFileInfo(p.path).isFile();
    case FolderRole:
        return QFileInfo(p.path).absolutePath();
    default:
        return {};
    }
}

void RecentProjectsModel::setProjects(const QList<RecentProject>& projects)
{
    m_all = projects;
    rebuild();
}

void RecentProjectsModel::setFilterText(const QString& text)
{
    if (text == m_filterText) return;
    m_filterText = text;
    // Sent before the rebuild: a slot called directly from here still sees the old rows and count.
    emit filterChanged();
    rebuild();
}

void RecentProjectsModel::setSortKey(const QString& key)
{
    if (key == m_sortKey) return;
    m_sortKey = key;
    emit filterChanged();
    rebuild();
}

void RecentProjectsModel::rebuild()
{
    beginResetModel();
    m_shown.clear();
    // Trimmed for matching only; filterText() still returns the text as it was set. A search of
    // nothing but spaces shows every project.
    const QString search = m_filterText.trimmed();
    for (const RecentProject& p : std::as_const(m_all))
        if (search.isEmpty() || p.name.contains(search, Qt::CaseInsensitive) ||
            p.path.contains(search, Qt::CaseInsensitive))
            m_shown.append(p);
    if (m_sortKey == QLatin1String("name")) {
        // Stable, so projects with equal names keep their order from m_all.
        std::stable_sort(m_shown.begin(), m_shown.end(),
                         [](const RecentProject& l, const RecentProject& r) {
                             return QString::localeAwareCompare(l.name, r.name) < 0;
                         });
    } else {
        // Any key other than "name" or "modified" falls back to the opening time. Both times sort
        // newest first.
        const bool byModified = m_sortKey == QLatin1String("modified");
        std::stable_sort(m_shown.begin(), m_shown.end(),
                         [byModified](const RecentProject& l, const RecentProject& r) {
                             return byModified ? l.modifiedAt > r.modifiedAt
                                               : l.lastOpenedAt > r.lastOpenedAt;
                         });
    }
    endResetModel();
    emit countChanged();
}

QString RecentProjectsModel::sizeLabel(double widthMm, double heightMm, int dpi,
                                       const QString& unit)
{
    if (widthMm <= 0 || heightMm <= 0) return {};
    const Unit u = unitFromString(unit);
    const auto length = [u, dpi](double mm) {
        // Rounded as whole hundredths, then printed without trailing zeros: 210 mm is 8.2677 in,
        // which becomes 827 and prints as "8.27", while 203.2 mm prints as "8".
        const double hundredths = double(roundHalfAway(fromMillimeters(mm, u, dpi) * 100));
        return QString::number(hundredths / 100, 'g', 6);
    };
    return QStringLiteral("%1 × %2 %3 · %4 dpi")
        .arg(length(widthMm), length(heightMm), unitToString(u))
        .arg(dpi);
}

} // namespace brevo
