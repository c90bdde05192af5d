/*
 * Lists the album templates, the user's own from the catalog and the built-in ones, narrowed by
 * category, search text and photo count to what fits the open album. The filter setters store a
 * value and emit filterChanged, which leads to rebuild; that collects pointers in m_listed, and
 * items turns them into maps on demand while framesOf resolves one template by id. Those pointers
 * reach into m_userTemplates, so loadUser has to be followed by rebuild. The selection is kept by
 * id, with margin and spacing overrides that selected applies when it resolves the template.
 */
#include "templatecontroller.h"

#include "albumcontroller.h"
#include "albumlook.h"
#include "backgroundrun.h"
#include "builtintemplates.h"
#include "catalog.h"
#include "projectsession.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
const QString kFavouritesKey = QStringLiteral("templates.favourites");
// These two values share m_category with the built-in category names; an empty category means no
// restriction.
const QString kMine = QStringLiteral("mine");
const QString kFavourites = QStringLiteral("favourites");
const QString kMineLabel = QStringLiteral("My Templates");

QString number(double value)
{
    return QString::number(value, 'g', -1);
}

// The preview's width and height in millimetres: a spread shows two pages, a
// carousel its slides side by side.
QSizeF templatePreviewSize(const Album& preview)
{
    // With 200 mm pages a spread is 400 mm wide. A slide count of 0 is taken as 1, because summary
    // and frames divide by sizes made here.
    const int across = preview.spread ? 2 : std::max(1, preview.slides);
    return {preview.pageWidthMm * across, preview.pageHeightMm};
}
} // namespace

TemplateController::TemplateController(QObject* parent) : QObject(parent)
{
    // Connected before anyone outside can connect, so the list is already rebuilt when other
    // listeners hear filterChanged.
    connect(this, &TemplateController::filterChanged, this, &TemplateController::rebuild);
}

TemplateController::~TemplateController() = default;

void TemplateController::initialize(CatalogStore* catalog)
{
    m_catalog = catalog;
    m_favourites.clear();
    if (m_catalog) {
        // Favourites are stored as a JSON array of template ids; an empty or malformed setting
        // parses to an empty array, hence no favourites.
        const QJsonArray ids =
            QJsonDocument::fromJson(m_catalog->setting(kFavouritesKey, QString()).toUtf8()).array();
        for (const QJsonValue& id : ids)
            m_favourites.insert(id.toString());
    }
    loadUser();
    rebuild();
}

// Drops the old controller's signals before taking the new one, so a replaced controller can no
// longer trigger a rebuild here. Either argument may be null; contextChanged comes last, when the
// list already fits the new album.
void TemplateController::setContext(ProjectSession* session, AlbumController* albums)
{
    if (m_albums) disconnect(m_albums, nullptr, this, nullptr);
    m_session = session;
    m_albums = albums;
    if (m_albums)
        connect(m_albums, &AlbumController::changed, this, &TemplateController::albumChanged);
    rebuild();
    emit contextChanged();
}

ProjectSession* TemplateController::session() const
{
    return m_session;
}

AlbumController* TemplateController::albums() const
{
    return m_albums;
}

void TemplateController::albumChanged()
{
    // A changed page format alters which templates fit and how they look, so the list is made
    // anew. Any other edit can only touch what depends on the spread in view, and a signal is
    // enough.
    if (specKey() != m_lastSpecKey)
        rebuild();
    else
        emit selectionChanged();
}

void TemplateController::loadUser()
{
    ++m_userRevision;
    // The list points into the templates about to go.
    m_listed.clear();
    m_items.clear();
    // Marks the emptied list as made, so that items returns it as it is until rebuild clears the
    // flag.
    m_itemsMade = true;
    // The cache is keyed by template address, and a reloaded template could land on an old address
    // and be shown with another one's frames.
    m_described.clear();
    m_userTemplates.clear();
    if (!m_catalog) return;
    const Result<QList<StoredTemplate>> rows = m_catalog->templates();
    if (!rows.ok()) return;
    for (const StoredTemplate& row : *rows.value) {
        Result<AlbumTemplate> parsed = AlbumTemplate::fromBytes(row.document);
        // A stored document that does not parse is left out, and the others still load.
        if (!parsed.ok()) continue;
        // The catalog row's id replaces the one in the document, so find and the favourites go by
        // the row.
        parsed.value->id = row.id;
        m_userTemplates.append(*parsed.value);
    }
}

