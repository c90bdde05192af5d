/*
 * Turns the photographs of the Library, or a selection of them, into album spreads, and previews
 * the outcome while the options change. An option setter emits optionsChanged, which runs refresh
 * to regroup the photographs and recount the preview; the timeline is made from those groups when
 * asked for. A build gathers photographs, analyses thumbnails on worker threads if a chosen rule
 * needs them, plans the spreads and stores them as one change. m_running blocks a second build,
 * and m_cancelRequested makes a late result be dropped. Photo cuts, analysis results and shuffle
 * positions last until the project changes.
 */
#include "autobuildcontroller.h"

#include "albumcontroller.h"
#include "albumlook.h"
#include "backgroundrun.h"
#include "grouping.h"
#include "layoutstyles.h"
#include "photolistmodel.h"
#include "planner.h"
#include "projectsession.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QtConcurrentMap>

namespace brevo
{

namespace
{
// Photographs are analysed from thumbnails of this long edge, never from the files.
constexpr int AnalysisEdge = 320;
// Below this colourfulness a photograph counts as black and white.
constexpr double MonochromeBelow = 6;
// The seed a build gives the spread at an index; a shuffle uses the same one.
quint32 spreadSeed(int index)
{
    // Index 0 gives 1, index 1 gives 7920 and index 2 gives 15839. The added 1 keeps the first
    // spread from a seed of zero, and the unsigned arithmetic wraps rather than overflows.
    return quint32(index) * 7919u + 1u;
}

// Names an analysis result by photograph and recipe, so an edited recipe gives a new key and the
// result for the old look is no longer found. An empty recipe skips the hash and gives the id
// followed by "|-".
QString cacheKey(const PhotoAsset& photo)
{
    const QByteArray digest =
        photo.recipe.isEmpty()
            ? QByteArrayLiteral("-")
            : QCryptographicHash::hash(photo.recipe, QCryptographicHash::Sha1).toHex();
    return photo.id + QLatin1Char('|') + QString::fromLatin1(digest);
}

// Needs a group that is not empty, in the order its times should read. A group from 14:05 to 16:40
// gives "Group 2  ·  3 May, 14:05 – 16:40"; the end carries no date, even when it falls on another
// day. When the first time is valid and the last is not, the title stays at the number alone.
QString groupTitle(int number, const QList<LayoutPhoto>& group)
{
    QString title = QStringLiteral("Group %1").arg(number);
    const QDateTime first = group.first().captureTime;
    const QDateTime last = group.last().captureTime;
    // Month names stay English whatever the user's locale, like every other text here.
    const QLocale english(QLocale::English);
    if (first.isValid() && last.isValid())
        title += QStringLiteral("  ·  %1 – %2")
                     .arg(english.toString(first, QStringLiteral("d MMM, HH:mm")),
                          english.toString(last, QStringLiteral("HH:mm")));
    else if (!first.isValid())
        title += QStringLiteral("  ·  no capture time");
    return title;
}

// Capture times are camera wall-clock times; held without a zone they compare
// without a time-zone lookup each, which sorting and grouping a large Library
// would otherwise spend most of its time on.
QDateTime wallClock(const QDateTime& taken)
{
    // Only local times are relabelled; invalid ones and those with another time specification pass
    // through as they are.
    if (!taken.isValid() || taken.timeSpec() != Qt::LocalTime) return taken;
    // The date and clock reading are copied, not converted: 14:30 local becomes 14:30 UTC, so
    // titles still print what the camera showed.
    return QDateTime(taken.date(), taken.time(), Qt::UTC);
}

const QString CancelledText = QStringLiteral("Auto Build cancelled. The album was not changed.");
} // namespace

AutoBuildController::AutoBuildController(QObject* parent) : QObject(parent)
{
    // The connection is made within one object, so a setter that changes a value returns with the
    // preview already recounted.
    connect(this, &AutoBuildController::optionsChanged, this, &AutoBuildController::refresh);
}

AutoBuildController::~AutoBuildController()
{
    // The tasks hold copies of what they need; stopping them early only saves work.
    if (m_analysisWatcher) m_analysisWatcher->cancel();
}

// Takes up another project and drops what belonged to the last one: cuts and analysis are keyed by
// photograph, shuffles by spread. A build under way isn't waited for. It stays marked as running
// until its finished handler sees the cancel request, and until then build() returns at once.
void AutoBuildController::setContext(ProjectSession* session, PhotoListModel* photos,
                                     std::shared_ptr<ThumbnailCache> thumbnails,
                                     AlbumController* albums)
{
    m_session = session;
    m_photos = photos;
    m_thumbnails = std::move(thumbnails);
    m_albums = albums;
    m_forcedCuts.clear();
    m_suppressedCuts.clear();
    m_analysis.clear();
    m_shuffles.clear();
    // Set even when nothing runs; the next setRunning(true) clears it.
    m_cancelRequested = true;
    // The emission is what stops a running analysis, so the previous project's
    // photographs are not read on while this one waits.
    if (m_running) emit runningChanged();
    emit contextChanged();
    refresh();
}

ProjectSession* AutoBuildController::session() const
{
    return m_session;
}

PhotoListModel* AutoBuildController::photos() const
{
    return m_photos;
}

AlbumController* AutoBuildController::albums() const
{
    return m_albums;
}

QVariantList AutoBuildController::styles() const
{
    QVariantList list;
    // The name serves as label and as value, since m_style holds a name that layoutstyles::named
    // looks up.
    for (const LayoutStyle& style : layoutstyles::all())
        list.append(QVariantMap{{QStringLiteral("name"), style.name},
                                {QStringLiteral("label"), style.name},
                                {QStringLiteral("value"), style.name},
                                {QStringLiteral("description"), style.description}});
    return list;
}

QString AutoBuildController::considers() const
{
    return analysis::capabilities().join(QStringLiteral(", "));
}

QString AutoBuildController::ignores() const
{
    return analysis::limitations().join(QStringLiteral(", "));
}

// Does the work of the option setters. An equal value returns early, so setting an option to what
// it already is costs no refresh, which would gather and plan the whole Library again.
template <typename T> void AutoBuildController::assign(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    emit optionsChanged();
}

void AutoBuildController::setStyle(const QString& value)
{
    assign(m_style, value);
}

void AutoBuildController::setSpreads(int value)
{
    assign(m_spreads, value);
}

void AutoBuildController::setPhotoCount(int value)
{
    assign(m_photoCount, value);
}

void AutoBuildController::setSource(const QString& value)
{
    assign(m_source, value);
}

void AutoBuildController::setGrouping(const QString& value)
{
    assign(m_grouping, value);
}

void AutoBuildController::setGapMinutes(int value)
{
    assign(m_gapMinutes, value);
}

void AutoBuildController::setSplitMonochrome(bool value)
{
    assign(m_splitMonochrome, value);
}

void AutoBuildController::setSkipRejected(bool value)
{
    assign(m_skipRejected, value);
}

void AutoBuildController::setSkipDuplicates(bool value)
{
    assign(m_skipDuplicates, value);
}

void AutoBuildController::setDiversity(const QString& value)
{
    assign(m_diversity, value);
}

void AutoBuildController::setReplace(bool value)
{
    assign(m_replace, value);
}

double AutoBuildController::aspectOf(const PhotoAsset& photo) const
{
    // The album controller keeps the crops of recipes it has read, which a
    // refresh over a large Library would otherwise parse again every time.
    const QSize size = m_albums ? m_albums->developedSize(photo.id) : QSize(-1, -1);
    // Without an album controller, or with a size that isn't positive, the shape is taken as 3:2
    // landscape. This also keeps a zero height out of the division.
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 1.5;
}

// Lists the photographs to lay out in the order of the photo list's rows, reading their details
// from the session's own records. With sources given, it also appends what an analysis task needs
// for each, one entry per photograph returned. An empty selection gives an empty list, not the
// whole Library.
QList<LayoutPhoto> AutoBuildController::gather(QList<Source>* sources) const
{
    QList<LayoutPhoto> result;
    if (!m_session || !m_photos) return result;
    const bool fromSelection = m_source == QLatin1String("selection");
    const QSet<QString> chosen = fromSelection ? m_photos->selectedIds() : QSet<QString>();
    if (fromSelection && chosen.isEmpty()) return result;

    // Building a key hashes the recipe, so it is skipped when there are no results to look up and
    // the caller wants no sources.
    const bool keyed = sources || !m_analysis.isEmpty();
    const QList<PhotoAsset>& assets = m_session->assets();
    const QHash<QString, int>& index = m_session->index();
    const int rows = m_photos->rowCount();
    result.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QString id = m_photos->assetAt(row).id;
        if (fromSelection && !chosen.contains(id)) continue;
        const int at = index.value(id, -1);
        // A row the session's index doesn't know gives -1 and is left out, as is a position past
        // the end of the asset list.
        if (at < 0 || at >= assets.size()) continue;
        const PhotoAsset& photo = assets.at(at);

        LayoutPhoto p;
        p.id = id;
        p.aspect = aspectOf(photo);
        p.captureTime = wallClock(photo.metadata.capturedAt);
        p.camera = photo.metadata.cameraName();
        p.rating = photo.marks.stars;
        p.flag = photo.marks.flag;
        if (keyed) {
            const QString key = cacheKey(photo);
            const auto found = m_analysis.constFind(key);
            // A result that is present but not valid leaves the photograph marked as not analysed,
            // with its measured fields at their defaults.
            if (found != m_analysis.cend() && found->valid) {
                p.analysed = true;
                p.sharpness = found->sharpness;
                p.hash = found->hash;
                p.monochrome = found->colourfulness < MonochromeBelow;
            }
            if (sources)
                sources->append(Source{id, m_session->resolvePath(photo), photo.recipe,
                                       photo.marks.rotation, key});
        }
        result.append(p);
    }
    return result;
}

