/*
 * Ties the album designer's working document to the open project and turns both into what the
 * views show: value maps, canvas photographs, spread pictures and warnings. Edits go through
 * m_document to the session, and the session's signals come back through followSession, which
 * refreshes the working copy, refits the current spread and selection, and publishes. publish puts
 * the album and its asset map under m_publishMutex, and renderThumbnail draws from copies of those
 * alone. Canvas photographs go another way: imageRequest makes a key, imageFor answers from the
 * cache or starts a load, and imagesChanged tells the views to ask again. File changes and
 * verdicts feed both ways.
 */
#include "albumcontroller.h"

#include "albumops.h"
#include "backgroundrun.h"
#include "developsettings.h"
#include "exportfiles.h"
#include "geometry.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectsession.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"
#include "verdictservice.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brevo
{

namespace
{
// Photo thumbnails for spread pictures are this size whatever the picture's.
constexpr int kSpreadPhotoEdge = 640;
// Spread pictures are small; a wild requested width must not allocate gigabytes.
constexpr int kMaxSpreadPictureWidth = 8192;

// The photograph turned by its user rotation, as painting and export show it.
QImage turned(const QImage& image, int rotation)
{
    // A whole number of turns, zero and negative ones included, hands back the implicitly shared
    // image without a copy. Quarter turns only move pixels, so the fast transformation costs no
    // sharpness there.
    if (image.isNull() || rotation % 360 == 0) return image;
    return image.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
}

// Canvas pictures shrink as the current spread fills up, so that a crowded
// spread does not hold dozens of large images.
int canvasEdge(int photographs)
{
    // 12 photographs still get 2048, 13 to 40 get 1280, and from 41 on 768. The edge is part of
    // the cache key, so crossing a limit asks for all of the spread's pictures anew.
    if (photographs < 13) return 2048;
    if (photographs < 41) return 1280;
    return 768;
}

// Counts layers that hold a photograph, whatever their kind. Empty frames do not count, and a
// photograph placed twice counts twice.
int placedOn(const AlbumSpread& spread)
{
    return int(std::count_if(spread.layers.cbegin(), spread.layers.cend(),
                             [](const AlbumLayer& l) { return !l.asset.isEmpty(); }));
}

// A kind other than text or shape falls through to "frame", so a new kind needs its own line here.
QString kindName(int kind)
{
    if (kind == AlbumLayer::Text) return QStringLiteral("text");
    if (kind == AlbumLayer::Shape) return QStringLiteral("shape");
    return QStringLiteral("frame");
}

// Three decimals at most, without trailing zeros: 29.7, 254, 8.268.
QString shortDecimal(double value)
{
    QString text = QString::number(value, 'f', 3);
    // The fixed format always writes a decimal point, so the trimming stops there: 100 becomes
    // "100.000", then "100.", then "100". A tiny negative such as -0.0004 ends as "-0" and is
    // shown as "0".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// A spread's photo frames in half millimetres, in an order of its own, so
// spreads laid out alike compare equal.
QString frameSignature(const AlbumSpread& spread)
{
    QStringList frames;
    for (const AlbumLayer& layer : spread.layers) {
        // Text and shapes do not belong to the layout. A spread without frames gives an empty
        // signature, so all such spreads together count as one layout in stats.
        if (layer.kind != AlbumLayer::Frame) continue;
        const QRectF& r = layer.rect;
        // Doubling before rounding gives steps of half a millimetre: 10.0 and 10.2 both become 20,
        // while 10.3 becomes 21. Small drift from dragging therefore does not make a new layout.
        frames << QStringLiteral("%1,%2,%3,%4")
                      .arg(roundHalfAway(2 * r.x()))
                      .arg(roundHalfAway(2 * r.y()))
                      .arg(roundHalfAway(2 * r.width()))
                      .arg(roundHalfAway(2 * r.height()));
    }
    frames.sort(Qt::CaseSensitive);
    return frames.join(QLatin1Char(';'));
}
} // namespace

AlbumController::AlbumController(QObject* parent) : QObject(parent)
{
    // Through these two callbacks the document reads where the designer stands and sets it there
    // again, without knowing the controller's fields.
    m_document.setView({[this] { return aim(); },
                        [this](const AlbumDocument::Aim& aim, bool tell) { show(aim, tell); }});
    // Whatever changes the view may change the selected layer too, so code that emits changed need
    // not emit layerChanged as well.
    connect(this, &AlbumController::changed, this, &AlbumController::layerChanged);
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, &AlbumController::fileChanged);
    connect(&m_changedLook, &QFutureWatcher<QList<ProjectSession::ChangedFile>>::finished, this,
            &AlbumController::changedFilesLooked);
    connect(VerdictService::shared(), &VerdictService::judged, this, &AlbumController::filesJudged);
    connect(&m_exportJob, &AlbumExportJob::progress, this, [this](int done, int total) {
        m_exportDone = done;
        m_exportTotal = total;
        emit exportChanged();
    });
    connect(&m_exportJob, &AlbumExportJob::finished, this,
            [this](const AlbumExportSummary& summary) {
                emit exportChanged();
                // An error takes the place of every other message, and only the first is shown.
                // Otherwise the warnings are added to the text even when the export was cancelled.
                if (!summary.errors.isEmpty()) {
                    emit notify(QStringLiteral("Album export failed: %1").arg(summary.errors.first()),
                                true);
                    return;
                }
                QString text = summary.cancelled ? QStringLiteral("Album export cancelled")
                               : summary.written == 1
                                   ? QStringLiteral("1 spread exported")
                                   : QStringLiteral("%1 spreads exported").arg(summary.written);
                if (!summary.warnings.isEmpty())
                    text += summary.warnings.size() == 1
                                ? QStringLiteral(" · 1 print warning — see the Album panel")
                                : QStringLiteral(" · %1 print warnings — see the Album panel")
                                      .arg(summary.warnings.size());
                emit notify(text, !summary.warnings.isEmpty());
            });
}

AlbumController::~AlbumController()
{
    // The loader then waits only for the loads under way.
    dropLoads();
    // The keeper captured this, and the session may outlive the controller, so an empty one takes
    // its place.
    if (m_project) m_project->setDocumentKeeper({});
}

// Moves the controller to another session, or to none when it is null. What was learned of the
// former project is dropped before followSession reads the new one; otherwise its pictures,
// watched files or remembered spreads would show up in the new project.
void AlbumController::setContext(ProjectSession* session, PhotoListModel* photos,
                                 std::shared_ptr<ThumbnailCache> thumbnails)
{
    if (m_project) {
        disconnect(m_project, nullptr, this, nullptr);
        m_project->setDocumentKeeper({});
    }
    m_project = session;
    // Counts the projects seen, so that changedFilesLooked can tell a look begun under a former
    // one and throw its result away.
    ++m_context;
    m_photos = photos;
    {
        const std::lock_guard lock(m_publishMutex);
        // renderThumbnail copies this pointer under the same lock. After the swap the parameter
        // holds the former cache, which is released on return, outside the lock.
        m_thumbnails.swap(thumbnails);
    }
    m_imageCache.clear();
    m_imageOrder.clear();
    dropLoads();
    m_imageOrigins.clear();
    if (!m_files.files().isEmpty()) m_files.removePaths(m_files.files());
    m_crops.clear();
    m_currentSpread = 0;
    m_spreadShown.clear();
    m_selection.clear();
    m_document.setSession(session);
    if (session) {
        session->setDocumentKeeper([this](ProjectSession::Keep why) { keepDocument(why); });
        connect(session, &ProjectSession::albumChanged, this, &AlbumController::followSession);
        connect(session, &ProjectSession::editsChanged, this, &AlbumController::republish);
        connect(session, &ProjectSession::marksChanged, this, &AlbumController::republish);
        connect(session, &ProjectSession::locationsChanged, this, &AlbumController::republish);
        connect(session, &ProjectSession::assetsReset, this, &AlbumController::republish);
        connect(session, &ProjectSession::assetsAppended, this, &AlbumController::statsChanged);
        // The album has to exist before followSession below takes it over. While the designer is
        // inactive the project is left as it is, and setActive makes the album later.
        if (m_active) {
            const Status made = session->ensureAlbum();
            if (!made.ok) emit notify(made.message, true);
        }
    }
    // Runs without a session too, so that views and published copies let go of the former album.
    followSession();
    emit contextChanged();
}

void AlbumController::followSession()
{
    // publish copies the working album, so the working copy has to be refreshed first.
    takeProjectAlbum();
    publish();
}

// Takes over the project's album and makes the current spread and selection fit it. store and
// change pass false after a refused store: falling back to the project's state is no Undo and must
// not move the user to another spread.
void AlbumController::takeProjectAlbum(bool showChanged)
{
    // follow() hands back the album held until now, while album() gives the incoming one from here
    // on. The comparisons below need both.
    const Album was = m_document.follow();
    const QString shown = was.id;
    const Album& incoming = album();
    // The designer stores its working copy, so a change of the same document
    // that differs from it came from elsewhere: Undo or Redo.
    if (showChanged && !shown.isEmpty() && incoming.id == shown && !(incoming == was))
        showChange(was, incoming);
    // Each album remembers by its id the spread it was left on. One not seen before inherits the
    // present index, which the clamp below fits: index 7 carried into an album of four spreads
    // becomes 3.
    if (incoming.id != shown) {
        if (!shown.isEmpty()) m_spreadShown.insert(shown, m_currentSpread);
        m_currentSpread = m_spreadShown.value(incoming.id, m_currentSpread);
    }
    // An album without spreads gives an upper bound of 0, which keeps the clamp valid; spread()
    // then returns null.
    const int upper = std::max(spreadCount(), 1) - 1;
    m_currentSpread = std::clamp(m_currentSpread, 0, upper);
    m_snapGuides = {};
    const AlbumSpread* current = spread();
    // Ids no longer on the current spread drop out. The order of the rest is kept, because the
    // first selected layer is the primary one.
    QStringList kept;
    if (current)
        for (const QString& id : std::as_const(m_selection))
            if (current->indexOf(id) >= 0) kept << id;
    m_selection = kept;
    emit changed();
}

// Brings the first difference between two states of one album into view, so that an Undo does not
// happen out of sight. It emits no changed itself; takeProjectAlbum does so once its clamps are
// done.
void AlbumController::showChange(const Album& was, const Album& now)
{
    const qsizetype common = std::min(was.spreads.size(), now.spreads.size());
    qsizetype at = 0;
    while (at < common && was.spreads.at(at) == now.spreads.at(at))
        ++at;
    // The spreads are alike, so only fields of the album itself differ and there is no place to go
    // to.
    if (at == common && was.spreads.size() == now.spreads.size()) return;
    // When spreads were taken off the end, at lies past the last one: from five spreads to the
    // first four of them, at is 4 and index becomes 3.
    const int index = int(std::min(at, std::max<qsizetype>(now.spreads.size() - 1, 0)));
    if (now.kind != QLatin1String("album") && !now.spreads.isEmpty()) {
        // A carousel's slides lie side by side on its one spread.
        const AlbumSpread& before = was.spreads.value(index);
        const AlbumSpread& after = now.spreads.at(index);
        int slide = -1;
        const auto slideOf = [&now](const AlbumLayer& layer) {
            // The slide follows from the layer's centre: with slides 100 mm wide, a centre at 250
            // mm lies on slide 2, counted from zero. A width of zero gives slide 0 instead of a
            // division by it.
            return now.pageWidthMm > 0 ? int(layer.rect.center().x() / now.pageWidthMm) : 0;
        };
        // The first layer that is new or altered decides. Only when there is none does the loop
        // further down look for one that was removed, by its old place.
        for (const AlbumLayer& layer : after.layers) {
            const int old = before.indexOf(layer.id);
            if (old < 0 || !(before.layers.at(old) == layer)) {
                slide = slideOf(layer);
                break;
            }
        }
        for (const AlbumLayer& layer : before.layers)
            if (slide < 0 && after.indexOf(layer.id) < 0) slide = slideOf(layer);
        // If every layer is alike in both states, as when only the background or the layers' order
        // changed, slide stays -1 and the view stays where it is.
        if (slide < 0 || slide == m_chosenSlide) return;
        m_selection.clear();
        m_shownChange = QStringLiteral("slide %1").arg(slide + 1);
        // The slide is only asked for; m_chosenSlide is not set here. The text for the user counts
        // from one, so index 2 reads "slide 3".
        emit slideRequested(slide);
        return;
    }
    if (index == m_currentSpread) return;
    m_currentSpread = index;
    m_selection.clear();
    // The queued loads were for the neighbours of the spread just left.
    dropLoadsAhead();
    m_shownChange = QStringLiteral("spread %1").arg(index + 1);
}

// Answers session changes that alter how photographs look or where they lie while the album stays
// the same, so the working copy is not taken anew. publish renews the spread pictures,
// imagesChanged the canvas.
void AlbumController::republish()
{
    publish();
    emit imagesChanged();
}

void AlbumController::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
    // Leaving the designer touches nothing in the project. Entering it makes sure there is an
    // album to work on, and a failure is shown to the user while the designer stays active.
    if (!active || !m_project) return;
    const Status made = m_project->ensureAlbum();
    if (!made.ok) emit notify(made.message, true);
}