// Gives the session's album only when it has an id and is of kind "album"; a carousel counts as no
// open album. The pointer is borrowed, and callers use it at once rather than keep it.
const Album* TemplateController::openAlbum() const
{
    if (!m_session) return nullptr;
    const Album& album = m_session->album();
    if (album.id.isEmpty() || album.kind != QLatin1String("album")) return nullptr;
    return &album;
}

std::optional<std::pair<const Album*, int>> TemplateController::spreadInView() const
{
    const Album* album = m_albums ? openAlbum() : nullptr;
    if (!album) return std::nullopt;
    const int index = m_albums->currentSpread();
    // The current spread can lie outside the album, for instance when it has no spreads, so the
    // index is checked before anyone uses it.
    if (index < 0 || index >= album->spreads.size()) return std::nullopt;
    return std::make_pair(album, index);
}

// Joins the page settings that previews depend on, such as "210|297|1|3|0" for a spread album with
// 3 mm bleed and no gutter. It is empty without an open album. A setting left out of this key
// would not cause a rebuild when it changes.
QString TemplateController::specKey() const
{
    const Album* album = openAlbum();
    if (!album) return QString();
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(number(album->pageWidthMm), number(album->pageHeightMm),
             album->spread ? QStringLiteral("1") : QStringLiteral("0"), number(album->bleedMm),
             number(album->gutterMm));
}

QString TemplateController::canvasKind() const
{
    const Album* album = openAlbum();
    if (!album) return QString();
    return album->spread ? QStringLiteral("spread") : QStringLiteral("page");
}

Album TemplateController::previewAlbum(bool spread) const
{
    const Album* album = openAlbum();
    // The open album's own measures serve when its page kind matches; otherwise a reference album
    // does. The spreads are dropped, since a preview needs only the page settings.
    if (album && album->spread == spread) {
        Album copy = *album;
        copy.spreads.clear();
        return copy;
    }
    return templates::referenceAlbum(spread);
}

// User templates are searched first, so they win over a built-in one with the same id. The result
// for a user template holds only until the next loadUser.
const AlbumTemplate* TemplateController::find(const QString& id) const
{
    for (const AlbumTemplate& t : m_userTemplates)
        if (t.id == id) return &t;
    for (const AlbumTemplate& t : templates::builtin())
        if (t.id == id) return &t;
    return nullptr;
}

