/*
 * Puts templates onto the spread in view and carries out changes to the user's library: saving,
 * renaming, deleting, favourites, import and export. Work on a spread is done on a copy of the
 * open album, which reaches the project through commitAlbum. A changed template goes to the
 * catalog first, and loadUser and rebuild then bring the lists in memory into line. Pointers got
 * from find or userNamed point into those lists, so whatever is needed later is copied before the
 * reload.
 */
#include "templatecontroller.h"

#include "albumcontroller.h"
#include "albumlook.h"
#include "builtintemplates.h"
#include "catalog.h"
#include "names.h"
#include "projectsession.h"
#include "templatefiles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace brevo
{

namespace
{
const QString kTemplateSuffix = QStringLiteral(".brevotemplate");
const QString kPackSuffix = QStringLiteral(".brevopack");

QString withSuffix(const QString& pathOrUrl, const QString& suffix)
{
    QString path = toLocalPath(pathOrUrl);
    // The test ignores case: "trip" becomes "trip.brevopack", while "trip.BREVOPACK" stays as it
    // is.
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
    return path;
}

// The user's template that has this name in any case, or null. exceptId leaves one template out,
// so that a rename does not collide with the template being renamed. The pointer is into list and
// lasts no longer than its elements.
const AlbumTemplate* userNamed(const QList<AlbumTemplate>& list, const QString& name,
                               const QString& exceptId = {})
{
    for (const AlbumTemplate& t : list)
        if (t.id != exceptId && t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

QString taken(const AlbumTemplate& t)
{
    return QStringLiteral("You already have a template named \"%1\".").arg(t.name);
}
} // namespace

TemplateOptions TemplateController::lookOptions() const
{
    // Unset values are NaN. A gap of 0 is a real choice and is passed on; only a negative one
    // leaves the spacing unset.
    TemplateOptions o{kUnset, kUnset, m_matchShapes};
    if (m_session && m_session->spec().gapMm >= 0) o.spacing = m_session->spec().gapMm;
    return o;
}

void TemplateController::style(QList<AlbumLayer>& layers) const
{
    if (m_session) look::dress(look::of(m_session->spec()), layers);
}

// Both apply and applyLayout end here. Without relayout the template is applied to the whole
// current spread; with it, only to a probe of its photographs, and merged then brings the other
// layers and the frames' looks back.
bool TemplateController::place(const QString& id, bool relayout)
{
    const AlbumTemplate* t = find(id);
    if (!t) return fail(QStringLiteral("That template no longer exists."));
    const Album* open = editableAlbum(QStringLiteral("Open a project's album to use a template."));
    if (!open) return false;
    // The open album is only read; the changes gather in this copy until commitAlbum takes it, so
    // a failure before that leaves the project untouched.
    Album album = *open;
    const int index = m_albums->currentSpread();
    if (index < 0 || index >= album.spreads.size())
        return fail(QStringLiteral("There is no spread to apply the template to."));

    const AlbumSpread& current = album.spreads.at(index);
    const SplitSpread parts = split(current);
    const AlbumSpread source = relayout ? probe(current, parts.photos) : current;
    // The margin and spacing set by hand belong to the selected template; another template gets
    // the album's own look.
    const TemplateOptions o = id == m_selectedId ? options() : lookOptions();
    const Result<AppliedSpread> applied = templates::apply(*t, album, source, o, aspectsOf(source));
    if (!applied.ok()) return fail(applied.status.message);

    AlbumSpread spread = applied.value->spread;
    if (relayout)
        spread.layers = merged(current.layers, spread.layers,
                               templates::byPhoto(current.layers, spread.layers));
    else
        style(spread.layers);
    // Counted before the album's spread is replaced below, because current refers to that element.
    const int dropped = relayout ? emptyFrames(current) : 0;
    // The reload that setAlbum may cause keeps no pointer valid.
    const QString templateId = t->id;
    const QString name = t->name;
    album.spreads[index] = spread;
    if (!commitAlbum(album, QStringLiteral("Apply Template"), {{spread.id, templateId}}))
        return false;

    // With 4 photographs placed and 2 left over, the notice says there is room for 4 of the
    // spread's 6 and that 2 were taken off.
    const int r = int(applied.value->leftover.size());
    if (r > 0) {
        const int p = applied.value->placed;
        emit notify(QStringLiteral("\"%1\" has room for %2 of the spread's %3 photographs; %4 "
                                   "taken off the spread. Undo brings %5 back.")
                        .arg(name, QString::number(p), QString::number(p + r),
                             r == 1 ? QStringLiteral("one was") : QStringLiteral("%1 were").arg(r),
                             r == 1 ? QStringLiteral("it") : QStringLiteral("them")),
                    true);
    }
    reportDropped(dropped);
    return true;
}

// Writes to the catalog only. m_userTemplates does not change here, so callers run loadUser and
// rebuild afterwards.
Status TemplateController::store(const AlbumTemplate& tmpl)
{
    if (!m_catalog)
        return Status::failure(QStringLiteral("The template library is not available."));
    return m_catalog->saveTemplate(tmpl.id, tmpl.name, tmpl.category, tmpl.toBytes());
}

void TemplateController::writeFavourites(const QStringList& ids)
{
    if (!m_catalog) return;
    // A QSet hands out its values in no fixed order; sorting makes the same favourites give the
    // same stored text.
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact);
    m_catalog->setSetting(QStringLiteral("templates.favourites"), QString::fromUtf8(json));
}

// Returns the new template's id, or an empty string when nothing was saved. The new template is
// selected only after loadUser and rebuild, when the library can already know its id.
QString TemplateController::saveSpread(const QString& name, const QString& category)
{
    const Album* album =
        editableAlbum(QStringLiteral("Open a project's album to save a spread as a template."));
    if (!album) return QString();
    const int index = m_albums->currentSpread();
    if (index < 0 || index >= album->spreads.size()) return QString();
    // The name is compared in its cleaned form, so spacing or length that cleaning changes cannot
    // hide a duplicate.
    if (const AlbumTemplate* other =
            userNamed(m_userTemplates, names::cleaned(name, templatelimits::kName))) {
        fail(taken(*other));
        return QString();
    }
    const Result<AlbumTemplate> made =
        templates::fromSpread(album->spreads.at(index), *album, name, category);
    if (!made.ok()) {
        fail(made.status.message);
        return QString();
    }
    const Status stored = store(*made.value);
    if (!stored.ok) {
        fail(stored.message);
        return QString();
    }
    loadUser();
    rebuild();
    select(made.value->id);
    emit notify(QStringLiteral("Saved \"%1\" to My Templates.").arg(made.value->name), false);
    return made.value->id;
}

// The id stays the same, so a favourite mark or a selection that refers to the template still
// holds after the rename.
bool TemplateController::rename(const QString& id, const QString& name)
{
    const AlbumTemplate* t = find(id);
    if (!t || t->builtin) return fail(QStringLiteral("Only your own templates can be renamed."));
    const QString newName = names::cleaned(name, templatelimits::kName);
    if (newName.isEmpty()) return fail(QStringLiteral("A template needs a name."));
    // Leaving out the template's own id allows a change of case alone, such as "trip" to "Trip".
    if (const AlbumTemplate* other = userNamed(m_userTemplates, newName, t->id))
        return fail(taken(*other));
    // A copy is changed, so the list in memory keeps the old name if the catalog refuses the new
    // one.
    AlbumTemplate copy = *t;
    copy.name = newName;
    const Status stored = store(copy);
    if (!stored.ok) return fail(stored.message);
    loadUser();
    rebuild();
    return true;
}

bool TemplateController::remove(const QString& id)
{
    const AlbumTemplate* t = find(id);
    if (!t || t->builtin) return fail(QStringLiteral("Only your own templates can be deleted."));
    if (!m_catalog) return fail(QStringLiteral("No library."));
    const Status deleted = m_catalog->deleteTemplate(id);
    if (!deleted.ok) return fail(deleted.message);
    // Favourites and selection are touched only once the catalog has deleted the template.
    // QSet::remove tells whether the id was there, so the setting is written only when it changed.
    if (m_favourites.remove(id)) writeFavourites(m_favourites.values());
    if (id == m_selectedId) m_selectedId.clear();
    loadUser();
    rebuild();
    return true;
}

void TemplateController::toggleFavourite(const QString& id)
{
    if (!find(id)) return;
    // remove returns false when the id was not a favourite, and then it is inserted. Built-in
    // templates can be favourites too, as find covers both kinds.
    if (!m_favourites.remove(id)) m_favourites.insert(id);
    writeFavourites(m_favourites.values());
    rebuild();
}

int TemplateController::importFile(const QString& pathOrUrl)
{
    const QString path = toLocalPath(pathOrUrl);
    return importRead(path, templates::readFile(path));
}

// Returns how many different ids were stored, not how many entries the file had. A file that could
// not be read changes nothing and gives 0; a single refused template is only noted among the
// problems.
int TemplateController::importRead(const QString& path,
                                   const Result<templates::FileContents>& contents)
{
    if (!contents.ok()) {
        fail(contents.status.message);
        return 0;
    }
    const QStringList builtinCategories = templates::builtinCategories();
    // By id: a pack that holds one id twice stores one template.
    QSet<QString> added;
    QSet<QString> updated;
    QStringList problems = contents.value->problems;
    QString first;
    for (const AlbumTemplate& t : contents.value->templates) {
        AlbumTemplate copy = t;
        // The user's templates are found before the built-in ones, so an imported "builtin:" id
        // would hide the built-in template. Such ids, and empty ones, are replaced.
        if (copy.id.isEmpty() || copy.id.startsWith(QLatin1String("builtin:"))) copy.id = newId();
        copy.builtin = false;
        // In a named pack, templates with no category or a built-in one are filed under the pack's
        // name; a category of their own is kept.
        if (!contents.value->name.isEmpty() &&
            (copy.category.isEmpty() || builtinCategories.contains(copy.category)))
            copy.category = contents.value->name;
        // One template the library refuses leaves the others to be imported.
        const Status stored = store(copy);
        if (!stored.ok) {
            // The library's own reason speaks of its database; the notice says it plainly.
            QString shown = copy.name;
            // The name comes from the file, so control characters are taken out before it appears
            // in the notice.
            shown.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
            shown = shown.trimmed();
            problems.append(shown.isEmpty()
                                ? QStringLiteral("a template without a name could not be stored")
                                : QStringLiteral("the template “%1” could not be stored").arg(shown));
            continue;
        }
        // m_userTemplates is reloaded only after the loop, so this asks what the library held
        // before the import. With A in the library, a pack of A, B and B gives 1 updated and 1
        // added, and the result is 2.
        const bool exists = std::any_of(m_userTemplates.cbegin(), m_userTemplates.cend(),
                                        [&](const AlbumTemplate& u) { return u.id == copy.id; });
        if (!added.contains(copy.id)) (exists ? updated : added).insert(copy.id);
        if (first.isEmpty()) first = copy.id;
    }
    loadUser();
    m_category = QStringLiteral("mine");
    rebuild();
    emit filterChanged();
    // Selected last, once the reloaded library and the "mine" category are in place.
    if (!first.isEmpty()) select(first);

    QStringList parts;
    if (!added.isEmpty()) parts << QStringLiteral("%1 added").arg(added.size());
    if (!updated.isEmpty()) parts << QStringLiteral("%1 updated").arg(updated.size());
    if (!problems.isEmpty())
        parts << QStringLiteral("%1 could not be used (%2)")
                     .arg(problems.size())
                     .arg(problems.first());
    // One problem is enough to mark the notice as an error, even when other templates were stored.
    emit notify(QStringLiteral("Templates from %1: %2.")
                    .arg(QFileInfo(path).fileName(), parts.join(QStringLiteral(", "))),
                !problems.isEmpty());
    return int(added.size() + updated.size());
}

bool TemplateController::exportTemplate(const QString& id, const QString& pathOrUrl)
{
    const AlbumTemplate* t = find(id);
    if (!t) return fail(QStringLiteral("That template no longer exists."));
    const QString path = withSuffix(pathOrUrl, kTemplateSuffix);
    const Status written = templates::writeFile(path, {*t}, QString());
    if (!written.ok) return fail(written.message);
    emit notify(QStringLiteral("Exported \"%1\" to %2.").arg(t->name, QFileInfo(path).fileName()),
                false);
    return true;
}

bool TemplateController::exportMine(const QString& pathOrUrl)
{
    if (m_userTemplates.isEmpty())
        return fail(QStringLiteral("You have no templates of your own to export yet."));
    const QString path = withSuffix(pathOrUrl, kPackSuffix);
    // completeBaseName drops only the last suffix, so "summer.trip.brevopack" passes "summer.trip"
    // along with the templates.
    const Status written =
        templates::writeFile(path, m_userTemplates, QFileInfo(path).completeBaseName());
    if (!written.ok) return fail(written.message);
    const qsizetype n = m_userTemplates.size();
    emit notify((n == 1 ? QStringLiteral("Exported 1 template to %1.")
                        : QStringLiteral("Exported %2 templates to %1.").arg(n))
                    .arg(QFileInfo(path).fileName()),
                false);
    return true;
}

} // namespace brevo