// The one way by which the three setters below move the view, so that typing ends before its
// target changes and a move of several values is announced once.
void AlbumController::aimAt(int spread, const QStringList& selection, int slide)
{
    // What is typed goes to the spread, slide and layers it was typed for.
    m_document.endTyping();
    // Clamped after endTyping, so that the spread count is the one that holds once the typed text
    // is dealt with.
    spread = std::clamp(spread, 0, std::max(spreadCount(), 1) - 1);
    if (spread != m_currentSpread) dropLoadsAhead();
    m_currentSpread = spread;
    m_selection = selection;
    m_chosenSlide = slide;
    emit changed();
}

void AlbumController::setCurrentSpread(int index)
{
    // Clamped before the comparison: with four spreads, index 9 becomes 3, and if 3 is shown
    // already, nothing happens and typing goes on. A real move empties the selection, since layer
    // ids belong to their spread.
    index = std::clamp(index, 0, std::max(spreadCount(), 1) - 1);
    if (index == m_currentSpread) return;
    aimAt(index, {}, m_chosenSlide);
}

void AlbumController::setChosenSlide(int slide)
{
    if (slide == m_chosenSlide) return;
    aimAt(m_currentSpread, m_selection, slide);
}

void AlbumController::setSelection(const QStringList& ids)
{
    if (ids == m_selection) return;
    aimAt(m_currentSpread, ids, m_chosenSlide);
}

