#pragma once

#include "album.h"
#include "albumops.h"
#include "albumtemplate.h"
#include "templatefiles.h"
#include "templates.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <optional>
#include <utility>

namespace brevo
{

class AlbumController;
class CatalogStore;
class ProjectSession;

// The album templates behind app.templates: the library of layouts (built-in
// and the user's own), favourites and filters, applying and exchanging
// templates, the layouts that hold a spread's photographs, and spreads laid
// out again when photographs come, go or the page shape changes.
class TemplateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY itemsChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterChanged)
    Q_PROPERTY(int photoFilter READ photoFilter WRITE setPhotoFilter NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(int total READ total NOTIFY itemsChanged)
    Q_PROPERTY(int userCount READ userCount NOTIFY itemsChanged)
    Q_PROPERTY(QString canvasKind READ canvasKind NOTIFY itemsChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE select NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY selectionChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY selectionChanged)
    Q_PROPERTY(bool matchShapes READ matchShapes WRITE setMatchShapes NOTIFY selectionChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY selectionChanged)
    Q_PROPERTY(int spreadPhotos READ spreadPhotos NOTIFY selectionChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY selectionChanged)
    Q_PROPERTY(QString currentLayoutId READ currentLayoutId NOTIFY selectionChanged)
    Q_PROPERTY(QString layoutPosition READ layoutPosition NOTIFY selectionChanged)

  public:
    // One template that holds a spread's photographs, laid out with them.
    struct RankedLayout {
        const AlbumTemplate* tmpl = nullptr;
        double score = 0; // lower is better
        AlbumSpread spread;
    };

    explicit TemplateController(QObject* parent = nullptr);
    ~TemplateController() override;

    // Keeps the catalog, which holds the user's templates and favourites.
    void initialize(CatalogStore* catalog);
    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, AlbumController* albums);

    CatalogStore* catalog() const { return m_catalog; }
    ProjectSession* session() const;
    AlbumController* albums() const;

    // Library, filters and selection.
    // Described when first read after a change of the library or its filters.
    QVariantList items() const;
    QVariantList categories() const { return m_categories; }
    QString category() const { return m_category; }
    void setCategory(const QString& category);
    int photoFilter() const { return m_photoFilter; }
    void setPhotoFilter(int count);
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    int total() const { return m_total; }
    int userCount() const { return int(m_userTemplates.size()); }
    QString canvasKind() const;
    QString selectedId() const { return m_selectedId; }
    void select(const QString& id);
    QVariantMap selected() const;
    double margin() const;
    void setMargin(double mm);
    double spacing() const;
    void setSpacing(double mm);
    bool matchShapes() const { return m_matchShapes; }
    void setMatchShapes(bool on);
    bool canApply() const;
    int spreadPhotos() const;
    Q_INVOKABLE void resetOptions();
    Q_INVOKABLE void matchSpread();

    // Applying, saving and exchanging templates.
    // The template window's apply rebuilds the spread from the template; the
    // layouts strip's lays its photographs out again and keeps the rest.
    Q_INVOKABLE bool apply(const QString& id) { return place(id, false); }
    Q_INVOKABLE bool applyLayout(const QString& id) { return place(id, true); }
    Q_INVOKABLE QString saveSpread(const QString& name, const QString& category);
    Q_INVOKABLE bool rename(const QString& id, const QString& name);
    Q_INVOKABLE bool remove(const QString& id);
    Q_INVOKABLE void toggleFavourite(const QString& id);
    Q_INVOKABLE int importFile(const QString& pathOrUrl);
    // importFile with the file read and checked on a worker, so that a large
    // pack keeps the interface answering; imported tells the count.
    Q_INVOKABLE void startImport(const QString& pathOrUrl);
    Q_INVOKABLE bool exportTemplate(const QString& id, const QString& pathOrUrl);
    Q_INVOKABLE bool exportMine(const QString& pathOrUrl);

    // Layouts that hold exactly the photographs of the spread in view.
    int matchCount() const;
    QString currentLayoutId() const;
    QString layoutPosition() const;
    Q_INVOKABLE QVariantList spreadMatches() const;
    // A card's frames, each as fractions of the preview: x, y, w, h, rotation, kind, round.
    Q_INVOKABLE QVariantList framesOf(const QString& id) const;
    Q_INVOKABLE bool stepLayout(int delta);

    // Photographs onto, between and off spreads, each laid out again.
    Q_INVOKABLE bool createSpread(const QStringList& assetIds);
    Q_INVOKABLE bool addPhotosToSpread(const QStringList& assetIds);
    Q_INVOKABLE bool movePhotos(const QStringList& assetIds, int from, int to, bool newSpread);
    // The album with every spread laid out again; count (may be null) receives
    // the spreads with photographs that found no layout.
    Album relaidOut(const Album& album, int* count);
    // Whether the spread's frames lie where a layout holding its photographs
    // puts them on the album's page; a freely edited spread's do not.
    bool followsLayout(const Album& album, const AlbumSpread& spread) const;

    // The template of this id, the user's before the built-in ones; null when
    // none has it.
    const AlbumTemplate* find(const QString& id) const;

  signals:
    void contextChanged();
    void itemsChanged();
    void filterChanged();
    void selectionChanged();
    void notify(const QString& message, bool isError);
    void imported(int count);

  private:
    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

    // A spread's layers by what relaying out does with them.
    struct SplitSpread {
        QStringList photos;       // assets of filled frames, in layer order
        QList<AlbumLayer> others; // texts and shapes, kept in their places
    };
    // A layout a spread had at one page shape: its template and its frames
    // with their photographs (empty for an empty frame), in fractions of the canvas.
    using LaidLayout = LayoutMemory::Layout;
    struct LaidSpread {
        bool ok = false;
        AlbumSpread spread;
        QString templateId;
        QString error;
        int droppedFrames = 0; // empty frames the layout has no place for
    };

    void albumChanged();
    void loadUser();
    void rebuild();
    QString specKey() const;
    // The open project's album when it is an album document with an id.
    const Album* openAlbum() const;
    // The open album and the index of its spread in view, when both exist.
    std::optional<std::pair<const Album*, int>> spreadInView() const;
    Album previewAlbum(bool spread) const;
    QVariantMap describe(const AlbumTemplate& tmpl, const TemplateOptions& options,
                         QString* problem) const;
    QVariantMap summary(const AlbumTemplate& tmpl, const Album& preview) const;
    QVariantList frames(const AlbumTemplate& tmpl, const Album& preview,
                        const TemplateOptions& options, QString* problem) const;
    TemplateOptions options() const;
    bool fail(const QString& message);
    // Stores what a template file held; the count of templates stored.
    int importRead(const QString& path, const Result<templates::FileContents>& contents);
    bool passesFilter(const AlbumTemplate& tmpl) const;

    TemplateOptions lookOptions() const;
    // The album's border onto every frame of layers.
    void style(QList<AlbumLayer>& layers) const;
    Status store(const AlbumTemplate& tmpl);
    void writeFavourites(const QStringList& ids);

    // The templates that suit the album and hold count photographs (any
    // count when it is 0), in library order.
    QList<const AlbumTemplate*> candidates(int count, const Album& album) const;
    int largestLayout(const Album& album) const;
    QHash<QString, double> aspectsOf(const AlbumSpread& spread) const;
    QList<RankedLayout> rank(const Album& album, const AlbumSpread& spread,
                             const QHash<QString, double>& aspects, bool layOut) const;
    const QList<std::pair<QString, QVariantMap>>& matches() const;
    QString matchesKeyOf(const AlbumSpread& spread) const;

    // The layout the spread has on the album's page: the one remembered for
    // this shape while its frames are still where it put them, else one whose
    // frames lie where the spread's lie.
    std::optional<LaidLayout> layoutOf(const Album& album, const AlbumSpread& spread) const;
    static const LaidLayout* remembered(const AlbumSpread& spread, const Album& album);
    static void remember(AlbumSpread& spread, const LaidLayout& layout, bool only);
    static LaidLayout laidLayout(const Album& album, const AlbumSpread& spread,
                                 const QString& templateId);
    // Texts and shapes that lay clear of the photographs put beside them
    // again on the new layout; the names of those that had to move and of
    // those left on a photograph, and how many these are. Only with keep do
    // the places go into laid's memory for the next relayout.
    static int keepClear(const Album& album, const AlbumSpread& before, AlbumSpread& laid,
                         QStringList* moved, QStringList* covered, bool keep);

    static SplitSpread split(const AlbumSpread& spread);
    static int emptyFrames(const AlbumSpread& spread);
    // The spread's layers (before) with a new layout's (laid) in place of its
    // frames: each laid frame keeps the look of the frame it stands for (from,
    // by layer of laid), or of the frame of brought that holds its photograph;
    // the album's border goes onto every laid frame without one of its own
    // before; texts and shapes keep their places in the stack.
    QList<AlbumLayer> merged(const QList<AlbumLayer>& before, QList<AlbumLayer> laid,
                             const QList<int>& from, const QList<AlbumLayer>& brought = {}) const;
    QStringList cleaned(const QStringList& assetIds) const;
    AlbumSpread probe(const AlbumSpread& spread, const QStringList& photos) const;
    // The spread laid out with these photographs; one brought from another
    // spread keeps the look of its frame among brought.
    LaidSpread layoutSpread(const Album& album, const AlbumSpread& spread,
                            const QStringList& photos, const QList<AlbumLayer>& brought = {}) const;
    bool place(const QString& id, bool relayout);
    // Commits the album with its layouts (spread id → template id) in the
    // memory of their spreads.
    bool commitAlbum(const Album& album, const QString& label,
                     const QHash<QString, QString>& layouts);
    bool commitSpread(Album album, int index, AlbumSpread spread, const QString& templateId,
                      const QString& label, QHash<QString, QString> layouts = {});
    void reportDropped(int frames);
    // The project's album when it is an album document, else the failure.
    const Album* editableAlbum(const QString& failure);

    CatalogStore* m_catalog = nullptr;
    QPointer<ProjectSession> m_session;
    QPointer<AlbumController> m_albums;

    QList<AlbumTemplate> m_userTemplates;
    QSet<QString> m_favourites;
    QString m_category;
    int m_photoFilter = -1;
    QString m_search;
    // The templates that pass the filters; their maps are made on reading.
    QList<const AlbumTemplate*> m_listed;
    mutable QVariantList m_items;
    mutable bool m_itemsMade = true;
    // Frames resolved with each template's own margin and spacing at the page
    // shape m_lastSpecKey names, kept until it or the user's templates change.
    mutable QHash<const AlbumTemplate*, QVariantList> m_described;
    QVariantList m_categories;
    int m_total = 0;
    QString m_lastSpecKey;
    mutable QString m_currentKey;
    mutable QString m_currentId;
    mutable QHash<QString, bool> m_filterCache;
    mutable QString m_matchesKey;
    mutable QList<std::pair<QString, QVariantMap>> m_matchesCache;
    int m_userRevision = 0;
    QString m_selectedId;
    double m_marginOverride = kUnset;
    double m_spacingOverride = kUnset;
    bool m_matchShapes = true;
};

} // namespace brevo