AutoBuildOptions AutoBuildController::options() const
{
    static const QHash<QString, GroupingMode> modes{
        {QStringLiteral("none"), GroupingMode::None},
        {QStringLiteral("time"), GroupingMode::Time},
        {QStringLiteral("day"), GroupingMode::Day},
        {QStringLiteral("camera"), GroupingMode::Camera}};
    // Brings the raw settings into range for the planner: negative counts become 0, a gap of 0
    // minutes becomes 1 and one of 2000 becomes 1440, a full day. The members keep the values as
    // they were set.
    AutoBuildOptions o;
    o.style = m_style;
    o.spreads = std::max(0, m_spreads);
    o.photoCount = std::max(0, m_photoCount);
    // A grouping name not in the table falls back to grouping by time.
    o.grouping.mode = int(modes.value(m_grouping, GroupingMode::Time));
    o.grouping.gapMinutes = std::clamp(m_gapMinutes, 1, 1440);
    o.grouping.splitMonochrome = m_splitMonochrome;
    o.grouping.forcedBreaks = m_forcedCuts;
    o.grouping.suppressedBreaks = m_suppressedCuts;
    o.diversity = m_diversity;
    o.skipRejected = m_skipRejected;
    o.skipDuplicates = m_skipDuplicates;
    // The fixed seed gives the preview and the build the same starting point.
    o.seed = 1;
    if (m_session) o.look = look::of(m_session->spec());
    return o;
}