// Guides and snapping are settings of the view: nothing is stored in the document or published.
// Setting the value already held emits nothing, so a control bound to it does not set off a round
// of updates.
bool AlbumController::setSwitch(bool& value, bool on)
{
    if (value == on) return false;
    value = on;
    emit changed();
    return true;
}

void AlbumController::setShowBleed(bool on)
{
    setSwitch(m_showBleed, on);
}

void AlbumController::setShowSafeArea(bool on)
{
    setSwitch(m_showSafeArea, on);
}

void AlbumController::setShowGutter(bool on)
{
    setSwitch(m_showGutter, on);
}

void AlbumController::setShowGrid(bool on)
{
    setSwitch(m_showGrid, on);
}

void AlbumController::setSnapping(bool on)
{
    setSwitch(m_snapping, on);
}

ProjectSession* AlbumController::session() const
{
    return m_project;
}

PhotoListModel* AlbumController::photos() const
{
    return m_photos;
}

// For changing a copy of the album. The non-const access detaches the spread list from copies that
// share it, so writing through the pointer leaves those untouched. The pointer is good only until
// the list of spreads is altered.
AlbumSpread* AlbumController::currentIn(Album& working) const
{
    if (m_currentSpread < 0 || m_currentSpread >= working.spreads.size()) return nullptr;
    return &working.spreads[m_currentSpread];
}

// The first selected id names the primary layer, the one whose values layer() shows. Null when
// nothing is selected or the id is not on the current spread of this copy.
AlbumLayer* AlbumController::primaryIn(Album& working) const
{
    AlbumSpread* current = currentIn(working);
    if (!current || m_selection.isEmpty()) return nullptr;
    const int at = current->indexOf(m_selection.first());
    return at < 0 ? nullptr : &current->layers[at];
}

// Points into the working copy, so it must not be held across a store, a change or
// takeProjectAlbum, each of which may replace what it points to.
const AlbumSpread* AlbumController::spread() const
{
    if (m_currentSpread < 0 || m_currentSpread >= spreadCount()) return nullptr;
    return &album().spreads.at(m_currentSpread);
}

const AlbumLayer* AlbumController::primary() const
{
    const AlbumSpread* current = spread();
    if (!current || m_selection.isEmpty()) return nullptr;
    const int at = current->indexOf(m_selection.first());
    return at < 0 ? nullptr : &current->layers.at(at);
}

void AlbumController::store(const QString& label)
{
    // The selection goes along with the label.
    const Status stored = m_document.store(label, m_selection);
    if (!m_project || album().id.isEmpty()) {
        // Without a project the working copy is all there is.
        emit changed();
        return;
    }
    if (stored.ok) return;
    // The working copy must not drift from what the project holds.
    emit notify(stored.message, true);
    // Done after the message: the edit that was refused disappears from the view, and the text
    // says why.
    takeProjectAlbum(false);
}

// The session calls this through the keeper set in setContext. Before a step a drag under way is
// given up; for other reasons the document keeps what it has.
void AlbumController::keepDocument(ProjectSession::Keep why)
{
    if (why == ProjectSession::Keep::BeforeStep) {
        beginChange();
        return;
    }
    // Asked before keep(), because afterwards the document may no longer report the gesture whose
    // snap guides have to go.
    const bool gesturing = m_document.inGesture();
    m_document.keep();
    if (gesturing) m_snapGuides = {};
}

// The spread is named by its id and not its index, so that show() finds it again after other
// spreads were added, removed or moved.
AlbumDocument::Aim AlbumController::aim() const
{
    const AlbumSpread* current = spread();
    return {album().id, current ? current->id : QString(), m_selection, m_chosenSlide};
}

void AlbumController::show(const AlbumDocument::Aim& aim, bool tell)
{
    // If the spread is gone, the present index stands and is clamped to the album's size. The
    // layer ids are taken as they are; primary() returns null for a first id that is not there.
    for (int i = 0; i < spreadCount(); ++i)
        if (album().spreads.at(i).id == aim.spread) m_currentSpread = i;
    m_currentSpread = std::clamp(m_currentSpread, 0, std::max(spreadCount(), 1) - 1);
    m_selection = aim.layers;
    m_chosenSlide = aim.slide;
    if (tell) emit changed();
}

// Start of an edit: the caller copies the album returned, alters the copy and hands it to
// change(). A drag is cancelled first, so that the edit does not build on layers moved halfway.
const Album& AlbumController::beginChange()
{
    if (m_document.inGesture()) cancelGesture();
    return m_document.beginChange();
}

// Unlike store, this shows no message. The caller gets the status and has to tell the user of a
// failure.
Status AlbumController::change(const Album& album, const QString& label)
{
    const Status stored = m_document.change(album, label);
    // The working copy must not drift from what the project holds.
    if (!stored.ok) takeProjectAlbum(false);
    return stored;
}

void AlbumController::commitPending()
{
    m_document.commitPending();
}