void TemplateController::rebuild()
{
    const QString key = specKey();
    // Cached frames are fractions of the old page size, so they go when the format changes but
    // survive a mere change of filter.
    if (key != m_lastSpecKey) m_described.clear();
    m_lastSpecKey = key;
    m_filterCache.clear();
    m_total = 0;
    m_listed.clear();
    m_items.clear();
    m_itemsMade = false;

    const Album* album = openAlbum();
    const QString needle = m_search.trimmed();
    QHash<QString, int> counts;
    int mine = 0;
    int favourites = 0;

    auto walk = [&](const AlbumTemplate& t, bool user) {
        // Templates of the other page kind are neither listed nor counted; without an open album
        // both kinds are.
        if (album && t.spread != album->spread) return;
        // Counting comes before the filters, so the numbers beside the categories stay put while
        // the user types a search.
        ++m_total;
        if (user)
            ++mine;
        else
            ++counts[t.category];
        const bool favourite = m_favourites.contains(t.id);
        if (favourite) ++favourites;

        bool pass = m_category.isEmpty();
        if (m_category == kMine)
            pass = user;
        else if (m_category == kFavourites)
            pass = favourite;
        else if (!m_category.isEmpty())
            pass = !user && t.category == m_category;
        const int n = t.photoCount();
        // 1 to 8 ask for exactly that many photos, 9 for nine or more, and 0 or -1 for no limit.
        // With 9, a template of 12 photos passes.
        if (m_photoFilter >= 1 && m_photoFilter <= 8) pass = pass && n == m_photoFilter;
        if (m_photoFilter >= 9) pass = pass && n >= 9;
        if (!needle.isEmpty())
            pass = pass && (t.name.contains(needle, Qt::CaseInsensitive) ||
                            t.category.contains(needle, Qt::CaseInsensitive));
        if (pass) m_listed.append(&t);
    };
    for (const AlbumTemplate& t : m_userTemplates)
        walk(t, true);
    for (const AlbumTemplate& t : templates::builtin())
        walk(t, false);

    auto entry = [](const QString& label, const QString& value, int count) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("count"), count}};
    };
    // Each value is what setCategory expects back. These three entries stay even at a count of 0,
    // unlike the built-in categories below.
    m_categories = {entry(QStringLiteral("All"), QString(), m_total),
                    entry(QStringLiteral("Favourites"), kFavourites, favourites),
                    entry(kMineLabel, kMine, mine)};
    for (const QString& name : templates::builtinCategories())
        if (counts.value(name) > 0) m_categories.append(entry(name, name, counts.value(name)));

    emit itemsChanged();
    // The selected template may fit the album differently now, even though its id has not changed.
    emit selectionChanged();
}

QVariantList TemplateController::items() const
{
    // Only what a card's caption and shape need: the frames of a card are
    // resolved when the grid makes that card (framesOf), so showing thousands
    // of templates costs no more than the few in view.
    if (m_itemsMade) return m_items;
    m_itemsMade = true;
    m_items.reserve(m_listed.size());
    for (const AlbumTemplate* t : m_listed) m_items.append(summary(*t, previewAlbum(t->spread)));
    return m_items;
}

// Resolves with the template's own margin and spacing, not the overrides of the selection, and
// keeps the result per template. One that cannot be resolved yields an empty list, which is kept
// too.
QVariantList TemplateController::framesOf(const QString& id) const
{
    const AlbumTemplate* t = find(id);
    if (!t) return {};
    auto found = m_described.constFind(t);
    if (found == m_described.cend())
        found = m_described.insert(
            t, frames(*t, previewAlbum(t->spread), TemplateOptions{kUnset, kUnset, true}, nullptr));
    return *found;
}

QVariantMap TemplateController::describe(const AlbumTemplate& tmpl, const TemplateOptions& options,
                                         QString* problem) const
{
    const Album preview = previewAlbum(tmpl.spread);
    QVariantMap map = summary(tmpl, preview);
    map.insert(QStringLiteral("frames"), frames(tmpl, preview, options, problem));
    return map;
}

QVariantMap TemplateController::summary(const AlbumTemplate& tmpl, const Album& preview) const
{
    // The aspect is width by height of the whole preview: two 200 by 300 mm pages give 400 / 300,
    // about 1.33.
    const QSizeF size = templatePreviewSize(preview);
    return QVariantMap{{QStringLiteral("id"), tmpl.id},
                       {QStringLiteral("name"), tmpl.name},
                       {QStringLiteral("category"),
                        !tmpl.builtin && tmpl.category.isEmpty() ? kMineLabel : tmpl.category},
                       {QStringLiteral("photos"), tmpl.photoCount()},
                       {QStringLiteral("texts"), tmpl.textCount()},
                       {QStringLiteral("builtin"), tmpl.builtin},
                       {QStringLiteral("spread"), tmpl.spread},
                       {QStringLiteral("favourite"), m_favourites.contains(tmpl.id)},
                       {QStringLiteral("aspect"), size.width() / size.height()},
                       {QStringLiteral("background"), tmpl.background}};
}