// Replaces the list in chosen with the photographs the skip rules leave, then groups those.
// Callers that need the full count must take it beforehand. The two counters may be null, as
// toggleCut passes them.
QList<QList<LayoutPhoto>> AutoBuildController::timelineGroups(QList<LayoutPhoto>* chosen,
                                                              int* rejected, int* duplicates) const
{
    const AutoBuildOptions o = options();
    *chosen = autobuild::selected(*chosen, o, rejected, duplicates);
    return grouping::group(*chosen, o.grouping);
}

void AutoBuildController::refresh()
{
    QList<LayoutPhoto> photos = gather();
    // Counted here because timelineGroups cuts the list down in place; the check for missing
    // analysis below covers the full list for the same reason.
    const int available = int(photos.size());
    const bool unanalysed = std::any_of(photos.cbegin(), photos.cend(),
                                        [](const LayoutPhoto& p) { return !p.analysed; });
    int rejected = 0;
    int duplicates = 0;
    m_timelineGroups = timelineGroups(&photos, &rejected, &duplicates);

    QList<int> spreadsPerGroup;
    // Planned from the photographs already selected. The plan may hold fewer than were chosen, so
    // the placed ones are summed from its groups.
    const QList<QList<LayoutPhoto>> planned =
        autobuild::plannedGroups(photos, options(), layoutstyles::named(m_style), &spreadsPerGroup);
    int placed = 0;
    for (const QList<LayoutPhoto>& group : planned)
        placed += int(group.size());
    int spreads = 0;
    for (int n : spreadsPerGroup)
        spreads += n;

    // The three photograph counts are stages: available before the skip rules, chosen after them,
    // photos as placed by the plan. Analysis is reported as needed only when an option that
    // depends on it is on.
    m_preview = QVariantMap{
        {QStringLiteral("photos"), placed},
        {QStringLiteral("chosen"), int(photos.size())},
        {QStringLiteral("available"), available},
        {QStringLiteral("rejected"), rejected},
        {QStringLiteral("duplicates"), duplicates},
        {QStringLiteral("groups"), int(planned.size())},
        {QStringLiteral("spreads"), spreads},
        {QStringLiteral("userCuts"), int(m_forcedCuts.size() + m_suppressedCuts.size())},
        {QStringLiteral("needsAnalysis"), unanalysed && (m_splitMonochrome || m_skipDuplicates)},
    };
    // Set before the signal, so a listener that asks for timeline() at once gets the new groups
    // and not the kept list.
    m_timelineStale = true;
    emit previewChanged();
}