void AlbumController::publish()
{
    // The map reads the project; only the exchange happens under the lock, and
    // the old values are released after it.
    Album album = this->album();
    AlbumAssetMap assets = assetsFor(album);
    // Has to come before the swap, which leaves the former map in assets.
    checkFiles(assets);
    {
        const std::lock_guard lock(m_publishMutex);
        std::swap(m_publishedAlbum, album);
        std::swap(m_publishedAssets, assets);
        // The revision is part of every spread picture's address, so raising it makes the views
        // fetch the pictures again. It also ends the life of the list kept by spreads().
        ++m_revision;
    }
    emit published();
    emit statsChanged();
    // Last, since it reads the copies just published and the verdicts checkFiles gathered.
    checkWarnings();
}

void AlbumController::checkWarnings()
{
    // The lists are implicitly shared, so copying them under the lock is cheap, and the slower
    // preflight runs without holding up renderThumbnail.
    Album album;
    AlbumAssetMap assets;
    {
        const std::lock_guard lock(m_publishMutex);
        album = m_publishedAlbum;
        assets = m_publishedAssets;
    }
    // The verdicts checkFiles learned, asked for once a publish or a batch.
    QStringList warnings = albumexport::preflight(
        album, assets, {},
        [this](const QString& path) {
            // A path in the map is answered from it even when its verdict is still open. Only a
            // path the map lacks goes to the service.
            const auto known = m_verdicts.constFind(path);
            return known != m_verdicts.cend() ? *known : VerdictService::shared()->check(path);
        },
        nullptr);
    if (warnings == m_warnings) return;
    m_warnings = std::move(warnings);
    emit warningsChanged();
}

// Starts the verdicts and placed files over from the asset map given, then adds files not yet
// watched.
void AlbumController::checkFiles(const AlbumAssetMap& assets)
{
    QStringList unwatched;
    const QStringList watched = m_files.files();
    const QSet<QString> watching(watched.cbegin(), watched.cend());
    m_verdicts.clear();
    m_placedFiles.clear();
    for (auto it = assets.cbegin(); it != assets.cend(); ++it) {
        // A photograph whose file was not found has nothing to watch or judge.
        if (it->path.isEmpty()) continue;
        if (!watching.contains(it->path)) unwatched << it->path;
        m_placedFiles.insert(it.key(), it->path);
        // A file not judged yet is marked when its verdict comes (filesJudged).
        if (!m_verdicts.contains(it->path))
            m_verdicts.insert(it->path, VerdictService::shared()->check(it->path));
    }
    if (!unwatched.isEmpty()) m_files.addPaths(unwatched);
    markUnreadable();
}

// Goes from asset to file to verdict and gathers the ids whose frames stay empty. An open verdict
// is an empty optional and equals no value, so such a file is not marked. The return value tells
// filesJudged whether pictures have to be drawn again.
bool AlbumController::markUnreadable()
{
    QSet<QString> unreadable;
    for (auto it = m_placedFiles.cbegin(); it != m_placedFiles.cend(); ++it)
        if (m_verdicts.value(it.value()) == photo::FileCheck::Unreadable)
            unreadable.insert(it.key());
    if (unreadable == m_unreadable) return false;
    m_unreadable = std::move(unreadable);
    emit filesChanged();
    // The inspector reads each frame's verdict with its layer.
    emit layerChanged();
    return true;
}

void AlbumController::filesJudged(const QSet<QString>& paths)
{
    // Only the files of the batch are asked again. A file found sound warns
    // of what its size did while it was judged.
    bool ours = false;
    bool otherWarnings = false;
    for (const QString& path : paths) {
        const auto known = m_verdicts.find(path);
        // Verdicts on files that the album did not use when last checked are of no concern here.
        if (known == m_verdicts.end()) continue;
        const std::optional<photo::FileCheck> now = VerdictService::shared()->check(path);
        // An open verdict counts as readable. Going from open to Readable changes no warning and
        // spares the preflight, while going from open to Unreadable, or from Unreadable to
        // Readable, runs it again.
        otherWarnings =
            otherWarnings || (now != *known && now.value_or(photo::FileCheck::Readable) !=
                                                   known->value_or(photo::FileCheck::Readable));
        *known = now;
        ours = true;
    }
    if (!ours) return;
    // Pictures and cards asked for before the verdict are asked for again;
    // a picture drawn while its file was still being judged stands unless
    // the verdict refuses it.
    bool asked = false;
    // With the origin erased, imageRequest asks for the verdict anew. Cached pictures stay, so an
    // unchanged key still finds its picture without another load.
    for (auto it = m_imageOrigins.begin(); it != m_imageOrigins.end();) {
        const bool judged = paths.contains(it->path);
        asked = asked || judged;
        it = judged ? m_imageOrigins.erase(it) : std::next(it);
    }
    const bool refused = markUnreadable();
    if (otherWarnings) checkWarnings();
    if (asked || refused) emit imagesChanged();
}

void AlbumController::fileChanged(const QString& path)
{
    // A file written anew under its name is a file the watch no longer sees.
    if (QFileInfo::exists(path) && !m_files.files().contains(path)) m_files.addPath(path);
    // The next request then reads the file's size and time again. These are part of the key, so
    // the picture of the former contents is no longer found.
    for (auto it = m_imageOrigins.begin(); it != m_imageOrigins.end();)
        it = it->path == path ? m_imageOrigins.erase(it) : std::next(it);
    ++m_fileChanges[path];
    // Runs on a worker and reports later through changedFilesLooked; the publish below does not
    // wait for it and uses the records as they are now.
    lookAtChangedFiles();
    // Spread pictures and photograph cards are drawn anew from the file as it is.
    publish();
    emit imagesChanged();
    emit layerChanged();
}

// Null when there is no project or the id has no record. The pointer leads into the session's own
// list, so it must not be kept across changes to that list or passed to a worker.
const PhotoAsset* AlbumController::asset(const QString& assetId) const
{
    if (!m_project) return nullptr;
    const int at = m_project->index().value(assetId, -1);
    if (at < 0 || at >= m_project->assets().size()) return nullptr;
    return &m_project->assets().at(at);
}

void AlbumController::lookAtChangedFiles()
{
    if (!m_project) return;
    // One look at a time. Files that change meanwhile only set the flag, so three changes during a
    // look lead to one more look and not three.
    if (m_changedLook.isRunning()) {
        m_lookAgain = true;
        return;
    }
    m_lookAgain = false;
    m_lookContext = m_context;
    // Copies of the records: the files are looked at and their facts read on
    // a worker, and the records take what it found when it ends.
    QList<PhotoAsset> photos;
    for (const QString& id : album().usedAssetIds())
        if (const PhotoAsset* photo = asset(id)) photos.append(*photo);
    const QString folder = m_project->file().folder();
    runInto(m_changedLook,
            [photos, folder] { return ProjectSession::readChangedFiles(photos, folder); });
}

