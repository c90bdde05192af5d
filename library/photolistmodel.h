#pragma once

#include "records.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <utility>

#include <vector>

namespace brevo
{

class ProjectSession;

// The open project's photographs as the library shows them: each row is an
// index into the session's photo list, filtered and sorted. The same object
// keeps the selection, the current photograph and the anchor of a range.
class PhotoListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY selectionChanged)
    Q_PROPERTY(int currentStars READ currentStars NOTIFY selectionChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY selectionChanged)
    Q_PROPERTY(int currentFlag READ currentFlag NOTIFY selectionChanged)
    Q_PROPERTY(int missingCount READ missingCount NOTIFY missingChanged)
    Q_PROPERTY(int usedCount READ usedCount NOTIFY usedChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(int minStars READ minStars WRITE setMinStars NOTIFY minStarsChanged)
    Q_PROPERTY(QString labelFilter READ labelFilter WRITE setLabelFilter NOTIFY labelFilterChanged)
    Q_PROPERTY(QString flagFilter READ flagFilter WRITE setFlagFilter NOTIFY flagFilterChanged)
    Q_PROPERTY(QString binFilter READ binFilter WRITE setBinFilter NOTIFY binFilterChanged)
    Q_PROPERTY(QString folderFilter READ folderFilter WRITE setFolderFilter NOTIFY folderFilterChanged)
    Q_PROPERTY(QString dayFilter READ dayFilter WRITE setDayFilter NOTIFY dayFilterChanged)
    Q_PROPERTY(QString cameraFilter READ cameraFilter WRITE setCameraFilter NOTIFY cameraFilterChanged)
    Q_PROPERTY(bool missingOnly READ missingOnly WRITE setMissingOnly NOTIFY missingOnlyChanged)
    Q_PROPERTY(bool unusedOnly READ unusedOnly WRITE setUnusedOnly NOTIFY unusedOnlyChanged)
    Q_PROPERTY(QString sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(bool sortDescending READ sortDescending WRITE setSortDescending NOTIFY sortDescendingChanged)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY filterChanged)
    Q_PROPERTY(QStringList folders READ folders NOTIFY optionsChanged)
    Q_PROPERTY(QStringList days READ days NOTIFY optionsChanged)
    Q_PROPERTY(QStringList cameras READ cameras NOTIFY optionsChanged)

  public:
    enum Role : int {
        AssetIdRole = Qt::UserRole + 1,
        FileNameRole,
        PathRole,
        ThumbRole,
        PixelWidthRole,
        PixelHeightRole,
        FormatRole,
        IsRawRole,
        FileSizeRole,
        StorageRole,
        MissingRole,
        SelectedRole,
        StarsRole,
        ColorLabelRole,
        FlagRole,
        UserRotationRole,
        // A stored recipe that this version reads.
        EditedRole,
        UsedRole,
        // A stored recipe that this version cannot read (a newer one's, or damaged).
        RecipeUnreadRole,
    };
    Q_ENUM(Role)

    explicit PhotoListModel(QObject* parent = nullptr);

    void setSession(ProjectSession* session);
    ProjectSession* session() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int totalCount() const;
    int missingCount() const { return int(m_missingIds.size()); }
    int usedCount() const { return int(m_usedIds.size()); }
    // Whether the name and camera ranks and searched texts are made, or made
    // off this thread and waiting to be taken.
    bool textKeysMade() const;

    QString filterText() const { return m_filterText; }
    int minStars() const { return m_minStars; }
    QString labelFilter() const { return m_labelFilter; }
    QString flagFilter() const { return m_flagFilter; }
    QString binFilter() const { return m_binFilter; }
    QString folderFilter() const { return m_folderFilter; }
    QString dayFilter() const { return m_dayFilter; }
    QString cameraFilter() const { return m_cameraFilter; }
    bool missingOnly() const { return m_missingOnly; }
    bool unusedOnly() const { return m_unusedOnly; }
    QString sortKey() const { return m_sortKey; }
    bool sortDescending() const { return m_sortDescending; }
    bool filtersActive() const;
    QStringList folders() const { return m_folders; }
    QStringList days() const { return m_days; }
    QStringList cameras() const { return m_cameras; }

    void setFilterText(const QString& text);
    void setMinStars(int stars);
    void setLabelFilter(const QString& label);
    void setFlagFilter(const QString& flag);
    void setBinFilter(const QString& binId);
    void setFolderFilter(const QString& folder);
    void setDayFilter(const QString& day);
    void setCameraFilter(const QString& camera);
    void setMissingOnly(bool on);
    void setUnusedOnly(bool on);
    void setSortKey(const QString& key);
    void setSortDescending(bool on);
    Q_INVOKABLE void clearFilters();

    // The photograph of a visible row; an empty record for any other row.
    const PhotoAsset& assetAt(int row) const;
    const QList<int>& rows() const { return m_rows; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    const QSet<QString>& missingIds() const { return m_missingIds; }
    const QSet<QString>& usedIds() const { return m_usedIds; }
    QString currentAssetId() const { return m_currentAssetId; }
    int currentIndex() const { return m_currentIndex; }
    int anchorRow() const { return m_anchorRow; }
    int selectedCount() const { return int(m_selectedIds.size()); }
    int currentStars() const;
    QString currentLabel() const;
    int currentFlag() const;

    void refreshMissing();
    // The same with the files a look on a worker located, by photograph id:
    // the source path it looked for and the file it found (empty: missing).
    // A photograph it did not see, or saw under another source path, is
    // located here.
    using Located = QHash<QString, std::pair<QString, QString>>;
    void refreshMissing(const Located& located);
    void refreshUsed();
    void rebuildOptions();
    void rebuild(bool force);
    QList<int> computeRows() const;
    void emitAllRows(const QList<int>& roles);

    // Selection (photoselection.cpp).
    Q_INVOKABLE void select(int row, bool toggle, bool extend);
    Q_INVOKABLE bool selectById(const QString& id);
    // Selects these photographs alone, clearing the filters when one of them
    // is hidden. The current photograph stays when it is among them, else the
    // first of them in the view's order becomes current. How many were
    // selected.
    int selectIds(const QStringList& ids);
    // Makes a row current as a click would, keeping a selection that holds it.
    Q_INVOKABLE void makeCurrent(int row);
    Q_INVOKABLE void step(int delta);
    Q_INVOKABLE void extendStep(int delta);
    // Moves the current photograph as a grid's Up, Down, Page Up, Page Down,
    // Home or End key does, over the columns and rows the grid shows; with
    // extend the selection runs from the anchor to it. False for other keys.
    Q_INVOKABLE bool stepInGrid(int key, int columns, int rowsShown, bool extend);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void invertSelection();
    Q_INVOKABLE QVariantMap describe(int row) const;

    // The keys the folder, day and camera filters compare.
    static QString folderKey(const PhotoAsset& photo);
    static QString dayKey(const PhotoAsset& photo);
    static QString cameraKey(const PhotoAsset& photo);

  signals:
    void countChanged();
    void selectionChanged();
    void missingChanged();
    void usedChanged();
    // Any filter or sort setting; each also has its own signal, so that a
    // control showing one is not evaluated again when another changes.
    void filterChanged();
    void filterTextChanged();
    void minStarsChanged();
    void labelFilterChanged();
    void flagFilterChanged();
    void binFilterChanged();
    void folderFilterChanged();
    void dayFilterChanged();
    void cameraFilterChanged();
    void missingOnlyChanged();
    void unusedOnlyChanged();
    void sortKeyChanged();
    void sortDescendingChanged();
    void optionsChanged();

  private:
    struct Thumb {
        bool resolved = false;
        QString path;
        QByteArray recipe;
        // The file as the record last saw it: a file written anew is a new address.
        qint64 fileSize = 0;
        qint64 fileMtime = 0;
        QString url;
    };

    // Each photograph's place among all of them by name and by camera.
    struct TextRanks {
        std::vector<int> names;
        std::vector<int> cameras;
    };
    // What one photograph's ranks and searched texts are made from, copied
    // so that they can be made on another thread.
    struct TextFacts {
        QString fileName;
        PhotoMetadata metadata;
        QStringList tags;
    };
    struct TextKeys {
        TextRanks ranks;
        std::vector<QString> searchTexts;
    };

    bool hasRow(int row) const;
    QString thumbFor(const PhotoAsset& photo) const;
    bool recipeReads(const PhotoAsset& photo) const;
    bool passesMarksAndPlaces(const PhotoAsset& photo, const QSet<QString>* binIds,
                              int flag) const;
    const std::vector<int>& sortOrder() const;
    static TextKeys makeTextKeys(const std::vector<TextFacts>& facts);
    QFuture<TextKeys> makeTextKeysAsync() const;
    void takeTextKeys() const;
    void startRanking();
    const std::vector<int>& textRanks(bool byName) const;
    const std::vector<QString>& searchTexts() const;
    // Marks of these photographs changed: their tags are searched anew.
    void refreshSearchTexts(const QSet<QString>& ids);
    void forgetSortKeys();
    void refilter();
    // Takes a new row list with a model reset; false when it equals the
    // current one and force is not set, and nothing was done.
    bool resetRows(QList<int> rows, bool force);
    // Takes a new row list announcing only the rows that leave and arrive, or
    // a new order; false when it equals the current one.
    bool changeRows(QList<int> rows);
    // Takes a new row list of photographs in range as one change of the count
    // at the end and a new order.
    void recastRows(QList<int> rows);
    void keepSelectionInRows();
    void afterAppend();
    void afterMarks(const QSet<QString>& ids);
    void afterBins();
    void filterSet();
    void selectionSet();
    using Notice = void (PhotoListModel::*)();
    // Clears every filter but the bin's, giving the signals of those it changed.
    QList<Notice> resetFilters();
    void announce(const QList<Notice>& changed);
    template <typename T> void store(T& member, const T& value, Notice changed);

    QPointer<ProjectSession> m_session;
    QList<int> m_rows;
    QSet<QString> m_selectedIds;
    QSet<QString> m_missingIds;
    QSet<QString> m_usedIds;
    int m_currentIndex = -1;
    int m_anchorRow = -1;
    QString m_currentAssetId;
    QString m_filterText;
    int m_minStars = 0;
    QString m_labelFilter;
    QString m_flagFilter = QStringLiteral("any");
    QString m_binFilter;
    QString m_folderFilter;
    QString m_dayFilter;
    QString m_cameraFilter;
    bool m_missingOnly = false;
    bool m_unusedOnly = false;
    QString m_sortKey = QStringLiteral("manual");
    bool m_sortDescending = false;
    QStringList m_folders;
    QStringList m_days;
    QStringList m_cameras;
    // Addresses by photo id. An address carries the whole recipe, which can
    // hold megabytes of mask pictures, so it is built once per recipe and
    // path, never per query of the view.
    mutable QHash<QString, Thumb> m_thumbs;
    // Whether each photograph's recipe reads, by photo id, with the recipe it
    // was found for: reading one costs as much as its mask pictures.
    struct RecipeRead {
        QByteArray recipe;
        bool reads = true;
    };
    mutable QHash<QString, RecipeRead> m_recipeReads;
    // The text ranks and searched texts by project position, made off the
    // GUI thread after a load, an import or new capture facts, or by the
    // first sort or search that needs them before: collating ten thousand
    // names costs most of a frame. Marks given while they are made have them
    // made again, as the keys read the tags.
    mutable TextRanks m_ranks;
    mutable std::vector<QString> m_searchTexts;
    mutable QFuture<TextKeys> m_ranking;
    QTimer m_rankTimer;
    // Every photograph's project position in each sort order used, by key and
    // direction, so that a filter change only walks one.
    mutable QHash<QString, std::vector<int>> m_orders;
};

} // namespace brevo