// Builds the list on the first call after a refresh and returns the kept one until the next.
// Groups come from the last refresh while paths are looked up now, so a photograph gone from the
// session since then stays listed with an empty thumbnail.
QVariantList AutoBuildController::timeline() const
{
    if (!m_timelineStale) return m_timeline;
    m_timeline.clear();
    const QList<PhotoAsset> none;
    const QList<PhotoAsset>& assets = m_session ? m_session->assets() : none;
    for (int u = 0; u < m_timelineGroups.size(); ++u) {
        const QList<LayoutPhoto>& group = m_timelineGroups.at(u);
        QVariantList photos;
        photos.reserve(group.size());
        for (int i = 0; i < group.size(); ++i) {
            const QString& id = group.at(i).id;
            const int at = m_session ? m_session->index().value(id, -1) : -1;
            QString thumb;
            if (at >= 0 && at < assets.size())
                thumb = ThumbnailProvider::urlForPhoto(m_session->resolvePath(assets.at(at)),
                                                       assets.at(at));
            photos.append(QVariantMap{{QStringLiteral("id"), id},
                                      {QStringLiteral("thumb"), thumb},
                                      {QStringLiteral("first"), i == 0 && u > 0}});
        }
        m_timeline.append(QVariantMap{{QStringLiteral("title"), groupTitle(u + 1, group)},
                                      {QStringLiteral("count"), int(group.size())},
                                      {QStringLiteral("photos"), photos}});
    }
    m_timelineStale = false;
    return m_timeline;
}

// Adds or removes the group break before a photograph. With groups A B and C D, toggling C
// suppresses its break and toggling D forces one. The id moves between the two sets and is never
// in both, so toggling twice leaves it in the opposite set rather than in neither, and it still
// counts among the user's cuts.
void AutoBuildController::toggleCut(const QString& assetId)
{
    QList<LayoutPhoto> photos = gather();
    const QList<QList<LayoutPhoto>> groups = timelineGroups(&photos, nullptr, nullptr);
    // The very first photograph starts a group whatever the cuts say, so there is nothing to
    // toggle.
    if (!groups.isEmpty() && groups.first().first().id == assetId) return;
    const bool startsGroup = std::any_of(groups.cbegin(), groups.cend(),
                                         [&](const auto& g) { return g.first().id == assetId; });
    if (startsGroup) {
        m_forcedCuts.remove(assetId);
        m_suppressedCuts.insert(assetId);
    } else {
        m_suppressedCuts.remove(assetId);
        m_forcedCuts.insert(assetId);
    }
    refresh();
}