void AlbumController::changedFilesLooked()
{
    const QList<ProjectSession::ChangedFile> changed = resultOf(m_changedLook);
    // A look made in another project's time tells nothing of this one's.
    if (m_project && m_lookContext == m_context && !changed.isEmpty())
        m_project->takeChangedFiles(changed);
    // Done even when the result was thrown away, because the request may have come from the new
    // project while the old look was still running. The flag is cleared before the call, which may
    // set it again.
    if (std::exchange(m_lookAgain, false)) lookAtChangedFiles();
}

// Gathers what rendering and export need to know of each photograph used, as values that stay
// usable when the project changes. An id without a record is left out, while a record whose file
// was not found is kept with an empty path.
AlbumAssetMap AlbumController::assetsFor(const Album& album) const
{
    AlbumAssetMap assets;
    if (!m_project) return assets;
    const QSet<QString> used = album.usedAssetIds();
    for (const QString& id : used) {
        const PhotoAsset* photo = asset(id);
        if (!photo) continue;
        assets.insert(
            id,
            AlbumAssetRef{m_project->resolvePath(*photo), photo->fileName, photo->recipe,
                          photo->marks.rotation, developedSize(id), photo->fileSize,
                          photo->fileMtime.isValid() ? photo->fileMtime.toMSecsSinceEpoch() : 0});
    }
    return assets;
}

// A size of -1 by -1 stands for unknown, so callers test both sides for being above zero.
QSize AlbumController::developedSize(const QString& assetId) const
{
    const PhotoAsset* photo = asset(assetId);
    return photo ? developedSize(*photo) : QSize(-1, -1);
}

QSize AlbumController::developedSize(const PhotoAsset& photo) const
{
    if (photo.width <= 0 || photo.height <= 0) return QSize(-1, -1);
    QSize size(photo.width, photo.height);
    if (!photo.recipe.isEmpty()) {
        // Reading a recipe is repeated for every photograph whenever statistics are asked for, so
        // the crop is kept by the recipe's bytes. Photographs with equal recipes share an entry.
        auto crop = m_crops.constFind(photo.recipe);
        if (crop == m_crops.cend()) {
            // Stale recipes stay behind after edits; start over rather than grow.
            if (m_crops.size() > 2 * m_project->assets().size() + 64) m_crops.clear();
            crop = m_crops.insert(photo.recipe, DevelopSettings::fromBytes(photo.recipe).crop);
        }
        size = geometry::outputSize(size, *crop);
    }
    // The crop is applied to the unturned picture, so the turn comes last. A quarter turn either
    // way swaps the sides, 6000 × 4000 becoming 4000 × 6000; at 180 the quotient is 2 and they
    // stay.
    if ((photo.marks.rotation / 90) % 2 != 0) size.transpose();
    return size;
}

QVariantList AlbumController::spreads() const
{
    // A file's place and its changes are taken at each publish.
    if (m_spreadList.revision == m_revision && m_spreadList.spreads == album().spreads)
        return m_spreadList.list;
    QVariantList list;
    list.reserve(spreadCount());
    for (int i = 0; i < spreadCount(); ++i) {
        const AlbumSpread& s = album().spreads.at(i);
        QVariantList photos;
        for (const AlbumLayer& layer : s.layers) {
            if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
            const PhotoAsset* photo = asset(layer.asset);
            if (!photo) continue;
            const QString path = m_project->resolvePath(*photo);
            // Each change the watch saw makes a new address, even one within
            // the file's recorded size and time.
            const int changes = m_fileChanges.value(path);
            const QString thumb = ThumbnailProvider::urlForPhoto(
                path, *photo, changes > 0 ? QString::number(changes) : QString());
            photos.append(
                QVariantMap{{QStringLiteral("assetId"), layer.asset}, {QStringLiteral("thumb"), thumb}});
        }
        list.append(QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("index"), i},
                                {QStringLiteral("thumb"),
                                 QStringLiteral("image://spread/%1/%2").arg(i).arg(m_revision)},
                                {QStringLiteral("photos"), photos}});
    }
    m_spreadList = {m_revision, album().spreads, list};
    return list;
}

QVariantMap AlbumController::stats() const
{
    int photos = 0;
    int horizontal = 0;
    int vertical = 0;
    int square = 0;
    if (m_project)
        for (const PhotoAsset& photo : m_project->assets()) {
            ++photos;
            const QSize size = developedSize(photo);
            // A photograph of unknown size counts in the total but in no shape, so the three
            // shapes may add up to less than "photos".
            if (size.width() <= 0 || size.height() <= 0) continue;
            const double r = double(size.width()) / size.height();
            // Sides within two percent count as square: 1010 × 1000 gives 1.01 and is square, 1030
            // × 1000 gives 1.03 and is horizontal. The developed size is used, so crop and turn
            // count.
            if (std::abs(r - 1) < 0.02)
                ++square;
            else if (r > 1)
                ++horizontal;
            else
                ++vertical;
        }
    QSet<QString> layouts;
    for (const AlbumSpread& s : album().spreads)
        layouts.insert(frameSignature(s));
    const int spreadTotal = spreadCount();
    // An album of double pages counts two pages a spread, so 12 spreads give 24 pages.
    return {{QStringLiteral("spreads"), spreadTotal},
            {QStringLiteral("pages"), album().spread ? 2 * spreadTotal : spreadTotal},
            {QStringLiteral("uniqueLayouts"), int(layouts.size())},
            {QStringLiteral("photos"), photos},
            {QStringLiteral("used"), int(album().usedAssetIds().size())},
            {QStringLiteral("horizontal"), horizontal},
            {QStringLiteral("vertical"), vertical},
            {QStringLiteral("square"), square}};
}

// Names what the input fields are editing. Moving or recolouring a layer leaves the string as it
// was, so a new value can be told from a new target; another album, spread, selection or set of
// layers changes it.
QString AlbumController::fieldsTarget() const
{
    // A spread whose layers were replaced (a template applied, a layer
    // removed or brought back) is another target for the spread's own fields.
    const AlbumSpread* shown = spread();
    QStringList layers;
    if (shown)
        for (const AlbumLayer& layer : shown->layers)
            layers << layer.id;
    return QStringList{album().id, shown ? shown->id : QString(),
                       m_selection.join(QLatin1Char(',')), layers.join(QLatin1Char(','))}
        .join(QLatin1Char('/'));
}

QString AlbumController::background() const
{
    const AlbumSpread* current = spread();
    return current ? current->background : QStringLiteral("#ffffff");
}