// Resolves the template on the preview album and gives each layer as fractions of the preview
// size, so a card can scale it freely: x at 100 mm on a 400 mm spread becomes 0.25. On failure the
// list is empty and problem, if given, receives the message; on success problem is left untouched.
QVariantList TemplateController::frames(const AlbumTemplate& tmpl, const Album& preview,
                                        const TemplateOptions& options, QString* problem) const
{
    const QSizeF size = templatePreviewSize(preview);
    QVariantList frames;
    const Result<QList<AlbumLayer>> resolved = templates::resolve(tmpl, preview, options);
    if (resolved.ok()) {
        for (const AlbumLayer& layer : *resolved.value) {
            const QString kind = layer.kind == AlbumLayer::Frame  ? QStringLiteral("photo")
                                 : layer.kind == AlbumLayer::Text ? QStringLiteral("text")
                                                                  : QStringLiteral("shape");
            frames.append(QVariantMap{
                {QStringLiteral("x"), layer.rect.x() / size.width()},
                {QStringLiteral("y"), layer.rect.y() / size.height()},
                {QStringLiteral("w"), layer.rect.width() / size.width()},
                {QStringLiteral("h"), layer.rect.height() / size.height()},
                {QStringLiteral("rotation"), layer.rotation},
                {QStringLiteral("kind"), kind},
                // A shape shows its own colour, as applying the template paints it.
                {QStringLiteral("fill"), layer.kind == AlbumLayer::Shape ? layer.fill : QString()},
                {QStringLiteral("round"),
                 layer.kind == AlbumLayer::Shape && layer.shape == QLatin1String("ellipse")}});
        }
    } else if (problem) {
        *problem = resolved.status.message;
    }
    return frames;
}

void TemplateController::setCategory(const QString& category)
{
    if (category == m_category) return;
    m_category = category;
    emit filterChanged();
}

void TemplateController::setSearch(const QString& text)
{
    if (text == m_search) return;
    m_search = text;
    emit filterChanged();
}

void TemplateController::setPhotoFilter(int count)
{
    // Clamped before the comparison, so asking for 12 while 9 is set changes nothing and emits
    // nothing.
    count = std::clamp(count, -1, 9);
    if (count == m_photoFilter) return;
    m_photoFilter = count;
    emit filterChanged();
}

void TemplateController::select(const QString& id)
{
    if (id == m_selectedId) return;
    // An unknown id clears the selection. The overrides belong to the previous template, so they
    // are dropped either way.
    m_selectedId = find(id) ? id : QString();
    m_marginOverride = kUnset;
    m_spacingOverride = kUnset;
    emit selectionChanged();
}

TemplateOptions TemplateController::options() const
{
    return TemplateOptions{m_marginOverride, m_spacingOverride, m_matchShapes};
}

// NaN marks an override that is not set, so 0 remains a real choice; then the template's own
// margin applies, or 0 with nothing selected.
double TemplateController::margin() const
{
    if (!std::isnan(m_marginOverride)) return m_marginOverride;
    const AlbumTemplate* t = find(m_selectedId);
    return t ? t->margin : 0.0;
}

double TemplateController::spacing() const
{
    if (!std::isnan(m_spacingOverride)) return m_spacingOverride;
    const AlbumTemplate* t = find(m_selectedId);
    return t ? t->spacing : 0.0;
}

void TemplateController::setMargin(double mm)
{
    // Held to 0 to 200 mm. NaN fails the comparison and becomes 0, so only select and resetOptions
    // return to the template's margin.
    m_marginOverride = mm > 0 ? std::min(mm, 200.0) : 0.0;
    emit selectionChanged();
}

void TemplateController::setSpacing(double mm)
{
    m_spacingOverride = mm > 0 ? std::min(mm, 100.0) : 0.0;
    emit selectionChanged();
}

void TemplateController::setMatchShapes(bool on)
{
    if (on == m_matchShapes) return;
    m_matchShapes = on;
    emit selectionChanged();
}