void AutoBuildController::clearCuts()
{
    if (m_forcedCuts.isEmpty() && m_suppressedCuts.isEmpty()) return;
    m_forcedCuts.clear();
    m_suppressedCuts.clear();
    refresh();
}

// Reads through m_session, so callers must have checked it first. A document without an id counts
// as none open.
bool AutoBuildController::otherDocumentOpen() const
{
    const Album& document = m_session->album();
    return !document.id.isEmpty() && document.kind != QLatin1String("album");
}

bool AutoBuildController::albumReady() const
{
    return m_session && m_albums && !otherDocumentOpen();
}

// Ending a run leaves m_cancelRequested as it is, because layoutFinished reads it after calling
// this with false. Only starting a run clears it. All fields are set before the signal, which
// listeners answer by reading them.
void AutoBuildController::setRunning(bool running, const QString& phase, int total)
{
    m_running = running;
    if (running) m_cancelRequested = false;
    m_phase = phase;
    m_progressDone = 0;
    m_progressTotal = total;
    emit runningChanged();
}

void AutoBuildController::reportCancelled()
{
    emit notify(CancelledText, false);
}

// Checks that there is something to build, then goes straight to the layout or through the
// analysis first. Problems found here are reported before the album is touched.
void AutoBuildController::build()
{
    if (m_running || !m_session || !m_albums) return;
    if (otherDocumentOpen()) {
        emit notify(QStringLiteral("Auto Build lays out the album. Open the album first."), true);
        return;
    }
    QList<Source> sources;
    if (gather(&sources).isEmpty()) {
        emit notify(m_source == QLatin1String("selection")
                        ? QStringLiteral("Select photographs in the Library first.")
                        : QStringLiteral("There are no photographs to lay out."),
                    true);
        return;
    }
    QList<Source> pending;
    if (m_splitMonochrome || m_skipDuplicates)
        for (const Source& s : std::as_const(sources))
            if (!s.path.isEmpty() && !m_analysis.contains(s.cacheKey)) pending.append(s);
    if (pending.isEmpty())
        finishBuild();
    else
        analyseThenBuild(pending);
}

void AutoBuildController::analyseThenBuild(const QList<Source>& sources)
{
    // Comes before the connections below: it clears a cancel request left by an earlier run or a
    // change of project, which the first progress signal would otherwise pass on to the new
    // watcher.
    setRunning(true, QStringLiteral("looking"), int(sources.size()));
    auto* watcher = new QFutureWatcher<Analyzed>(this);
    m_analysisWatcher = watcher;
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int done) {
        m_progressDone = done;
        emit runningChanged();
    });
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher] { analysisFinished(watcher); });
    // The watcher is the context object, so this connection ends with it and doesn't pile up over
    // builds. cancel() and setContext() reach the analysis through this signal.
    connect(this, &AutoBuildController::runningChanged, watcher, [this, watcher] {
        if (m_cancelRequested) watcher->cancel();
    });
    // Each task reads only its own record and the shared cache, which allows
    // several threads at once.
    watcher->setFuture(QtConcurrent::mapped(sources, [cache = m_thumbnails](const Source& s) {
        const QImage picture = cache ? cache->thumbnail(s.path, AnalysisEdge, s.recipe) : QImage();
        return Analyzed{s.cacheKey, analysis::analyze(picture)};
    }));
}