// Empty when no layer is selected. The photograph's keys are added only for a frame whose asset
// has a record, and the size, camera and resolution keys only when known, so the view has to cope
// with missing ones.
QVariantMap AlbumController::layer() const
{
    const AlbumLayer* l = primary();
    if (!l) return {};
    // Opacity goes out as a percentage, 0.35 as 35. The other numbers are the layer's own.
    QVariantMap map{{QStringLiteral("id"), l->id},
                    {QStringLiteral("type"), kindName(l->kind)},
                    {QStringLiteral("x"), l->rect.x()},
                    {QStringLiteral("y"), l->rect.y()},
                    {QStringLiteral("width"), l->rect.width()},
                    {QStringLiteral("height"), l->rect.height()},
                    {QStringLiteral("rotation"), l->rotation},
                    {QStringLiteral("opacity"), l->opacity * 100},
                    {QStringLiteral("cornerRadius"), l->cornerRadius},
                    {QStringLiteral("borderWidth"), l->borderWidth},
                    {QStringLiteral("borderColor"), l->borderColor},
                    {QStringLiteral("hasPhoto"), !l->asset.isEmpty()},
                    {QStringLiteral("assetId"), l->asset},
                    {QStringLiteral("imageScale"), l->imageScale},
                    {QStringLiteral("imageOffsetX"), l->imageOffset.x()},
                    {QStringLiteral("imageOffsetY"), l->imageOffset.y()},
                    {QStringLiteral("imageAngle"), l->imageAngle},
                    {QStringLiteral("text"), l->text},
                    {QStringLiteral("fontFamily"), l->font},
                    {QStringLiteral("fontSize"), l->fontSize},
                    {QStringLiteral("color"), l->color},
                    {QStringLiteral("align"), l->align},
                    {QStringLiteral("bold"), l->bold},
                    {QStringLiteral("italic"), l->italic},
                    {QStringLiteral("shape"), l->shape},
                    {QStringLiteral("fillColor"), l->fill}};
    const PhotoAsset* photo =
        (l->kind == AlbumLayer::Frame && !l->asset.isEmpty()) ? asset(l->asset) : nullptr;
    if (!photo) return map;

    const QString path = m_project->resolvePath(*photo);
    map.insert(QStringLiteral("fileName"), photo->fileName);
    map.insert(QStringLiteral("missing"), path.isEmpty());
    // No resolution to speak of: the frame prints empty.
    const bool unreadable = VerdictService::shared()->check(path) == photo::FileCheck::Unreadable;
    map.insert(QStringLiteral("unreadable"), unreadable);
    map.insert(QStringLiteral("thumb"), ThumbnailProvider::urlForPhoto(path, *photo));
    map.insert(QStringLiteral("format"), photo->format.toUpper());
    const QSize size = developedSize(l->asset);
    if (size.width() > 0 && size.height() > 0) {
        map.insert(QStringLiteral("pixelWidth"), size.width());
        map.insert(QStringLiteral("pixelHeight"), size.height());
    }
    if (photo->hasMetadata && !photo->metadata.isEmpty()) {
        map.insert(QStringLiteral("camera"), photo->metadata.cameraName());
        map.insert(QStringLiteral("exposure"), photo->metadata.exposureSummary());
        if (photo->metadata.capturedAt.isValid())
            map.insert(QStringLiteral("capturedAt"),
                       photo->metadata.capturedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    const double e = unreadable ? 0 : albumops::effectiveDpi(size, *l);
    if (e > 0) {
        map.insert(QStringLiteral("dpi"), int(roundHalfAway(e)));
        map.insert(QStringLiteral("dpiQuality"), albumops::dpiQuality(e));
        // How far the photograph is stretched past the album's resolution: at 300 dpi, an
        // effective 200 gives 150 percent and an effective 600 gives 50. The test above keeps the
        // division from meeting zero.
        map.insert(QStringLiteral("enlargement"), int(roundHalfAway(album().dpi / e * 100)));
    }
    return map;
}

QVariantMap AlbumController::spec() const
{
    const Album& a = album();
    const Unit unit = unitFromString(m_project ? m_project->spec().unit : QStringLiteral("in"));
    // Rounds to thousandths after the conversion: 210 mm in inches is 8.26772, which becomes 8268
    // and then 8.268.
    const auto w3 = [&](double mm) {
        return double(roundHalfAway(fromMillimeters(mm, unit, a.dpi) * 1000)) / 1000;
    };
    const int across = albumops::pagesAcross(a);
    const AlbumSpec look = m_project ? m_project->spec() : AlbumSpec{};
    // The measures are those of one page, the pixels those of the whole canvas. The width is
    // multiplied before it is turned into pixels, so it is rounded once: two pages of 254 mm at
    // 300 dpi give 6000 px.
    const QString summary = QStringLiteral("%1 × %2 %3 %4 · %5 dpi · %6 × %7 px")
                                .arg(shortDecimal(w3(a.pageWidthMm)),
                                     shortDecimal(w3(a.pageHeightMm)), unitToString(unit),
                                     a.spread ? QStringLiteral("per page, 2 pages side by side")
                                              : QStringLiteral("one page"))
                                .arg(a.dpi)
                                .arg(millimetersToPixels(a.pageWidthMm * across, a.dpi))
                                .arg(millimetersToPixels(a.pageHeightMm, a.dpi));
    // Width and height are in the project's unit, while bleed, safe area, gutter, gap, border and
    // canvas size stay in millimetres. Without a project the gap is -1 and the border 0.
    return {{QStringLiteral("width"), w3(a.pageWidthMm)},
            {QStringLiteral("height"), w3(a.pageHeightMm)},
            {QStringLiteral("unit"), unitToString(unit)},
            {QStringLiteral("dpi"), a.dpi},
            {QStringLiteral("spread"), a.spread},
            {QStringLiteral("bleed"), a.bleedMm},
            {QStringLiteral("safe"), a.safeMm},
            {QStringLiteral("gutter"), a.gutterMm},
            {QStringLiteral("gap"), m_project ? look.gapMm : -1.0},
            {QStringLiteral("border"), m_project ? look.borderMm : 0.0},
            {QStringLiteral("borderColor"), look.borderColor},
            {QStringLiteral("layoutFilter"), look.layoutFilter},
            {QStringLiteral("canvasWidthMm"), a.pageWidthMm * across},
            {QStringLiteral("canvasHeightMm"), a.pageHeightMm},
            {QStringLiteral("summary"), summary}};
}

SpreadGuides AlbumController::guides() const
{
    return SpreadGuides{m_showBleed, m_showSafeArea, m_showGutter, m_showGrid, 10};
}

// Works out which file, size and key an asset's picture has on a spread. An empty key means there
// is none to load: no thumbnail cache, no record, no file, or a file judged unreadable or missing.
AlbumController::ImageRequest AlbumController::imageRequest(const QString& assetId,
                                                            int spreadIndex) const
{
    if (!m_thumbnails) return {};
    const PhotoAsset* photo = asset(assetId);
    if (!photo) return {};
    ImageOrigin origin;
    // Remembering the origin saves resolving the path, hashing the recipe and asking the disk at
    // every request. The comparison notices changes to the record only; for changes to the file
    // itself, fileChanged and filesJudged erase the entry.
    const auto known = m_imageOrigins.constFind(assetId);
    if (known != m_imageOrigins.cend() && known->sourcePath == photo->sourcePath &&
        known->relativePath == photo->relativePath && known->recipe == photo->recipe) {
        origin = *known;
    } else {
        origin = {photo->sourcePath, photo->relativePath, photo->recipe,
                  m_project->resolvePath(*photo), QString(), QString(), true};
        if (origin.path.isEmpty()) return {};
        origin.digest = QString::fromLatin1(
            QCryptographicHash::hash(photo->recipe, QCryptographicHash::Sha1).toHex());
        const QFileInfo file(origin.path);
        origin.stamp = QStringLiteral("%1@%2").arg(file.size()).arg(
            file.lastModified().toMSecsSinceEpoch());
        // Nothing here waits for a verdict: the thumbnail's own decode gives
        // no picture of data that does not decode, and a verdict still to
        // come asks for the picture again (filesJudged).
        const bool here = QThread::currentThread() == thread();
        // Outside the controller's own thread the shared service is left alone, and nothing is
        // written to the controller's maps further down.
        const std::optional<photo::FileCheck> check =
            here ? VerdictService::shared()->check(origin.path) : photo::knownCheck(origin.path);
        origin.readable =
            check != photo::FileCheck::Unreadable && check != photo::FileCheck::Missing;
        // An origin whose verdict is still open is not remembered, so the next request asks again.
        if (here && check) {
            m_imageOrigins.insert(assetId, origin);
            // A file that came or changed since the album was last published.
            if (!m_files.files().contains(origin.path)) m_files.addPath(origin.path);
            // True when marks and verdict disagree: the file is readable yet marked, or refused
            // yet not marked. The check is queued because it changes state and emits signals,
            // while this const method may be running inside a caller's loop over layers.
            if (origin.readable == m_unreadable.contains(assetId)) {
                auto* self = const_cast<AlbumController*>(this);
                QMetaObject::invokeMethod(
                    self, [self] { self->checkFiles(self->assetsFor(self->album())); },
                    Qt::QueuedConnection);
            }
        }
    }
    // Its frame prints empty, and so it shows.
    if (!origin.readable) return {};
    ImageRequest request;
    request.assetId = assetId;
    request.path = origin.path;
    // A negative index stands for the current spread.
    const int index = spreadIndex < 0 ? m_currentSpread : spreadIndex;
    // The edge depends on how full that spread is, so one photograph on a sparse and on a crowded
    // spread has two keys and two cached pictures.
    request.edge =
        canvasEdge(index < spreadCount() ? placedOn(album().spreads.at(index)) : 0);
    request.recipe = photo->recipe;
    // Read from the record each time and not from the remembered origin, so a turn changes the key
    // at once.
    request.rotation = photo->marks.rotation;
    request.key = QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(assetId)
                      .arg(request.rotation)
                      .arg(origin.digest)
                      .arg(request.edge)
                      .arg(origin.stamp);
    return request;
}

void AlbumController::exportAlbum(const QString& folder, const QString& format,
                                  bool includeBleed, bool currentOnly)
{
    if (album().id.isEmpty()) return;
    if (m_exportJob.running()) {
        emit notify(exportStillRunning(), true);
        return;
    }
    // Called for its effect on a drag, which is given up so that layers moved halfway are not
    // exported. The album returned is not needed.
    beginChange();
    lookAtChangedFiles();
    AlbumExportOptions options;
    options.format = format;
    options.folder = toLocalPath(folder);
    options.baseName = exportfiles::fromAlbumName(album().name);
    options.includeBleed = includeBleed;
    options.quality = 95;
    // Left empty, the list stands for all spreads, as the total below counts them.
    if (currentOnly) options.spreads = {m_currentSpread};
    // Set before the start, so that the progress signals of the new export are not overwritten and
    // the numbers of the last one are gone.
    m_exportDone = 0;
    m_exportTotal = currentOnly ? 1 : spreadCount();
    m_exportJob.start(album(), assetsFor(album()), options);
    emit exportChanged();
}

// Returns the picture if it is cached. Otherwise it returns a null image and sees to it that a
// load is on its way; once the picture is in the cache, imagesChanged tells the caller to ask
// again.
QImage AlbumController::imageFor(const QString& assetId, int spreadIndex)
{
    // The cache and its loads belong to the GUI thread; anywhere else the
    // request is handed to it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, assetId, spreadIndex] { imageFor(assetId, spreadIndex); },
            Qt::QueuedConnection);
        // The queued call's result goes nowhere; what matters is the load it starts.
        return {};
    }
    const ImageRequest request = imageRequest(assetId, spreadIndex);
    if (request.key.isEmpty()) return {};
    const auto cached = m_imageCache.constFind(request.key);
    if (cached != m_imageCache.cend()) return *cached;
    const auto pending = m_pendingImages.find(request.key);
    if (pending != m_pendingImages.end()) {
        // A load asked for at once, or one ahead that has already begun, is left to finish. One
        // ahead that still waits in the queue is cancelled and started again at normal priority.
        if (!pending->ahead || pending->begun->load()) return {};
        // Wanted now: ahead of the loads ahead.
        pending->future.cancel();
        m_pendingImages.erase(pending);
    }
    startLoad(request, false);
    return {};
}