void TemplateController::resetOptions()
{
    m_marginOverride = kUnset;
    m_spacingOverride = kUnset;
    emit selectionChanged();
}

QVariantMap TemplateController::selected() const
{
    const AlbumTemplate* t = find(m_selectedId);
    if (!t) return {};
    QString problem;
    QVariantMap map = describe(*t, options(), &problem);
    // A failure to resolve is reported first; the mismatch with the open album is asked for only
    // when the template resolved.
    if (problem.isEmpty())
        if (const Album* album = openAlbum()) problem = templates::mismatch(*t, *album);
    map.insert(QStringLiteral("parametric"), !t->blocks.isEmpty());
    map.insert(QStringLiteral("toBleed"), t->marginIsBleed);
    map.insert(QStringLiteral("defaultMargin"), t->margin);
    map.insert(QStringLiteral("defaultSpacing"), t->spacing);
    map.insert(QStringLiteral("changed"),
               !std::isnan(m_marginOverride) || !std::isnan(m_spacingOverride));
    map.insert(QStringLiteral("problem"), problem);
    map.insert(QStringLiteral("author"), t->author);
    return map;
}

// Gives -1 when no spread is in view, which canApply relies on to tell that apart from a spread
// with 0 photos.
int TemplateController::spreadPhotos() const
{
    const auto view = spreadInView();
    if (!view) return -1;
    return int(split(view->first->spreads.at(view->second)).photos.size());
}

bool TemplateController::canApply() const
{
    const AlbumTemplate* t = find(m_selectedId);
    const Album* album = openAlbum();
    return t && album && spreadPhotos() >= 0 && templates::mismatch(*t, *album).isEmpty();
}

void TemplateController::matchSpread()
{
    const int n = spreadPhotos();
    // An empty or absent spread lifts the limit, and 12 photos become 9, the "nine or more"
    // setting.
    setPhotoFilter(n < 1 ? -1 : std::min(n, 9));
}

void TemplateController::startImport(const QString& pathOrUrl)
{
    const QString path = toLocalPath(pathOrUrl);
    using Read = Result<templates::FileContents>;
    // The background part captures only the path and touches no member; importRead runs in the
    // completion step, and its outcome goes out with imported.
    runInBackground<Read>(
        this, [path] { return templates::readFile(path); },
        [this, path](const Read& read) { emit imported(importRead(path, read)); });
}

// Returns false so that a caller can report and leave in one statement.
bool TemplateController::fail(const QString& message)
{
    emit notify(message, true);
    return false;
}

// Only the two shape filters named here need the template resolved; with another filter, or no
// session, it passes. A template that cannot be resolved is refused, and one without photo frames
// is admitted.
bool TemplateController::passesFilter(const AlbumTemplate& tmpl) const
{
    if (!m_session) return true;
    const AlbumLook look = look::of(m_session->spec());
    if (look.filter != QLatin1String("no-square") && look.filter != QLatin1String("ratio-3-2"))
        return true;
    const QString key = look.filter + QLatin1Char('|') + tmpl.id;
    // The verdict depends on the page measures too, which the key does not hold; rebuild empties
    // this cache for that reason.
    const auto cached = m_filterCache.constFind(key);
    if (cached != m_filterCache.cend()) return *cached;

    bool verdict = false;
    const Result<QList<AlbumLayer>> resolved =
        templates::resolve(tmpl, previewAlbum(tmpl.spread), TemplateOptions{kUnset, kUnset, true});
    if (resolved.ok()) {
        verdict = true;
        for (const AlbumLayer& layer : *resolved.value) {
            if (layer.kind != AlbumLayer::Frame || !(layer.rect.height() > 0)) continue;
            // One frame outside the allowed ratios refuses the template. Frames without height
            // were skipped above, since they have no ratio.
            verdict = verdict && look::admits(look, layer.rect.width() / layer.rect.height());
        }
    }
    m_filterCache.insert(key, verdict);
    return verdict;
}

} // namespace brevo