// Runs when the tasks end, whether completed or cancelled. A cancelled analysis stores none of its
// results, so the next build looks at those photographs again.
void AutoBuildController::analysisFinished(QFutureWatcher<Analyzed>* watcher)
{
    watcher->deleteLater();
    if (m_cancelRequested || watcher->isCanceled()) {
        setRunning(false, QStringLiteral("looking"), 0);
        reportCancelled();
        return;
    }
    // Each result carries its own key, so storing them doesn't depend on the order of the sources.
    for (const Analyzed& a : watcher->future().results())
        m_analysis.insert(a.cacheKey, a.result);
    setRunning(false, QStringLiteral("looking"), 0);
    finishBuild();
}

void AutoBuildController::finishBuild()
{
    // Checked again because another document may have been opened while the analysis ran.
    if (!albumReady()) return;
    m_session->ensureAlbum();
    // Gathered anew rather than handed on from build(), so the photographs now carry the analysis
    // results just stored.
    const QList<LayoutPhoto> photos = gather();
    const AutoBuildOptions o = options();
    // Small sets are laid out at once on this thread; larger ones go to the background and come
    // back through layoutFinished.
    if (photos.size() < kBackgroundLayoutFrom) {
        applyResult(autobuild::build(photos, m_session->album(), o));
        return;
    }
    setRunning(true, QStringLiteral("laying out"), 0);
    // The watcher is reused from build to build. Without this, each background layout would add
    // one more connection, and layoutFinished would run several times for one result.
    m_buildWatcher.disconnect(this);
    connect(&m_buildWatcher, &QFutureWatcherBase::finished, this,
            &AutoBuildController::layoutFinished);
    // The photographs, the album and the options are captured as copies, so the task reads nothing
    // that may change while it works.
    runInto(m_buildWatcher,
            [photos, album = m_session->album(), o] { return autobuild::build(photos, album, o); });
}

void AutoBuildController::layoutFinished()
{
    // Taken before setRunning announces the end, since from then on build() may start again and
    // reuse this watcher.
    const AutoBuildResult result = resultOf(m_buildWatcher);
    setRunning(false, QStringLiteral("looking"), 0);
    // Dropped rather than applied: the user stopped it, or it was made for
    // a project that is no longer open.
    if (m_cancelRequested) {
        reportCancelled();
        return;
    }
    applyResult(result);
}

void AutoBuildController::applyResult(const AutoBuildResult& result)
{
    // The open document may have changed during a background layout, so it is checked once more
    // before anything is written.
    if (!albumReady()) return;
    m_session->ensureAlbum();
    // Returns before the change begins, so an empty result doesn't wipe the spreads when
    // replacing.
    if (result.spreads.isEmpty()) {
        emit notify(
            QStringLiteral("Nothing was built: no photographs remain after the skip rules."), true);
        return;
    }
    // A copy, so the spreads can be altered freely and reach the project only through change()
    // below.
    Album album = m_albums->beginChange();
    int show = 0;
    if (m_replace) {
        album.spreads = result.spreads;
    } else {
        // The old count is the index of the first new spread: with 4 spreads already there, the
        // view goes to index 4. When replacing, it goes to 0.
        show = int(album.spreads.size());
        album.spreads += result.spreads;
    }
    const Status stored = m_albums->change(album, QStringLiteral("Auto Build"));
    if (!stored.ok) {
        emit notify(stored.message, true);
        return;
    }
    m_albums->setCurrentSpread(show);
    refresh();

    // Picks the wording by number, as in "1 photograph" or "24 photographs".
    const auto counted = [](qsizetype n, const QString& one, const QString& many) {
        return n == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(n) + many;
    };
    QStringList parts{counted(result.placed, QStringLiteral("photograph"),
                              QStringLiteral("photographs")) +
                      QStringLiteral(" on ") +
                      counted(result.spreads.size(), QStringLiteral("spread"),
                              QStringLiteral("spreads"))};
    if (result.rejected > 0) parts << QStringLiteral("%1 rejected left out").arg(result.rejected);
    if (result.duplicates > 0)
        parts << counted(result.duplicates, QStringLiteral("near-duplicate"),
                         QStringLiteral("near-duplicates")) +
                     QStringLiteral(" left out");
    parts += result.messages;
    emit notify(QStringLiteral("Auto Build: ") + parts.join(QStringLiteral(" · ")),
                !result.messages.isEmpty());
    emit built(int(result.spreads.size()));
}