// Only looks: unlike imageFor, a miss starts no load.
bool AlbumController::imageReady(const QString& assetId, int spreadIndex) const
{
    const ImageRequest request = imageRequest(assetId, spreadIndex);
    return !request.key.isEmpty() && m_imageCache.contains(request.key);
}

QList<AlbumController::ImageRequest> AlbumController::spreadImages(int index) const
{
    QList<ImageRequest> requests;
    // An index out of range gives an empty list, so loadAhead can ask for both neighbours without
    // checking for the first or last spread.
    if (index < 0 || index >= spreadCount()) return requests;
    for (const AlbumLayer& layer : album().spreads.at(index).layers) {
        if (layer.asset.isEmpty()) continue;
        ImageRequest request = imageRequest(layer.asset, index);
        if (!request.key.isEmpty()) requests << std::move(request);
    }
    return requests;
}

int AlbumController::imageRoom() const
{
    const AlbumSpread* current = spread();
    // Room for the current spread, at least 32, and 8 more: 5 photographs give 40, 50 give 58.
    return std::max(32, current ? placedOn(*current) : 0) + 8;
}

void AlbumController::loadAhead()
{
    // The pictures asked for at once come first.
    for (const ImageLoad& load : std::as_const(m_pendingImages))
        if (!load.ahead) return;
    int room = imageRoom() - int(spreadImages(m_currentSpread).size());
    QSet<QString> keys;
    for (const int index : {m_currentSpread + 1, m_currentSpread - 1}) {
        // With 20 pictures on the current spread, 20 places are left. A next spread with 12 leaves
        // 8, so a previous one with 10 is not loaded. The next spread comes first, and if it does
        // not fit, the previous one is not tried.
        const QList<ImageRequest> requests = spreadImages(index);
        if (requests.size() > room) break;
        room -= int(requests.size());
        for (const ImageRequest& request : requests) {
            // Pictures already cached are listed too, because imageArrived spares the keys of this
            // set when it makes room.
            keys.insert(request.key);
            if (!m_imageCache.contains(request.key) && !m_pendingImages.contains(request.key))
                startLoad(request, true);
        }
    }
    m_aheadKeys = std::move(keys);
}

