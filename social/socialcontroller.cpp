/*
 * Keeps the designer's picture of the active document current and carries out the commands on
 * whole documents: enter, create, open, rename, duplicate and remove. Signals from the session
 * lead to refresh(), which rebuilds the summary and the warnings and then tells the interface. A
 * change runs the other way: it starts from the copy editing() returns and goes back through
 * commit(), which reports a refusal to the user. Commands that switch documents call editing()
 * first, while the old document is still active, because afterwards its pending input would have
 * no place to go. Without a session the lists are empty and the commands change nothing.
 */
#include "socialcontroller.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "detail/canvaspresets.h"
#include "names.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "slidegeometry.h"
#include "verdictservice.h"

#include <algorithm>
#include <utility>

namespace brevo
{

namespace
{

// These strings are compared with Album::kind as stored, so changing one would orphan the
// documents already saved under it.
const QString kCarousel = QStringLiteral("carousel");
const QString kCollage = QStringLiteral("collage");
const QString kAlbum = QStringLiteral("album");
constexpr int kNameLimit = 120;

// The keys are the names the interface reads; "value" is the id that create() looks a preset up
// by.
QVariantList presetMaps(const QList<social::CanvasPreset>& presets)
{
    QVariantList list;
    for (const social::CanvasPreset& preset : presets)
        list.append(QVariantMap{{QStringLiteral("label"), preset.label},
                                {QStringLiteral("value"), preset.value},
                                {QStringLiteral("note"), preset.note},
                                {QStringLiteral("width"), preset.width},
                                {QStringLiteral("height"), preset.height}});
    return list;
}

// Numbers compare exactly, so a NaN always counts as a change.
template <typename T> bool changed(T& stored, const T& value)
{
    if (stored == value) return false;
    stored = value;
    return true;
}

} // namespace

SocialController::SocialController(QObject* parent) : QObject(parent)
{
    // Defaults that hold until other export options are set.
    m_exportOptions.baseName = QStringLiteral("Carousel");
    m_exportOptions.archive = true;
    connect(&m_watcher, &QFutureWatcher<SocialExportSummary>::finished, this,
            &SocialController::exportEnded);
    // The last export is looked up for the open document, so a change of document can change it
    // too.
    connect(this, &SocialController::documentsChanged, this, &SocialController::lastExportChanged);
    // Verdicts come in after refresh() has asked for them. Only while photographs of this document
    // are still unjudged is there a warning to gain, so other verdicts cost no work.
    connect(VerdictService::shared(), &VerdictService::judged, this, [this] {
        if (m_unjudged > 0) refresh();
    });
}

SocialController::~SocialController()
{
    // The flag is raised before the wait so that a running export can stop early; the other way
    // round the wait would last for the whole export.
    m_export.cancel.exchange(true);
    m_watcher.waitForFinished();
}

void SocialController::setContext(ProjectSession* session, PhotoListModel* photos,
                                  AlbumController* albums)
{
    // Without this the former project would go on triggering refresh(), and setting the same
    // session twice would connect it twice.
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    m_photos = photos;
    m_albums = albums;
    ++m_context;
    // Suggestions were made from the former project's photographs. The signal is sent only if some
    // were on show.
    if (dropSuggestions()) emit suggestionsChanged();
    if (session) {
        connect(session, &ProjectSession::albumChanged, this, &SocialController::refresh);
        connect(session, &ProjectSession::documentsChanged, this, &SocialController::refresh);
        connect(session, &ProjectSession::assetsReset, this, &SocialController::refresh);
    }
    // Runs for a null session too, which empties the summary and the warnings. It comes before
    // contextChanged so that listeners find the new project's values in place.
    refresh();
    emit contextChanged();
}

ProjectSession* SocialController::session() const
{
    return m_session;
}

PhotoListModel* SocialController::photos() const
{
    return m_photos;
}

AlbumController* SocialController::albums() const
{
    return m_albums;
}

void SocialController::refresh()
{
    // Cleared first, so that with no document, a photo album or an empty canvas open nothing of
    // the last document remains.
    m_current.clear();
    m_warnings.clear();
    m_unjudged = 0;
    const Album copy = active();
    // An empty id stands for no open document, which is what active() gives without a session.
    if (!copy.id.isEmpty() && copy.kind != kAlbum && !copy.spreads.isEmpty()) {
        const QSize pixels = social::slidePixels(copy);
        int photos = 0;
        int emptyFrames = 0;
        int spanning = 0;
        for (const AlbumLayer& layer : copy.spreads.constFirst().layers) {
            if (layer.kind != AlbumLayer::Frame) continue;
            // The conditional picks which of the two counters to raise, so a frame counts either
            // as a photograph or as empty.
            ++(layer.asset.isEmpty() ? emptyFrames : photos);
            const auto [first, last] = social::slidesTouched(copy, layer);
            if (first != last) ++spanning;
        }
        // Two facing pages count as 2 slides; otherwise a stored count below 1 is read as 1.
        const int n = copy.spread ? 2 : std::max(1, copy.slides);
        // Three slides of 1080 × 1350 px read "3 slides of 1080 × 1350 px (canvas 3240 × 1350
        // px)"; both %3 marks take the height. The canvas width is multiplied in 64 bits to keep
        // it from overflowing.
        const QString summary = copy.kind == kCarousel
                                    ? QStringLiteral("%1 of %2 × %3 px (canvas %4 × %3 px)")
                                          .arg(n == 1 ? QStringLiteral("1 slide")
                                                      : QStringLiteral("%1 slides").arg(n))
                                          .arg(pixels.width())
                                          .arg(pixels.height())
                                          .arg(qint64(n) * pixels.width())
                                    : QStringLiteral("%1 × %2 px at %3 dpi")
                                          .arg(pixels.width())
                                          .arg(pixels.height())
                                          .arg(copy.dpi);
        m_current = {{QStringLiteral("id"), copy.id},
                     {QStringLiteral("name"), copy.name},
                     {QStringLiteral("kind"), copy.kind},
                     {QStringLiteral("slides"), n},
                     {QStringLiteral("widthPx"), pixels.width()},
                     {QStringLiteral("heightPx"), pixels.height()},
                     {QStringLiteral("dpi"), copy.dpi},
                     {QStringLiteral("photoCount"), photos},
                     {QStringLiteral("emptyFrames"), emptyFrames},
                     {QStringLiteral("spanning"), spanning},
                     {QStringLiteral("summary"), summary}};
        // Files not judged yet are judged on the verdicts' pool; their
        // warnings come then.
        if (m_albums)
            m_warnings = socialexport::preflight(
                copy, m_albums->assetsFor(copy),
                [](const QString& path) { return VerdictService::shared()->check(path); },
                &m_unjudged);
    }
    // Sent even when nothing is open, so the interface drops the values it was showing.
    emit documentsChanged();
}

Album SocialController::active() const
{
    return m_session ? m_session->album() : Album();
}

Album SocialController::editing()
{
    // Without an album controller there is no pending input to store, and commit() will refuse the
    // change anyway.
    if (!m_session || !m_albums) return active();
    return m_albums->beginChange();
}

// Empty when no document is open, which enter() takes as a reason to look for one.
QString SocialController::kind() const
{
    if (!m_session || m_session->album().id.isEmpty()) return {};
    return m_session->album().kind;
}

QVariantList SocialController::listOf(const QString& kind) const
{
    QVariantList list;
    if (!m_session) return list;
    const QString activeId = m_session->album().id;
    for (const DocumentInfo& document : m_session->documents()) {
        if (document.kind != kind) continue;
        // "label" and "value" repeat the name and the id under the keys the preset lists use.
        list.append(QVariantMap{{QStringLiteral("id"), document.id},
                                {QStringLiteral("name"), document.name},
                                {QStringLiteral("label"), document.name},
                                {QStringLiteral("value"), document.id},
                                {QStringLiteral("slides"), document.slides},
                                {QStringLiteral("active"), document.id == activeId}});
    }
    return list;
}

QVariantList SocialController::carousels() const
{
    // Collages are listed after the carousels because they open here as well: open() and enter()
    // turn them into carousels.
    return listOf(kCarousel) + listOf(kCollage);
}

QVariantList SocialController::collages() const
{
    return listOf(kCollage);
}

QVariantList SocialController::carouselPresets() const
{
    return presetMaps(social::carouselPresets());
}

QVariantList SocialController::collagePresets() const
{
    return presetMaps(social::collagePresets());
}

double SocialController::mm(double px) const
{
    // With no document to ask, 300 dpi is assumed: 24 px give 2.032 mm. A document without a
    // usable resolution counts as 254 dpi, where 10 px are 1 mm and 24 px give 2.4.
    if (!m_session) return px * 25.4 / 300;
    const int dpi = m_session->album().dpi;
    return px * 25.4 / (dpi > 0 ? dpi : 254);
}

// Returns false so that a command can report and leave in one statement. It only notifies and
// undoes nothing, so it also serves for a notice after a step that worked.
bool SocialController::fail(const QString& message)
{
    emit notify(message, true);
    return false;
}

bool SocialController::commit(const Album& album, const QString& label)
{
    // Without a session or an album controller the answer is a silent false; a change that was
    // refused is reported.
    if (!m_session || !m_albums) return false;
    const Status stored = m_albums->change(album, label);
    if (!stored.ok) return fail(stored.message);
    return true;
}

void SocialController::convertLegacy()
{
    // Acts on the active document, so callers must activate the collage first. The conversion is
    // stored as a step of its own, and a document of another kind is left alone.
    const Album document = editing();
    if (m_session && !document.id.isEmpty() && document.kind == kCollage)
        commit(social::asCarousel(document), QStringLiteral("Collage to Carousel"));
}

void SocialController::setMarginPx(double value)
{
    // An equal value sends no signal, so a control bound in both directions settles instead of
    // echoing.
    if (changed(m_marginPx, value)) emit looksChanged();
}

void SocialController::setSpacingPx(double value)
{
    if (changed(m_spacingPx, value)) emit looksChanged();
}

void SocialController::setRadiusPx(double value)
{
    if (changed(m_radiusPx, value)) emit looksChanged();
}

void SocialController::setBorderPx(double value)
{
    if (changed(m_borderPx, value)) emit looksChanged();
}

void SocialController::setBorderColor(const QString& value)
{
    if (changed(m_borderColor, value)) emit looksChanged();
}

void SocialController::enter(const QString& kind)
{
    if (!m_session) return;
    // What is typed belongs to the document it was typed into.
    editing();
    if (kind == kAlbum) {
        m_session->activateAlbum();
        return;
    }
    // The parameter hides the method of the same name, hence this->.
    const QString open = this->kind();
    // A carousel or collage that is already open stays the active one; no other is looked for.
    if (open == kCarousel || open == kCollage) {
        convertLegacy();
        return;
    }
    // A copy of the list, so that activating a document cannot pull it from under the loop.
    const QList<DocumentInfo> documents = m_session->documents();
    // The outer loop runs over the kinds, so the first carousel wins even where a collage stands
    // before it in the project.
    for (const QString& wanted : {kCarousel, kCollage})
        for (const DocumentInfo& document : documents)
            if (document.kind == wanted) {
                m_session->activateDocument(document.id);
                convertLegacy();
                return;
            }
    // The project has neither kind, so nothing is activated; the interface just gets the current
    // state again.
    refresh();
}

QString SocialController::create(const QString& kind, const QString& name, const QString& presetId,
                                 int slides)
{
    if (!m_session) return {};
    const bool carousel = kind == kCarousel;
    if (!carousel && kind != kCollage) {
        fail(QStringLiteral("Unknown kind of document."));
        return {};
    }
    QString title = names::cleaned(name, names::kWhole);
    if (title.isEmpty()) {
        const QList<DocumentInfo> documents = m_session->documents();
        // Only documents of the same kind count: with two carousels and a collage, a nameless new
        // carousel becomes "Carousel 3".
        const auto same = std::count_if(documents.cbegin(), documents.cend(),
                                        [&](const DocumentInfo& d) { return d.kind == kind; });
        title = (carousel ? QStringLiteral("Carousel %1") : QStringLiteral("Collage %1"))
                    .arg(qint64(same) + 1);
    }
    const QList<social::CanvasPreset> presets =
        carousel ? social::carouselPresets() : social::collagePresets();
    const auto found =
        std::find_if(presets.cbegin(), presets.cend(),
                     [&](const social::CanvasPreset& p) { return p.value == presetId; });
    // An unknown or empty preset id falls back to the first preset, so the preset lists must not
    // be empty.
    const social::CanvasPreset& preset = found != presets.cend() ? *found : presets.constFirst();
    const Album document =
        carousel ? social::makeCarousel(title, preset, slides) : social::makeCollage(title, preset);
    editing();
    const QString id = m_session->addDocument(document, carousel ? QStringLiteral("New Carousel")
                                                                 : QStringLiteral("New Collage"));
    // An empty id means the document was not added; the current one then stays open, and the
    // caller learns it from the empty result.
    if (!id.isEmpty()) m_session->activateDocument(id);
    return id;
}

bool SocialController::open(const QString& id)
{
    if (!m_session) return false;
    editing();
    if (!m_session->activateDocument(id)) return false;
    // Must follow the activation, since the conversion works on whatever document is active.
    convertLegacy();
    return true;
}

bool SocialController::rename(const QString& name)
{
    Album document = editing();
    const QString text = names::cleaned(name, kNameLimit);
    // One message covers all three refusals. Without a session the copy has no id, so that case
    // ends here too.
    if (document.id.isEmpty() || document.kind == kAlbum || text.isEmpty())
        return fail(QStringLiteral("A document needs a name."));
    document.name = text;
    return commit(document, QStringLiteral("Rename"));
}

QString SocialController::duplicate()
{
    Album copy = editing();
    if (!m_session || copy.id.isEmpty() || copy.kind == kAlbum) return {};
    // The copy needs its own id, or the project would hold two documents that cannot be told
    // apart.
    copy.id = newId();
    // The cut comes after the suffix is added, so a long name loses part of it: 118 characters
    // leave room for " c" only.
    copy.name = (copy.name + QStringLiteral(" copy")).left(kNameLimit);
    for (AlbumSpread& spread : copy.spreads)
        spread = albumops::duplicated(spread);
    const QString id = m_session->addDocument(copy, QStringLiteral("Duplicate"));
    if (!id.isEmpty()) m_session->activateDocument(id);
    return id;
}

bool SocialController::remove()
{
    const Album document = editing();
    // The photo album cannot be removed from the designer; this is refused without a message.
    if (!m_session || document.id.isEmpty() || document.kind == kAlbum) return false;
    return m_session->removeDocument(document.id, document.kind == kCarousel
                                                      ? QStringLiteral("Delete Carousel")
                                                      : QStringLiteral("Delete Collage"));
}

} // namespace brevo