// Only asks for the stop. An analysis is cancelled through the signal; a layout already under way
// runs to its end and its result is dropped. The run stays marked as running until the finished
// handler has been called.
void AutoBuildController::cancel()
{
    if (!m_running) return;
    m_cancelRequested = true;
    emit runningChanged();
}

// Gives the current spread the next of up to eight layouts for the photographs it already holds,
// and stores that as one change. Returns true only if the change was stored.
bool AutoBuildController::shuffleSpread()
{
    if (!m_session || !m_albums) return false;
    // Begun before the document and the spread index are read, so the copy made below starts from
    // the state this leaves.
    const Album& current = m_albums->beginChange();
    if (current.id.isEmpty() || current.kind != QLatin1String("album")) return false;
    const int index = m_albums->currentSpread();
    if (index < 0 || index >= current.spreads.size()) return false;

    Album album = current;
    AlbumSpread& spread = album.spreads[index];
    const QList<PhotoAsset>& assets = m_session->assets();
    QList<LayoutPhoto> photos;
    QList<int> moved;
    for (int i = 0; i < spread.layers.size(); ++i) {
        const AlbumLayer& layer = spread.layers.at(i);
        // Text and other layers that aren't frames, and frames without a photograph, keep their
        // place. The positions of the others go into moved, in step with photos.
        if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
        const int at = m_session->index().value(layer.asset, -1);
        if (at < 0 || at >= assets.size()) continue;
        const PhotoAsset& photo = assets.at(at);
        LayoutPhoto p;
        p.id = photo.id;
        p.aspect = aspectOf(photo);
        p.rating = photo.marks.stars;
        p.flag = photo.marks.flag;
        photos.append(p);
        moved.append(i);
    }
    if (photos.isEmpty()) {
        emit notify(QStringLiteral("This spread has no photographs to rearrange."), true);
        return false;
    }

    PlanHistory history;
    history.repeatWeight = 0.6;
    const AlbumLook look = look::of(m_session->spec());
    const QList<SpreadCandidate> candidates = planner::candidates(
        photos, album, layoutstyles::named(m_style), history, spreadSeed(index), 8, look);
    if (candidates.size() < 2) {
        emit notify(QStringLiteral("There is only one way to lay out this spread in the %1 style.")
                        .arg(m_style),
                    false);
        return false;
    }
    // A spread not shuffled yet counts as showing candidate 0, so with three candidates the
    // shuffles go 1, 2, 0, 1. The remainder also keeps the position in range when there are fewer
    // candidates than last time.
    const int next = (m_shuffles.value(spread.id, 0) + 1) % int(candidates.size());
    m_shuffles.insert(spread.id, next);
    const QList<QRectF>& rects = candidates.at(next).rects;
    // Rectangle k belongs to photograph k, whose layer is at moved[k]. Stopping at the shorter
    // list leaves further frames where they were.
    for (int k = 0; k < moved.size() && k < rects.size(); ++k) {
        AlbumLayer& layer = spread.layers[moved.at(k)];
        // Rotation, zoom and offset were set for the old rectangle, so they are reset along with
        // it.
        layer.rect = rects.at(k);
        layer.rotation = 0;
        layer.imageScale = 1;
        layer.imageOffset = QPointF(0, 0);
        // A frame's own border stays; one without takes the album's.
        if (layer.borderWidth <= 0) {
            // look::dress works on a list, so the layer is wrapped in one and copied back.
            QList<AlbumLayer> dressed{layer};
            look::dress(look, dressed);
            layer = dressed.first();
        }
    }
    const Status stored = m_albums->change(album, QStringLiteral("Shuffle Layout"));
    if (!stored.ok) emit notify(stored.message, true);
    return stored.ok;
}

} // namespace brevo