void AlbumController::startLoad(const ImageRequest& request, bool ahead)
{
    // Loads ahead wait behind every load asked for at once.
    constexpr int kAheadPriority = -1;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // A dropped load hands over no picture, even one it had begun.
        if (!watcher->future().isCanceled()) imageArrived(request, resultOf(*watcher));
    });
    // Shared by the worker and the pending entry. It lets the GUI thread tell a load still in the
    // queue from one already running, which is not worth dropping.
    auto begun = std::make_shared<std::atomic<bool>>(false);
    // The worker holds its own share of the thumbnail cache, so setContext may swap the member
    // while a load is running.
    QFuture<QImage> future = startInBackground<QImage>(
        &m_imageLoader, watcher,
        [cache = m_thumbnails, request, begun] {
            begun->store(true);
            return turned(cache->thumbnail(request.path, request.edge, request.recipe),
                          request.rotation);
        },
        ahead ? kAheadPriority : 0);
    watcher->setFuture(future);
    // The watcher reports through the event loop, so even a load that ends at once finds its entry
    // made by the time imageArrived removes it.
    m_pendingImages.insert(request.key, {std::move(future), std::move(begun), ahead});
}

// The entries go at once, while the watchers finish later, see the cancellation and delete
// themselves.
void AlbumController::dropLoads()
{
    for (ImageLoad& load : m_pendingImages)
        load.future.cancel();
    m_pendingImages.clear();
    m_aheadKeys.clear();
}

void AlbumController::dropLoadsAhead()
{
    m_aheadKeys.clear();
    for (auto it = m_pendingImages.begin(); it != m_pendingImages.end();) {
        // A load that has begun goes on and its picture is still cached, since part of the work is
        // done. Only those waiting are cancelled.
        if (it->ahead && !it->begun->load()) {
            it->future.cancel();
            it = m_pendingImages.erase(it);
        } else {
            ++it;
        }
    }
}

QImage AlbumController::cachedImage(const QString& assetId)
{
    const ImageRequest request = imageRequest(assetId, -1);
    if (request.key.isEmpty()) return {};
    const auto cached = m_imageCache.constFind(request.key);
    if (cached != m_imageCache.cend()) return *cached;
    // The load is queued and not started within the call, so the caller gets its answer without
    // the pending loads changing under it.
    QMetaObject::invokeMethod(
        this, [this, assetId] { imageFor(assetId); }, Qt::QueuedConnection);
    return {};
}

void AlbumController::imageArrived(const ImageRequest& request, const QImage& image)
{
    m_pendingImages.remove(request.key);
    if (image.isNull()) {
        // The file may have gone: the next request looks for it again.
        m_imageOrigins.remove(request.assetId);
        return;
    }
    m_imageCache.insert(request.key, image);
    // Keeps each key once in the order and moves it to the newest end.
    m_imageOrder.removeOne(request.key);
    m_imageOrder.append(request.key);
    // The oldest pictures go first, those of the current spread and those
    // loaded ahead last.
    const int room = imageRoom();
    if (m_imageOrder.size() > room) {
        QSet<QString> kept = m_aheadKeys;
        for (const ImageRequest& shown : spreadImages(m_currentSpread))
            kept.insert(shown.key);
        // Taking out an entry shifts the next one to the same place, so i moves on only past a
        // picture that is kept.
        for (int i = 0; i < m_imageOrder.size() && m_imageOrder.size() > room;) {
            if (kept.contains(m_imageOrder.at(i)))
                ++i;
            else
                m_imageCache.remove(m_imageOrder.takeAt(i));
        }
        // Reached with too many pictures only when all that remain are wanted. The oldest then go
        // all the same, which keeps the cache within its room.
        while (m_imageOrder.size() > room)
            m_imageCache.remove(m_imageOrder.takeFirst());
    }
    emit imagesChanged();
}

// Reads only the published copies taken under the lock, never the working album or the project, so
// it can run away from the GUI thread while the user edits.
QImage AlbumController::renderThumbnail(int index, int width) const
{
    Album album;
    AlbumAssetMap assets;
    std::shared_ptr<ThumbnailCache> cache;
    {
        const std::lock_guard lock(m_publishMutex);
        album = m_publishedAlbum;
        assets = m_publishedAssets;
        cache = m_thumbnails;
    }
    // The index is checked against the copied album, since the spread may have been removed after
    // its picture was asked for.
    if (index < 0 || album.id.isEmpty() || index >= album.spreads.size()) return {};
    const double canvasMm = album.pageWidthMm * albumops::pagesAcross(album);
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (!(canvasMm > 0)) return {};
    // Pixels per millimetre: 400 pixels for a canvas of 508 mm give about 0.79. A requested width
    // of 0 is taken as 40.
    const double scale = std::clamp(width, 40, kMaxSpreadPictureWidth) / canvasMm;
    // A photograph without a file gives a null image, and the size the renderer asks for is
    // ignored. The lambda refers to locals, so it must not be used after this call.
    const spreadrender::ImageSource source = [&assets, &cache](const QString& id, int) {
        const auto ref = assets.constFind(id);
        if (ref == assets.cend() || ref->path.isEmpty() || !cache) return QImage();
        return turned(cache->thumbnail(ref->path, kSpreadPhotoEdge, ref->edits), ref->rotation);
    };
    return spreadrender::render(album, index, source, scale, false, true);
}

} // namespace brevo
