#pragma once

#include "catalog.h"

#include <QAbstractListModel>

namespace brevo
{

// The catalog's recent projects as cards: searched by name or path and sorted
// by opening time, modification time or name. Filled only by setProjects.
class RecentProjectsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterChanged)
    Q_PROPERTY(QString sortKey READ sortKey WRITE setSortKey NOTIFY filterChanged)

  public:
    enum Role : int {
        PathRole = Qt::UserRole + 1,
        NameRole,
        ModifiedRole,
        PhotoCountRole,
        SizeLabelRole,
        CoverRole,
        ExistsRole,
        FolderRole,
    };
    Q_ENUM(Role)

    explicit RecentProjectsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_shown.size()); }
    int totalCount() const { return int(m_all.size()); }
    QString filterText() const { return m_filterText; }
    QString sortKey() const { return m_sortKey; }

    void setProjects(const QList<RecentProject>& projects);
    void setFilterText(const QString& text);
    void setSortKey(const QString& key);
    void rebuild();

    // "8.27 × 11.69 in · 300 dpi"; empty when either length is not positive.
    static QString sizeLabel(double widthMm, double heightMm, int dpi, const QString& unit);

  signals:
    void countChanged();
    void filterChanged();

  private:
    QList<RecentProject> m_all;
    QList<RecentProject> m_shown;
    QString m_filterText;
    QString m_sortKey = QStringLiteral("opened");
};

} // namespace brevo
