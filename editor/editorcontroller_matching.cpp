// Matching the overall exposure of the other selected photographs to the
// current one, measured on small renders in the background.
#include "editorcontroller.h"

#include "backgroundrun.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectsession.h"
#include "render.h"

#include <cmath>
#include <exception>

namespace brevo
{

namespace
{
// Brings the other selected photographs to the mean luminance of the current one by shifting their
// exposure in stops. matchExposures copies paths and recipes first, so that matchAll can work in
// the background without touching the controller. For each target, matchAll renders, measures and
// corrects in turn, and hands back the exposures it reached. A callback then writes them into the
// recipes as they stand by that time. m_matching is set from the start until that callback and
// turns away a second run.
constexpr int kLoadSide = 384;
constexpr int kRenderSide = 256;
// Means at or below this are not used, because log2(goal / mean) grows without bound as the mean
// nears zero. The -1 of a failed read falls under it too.
constexpr double kDarkest = 0.0001;
constexpr int kPasses = 4;
// In stops: 0.01 is a factor of about 1.007 in mean luminance.
constexpr double kCloseEnough = 0.01;

struct MatchTarget {
    QString id;
    QString path;
    QByteArray recipe;
};

struct MatchOutcome {
    bool referenceRead = false;
    // The new exposure of every target that could be measured.
    QHash<QString, double> exposures;
    // Targets whose first render gave no usable mean, whether unreadable or almost black.
    int unread = 0;
};

// The mean linear luminance of the photograph developed small; -1 when it
// cannot be read.
double meanLuminance(const QString& path, const DevelopSettings& recipe)
{
    try {
        const Result<ImageBuffer> loaded = photo::load(path, kLoadSide);
        if (!loaded.ok()) return -1;
        const ImageBuffer developed = develop::render(*loaded.value, recipe, kRenderSide);
        if (developed.width < 1 || developed.height < 1) return -1;
        double sum = 0;
        const float* p = developed.pixels.data();
        for (qsizetype i = 0; i < qsizetype(developed.width) * developed.height; ++i, p += 3)
            sum += (p[0] * 0.2126f + p[1] * 0.7152f) + p[2] * 0.0722f;
        return sum / (double(developed.width) * developed.height);
    } catch (const std::exception&) {
        // An exception ends like a failed load, so one photograph that runs out of memory does not
        // stop the others.
        return -1;
    }
}

// When the reference gives no usable mean, no target is rendered. Otherwise each target ends
// either in exposures or in the unread count.
MatchOutcome matchAll(const QString& referencePath, const DevelopSettings& reference,
                      const QList<MatchTarget>& targets)
{
    MatchOutcome outcome;
    const double goal = meanLuminance(referencePath, reference);
    // Negated so that a mean that is not a number is turned away as well.
    if (!(goal > kDarkest)) return outcome;
    outcome.referenceRead = true;
    for (const MatchTarget& target : targets) {
        DevelopSettings recipe = DevelopSettings::fromBytes(target.recipe);
        bool measured = false;
        for (int pass = 0; pass < kPasses; ++pass) {
            const double mean = meanLuminance(target.path, recipe);
            // If a later pass fails, the exposure reached so far is kept, because measured is
            // already true.
            if (!(mean > kDarkest)) break;
            measured = true;
            // With a goal of 0.18 and a mean of 0.09 this is log2(2) = 1, so an exposure of 0.3
            // becomes 1.3, which the next pass renders and measures again.
            const double stops = std::log2(goal / mean);
            if (std::abs(stops) < kCloseEnough) break;
            recipe.setValue(QStringLiteral("exposure"), recipe.exposure + stops);
        }
        if (measured)
            outcome.exposures.insert(target.id, recipe.exposure);
        else
            ++outcome.unread;
    }
    return outcome;
}
} // namespace

void EditorController::matchExposures()
{
    if (!hasPhoto() || !m_session || !m_photos || m_matching) return;
    QStringList ids;
    for (const QString& id : m_photos->selectedIds())
        if (id != m_currentAssetId && sessionPhoto(id)) ids << id;
    if (ids.isEmpty()) {
        emit notify(QStringLiteral("Select the other photographs first (Shift+click or Ctrl+click "
                                   "in the filmstrip), then match."),
                    true);
        return;
    }
    if (recipeLocked()) {
        emit notify(recipeNotice(), true);
        return;
    }
    commit(QStringLiteral("Adjust"));

    // Taken after the commit, whose auto-sync may have changed the targets.
    QList<MatchTarget> targets;
    for (const QString& id : ids) {
        const PhotoAsset* photo = sessionPhoto(id);
        targets.append({id, m_session->resolvePath(*photo), photo->recipe});
    }
    const PhotoAsset* current = sessionPhoto(m_currentAssetId);
    const QString referencePath = current ? m_session->resolvePath(*current) : QString();
    const quint64 context = m_contextNumber;

    m_matching = true;
    emit busyChanged();
    runInBackground<MatchOutcome>(
        this,
        [referencePath, reference = m_workingSettings, targets]() {
            return matchAll(referencePath, reference, targets);
        },
        [this, context](const MatchOutcome& outcome) {
            // Reset before the checks below, whose early returns would otherwise leave the flag
            // set and further matching refused.
            m_matching = false;
            emit busyChanged();
            // The project was closed meanwhile: there is nothing left to change.
            if (!m_session || m_contextNumber != context) return;
            // No target read: there is nothing matched to speak of.
            if (!outcome.referenceRead || (outcome.exposures.isEmpty() && outcome.unread > 0)) {
                emit notify(QStringLiteral("Could not read the photographs to match them."), true);
                return;
            }
            // Only the exposure moves, so edits made meanwhile stay.
            QHash<QString, QByteArray> recipes;
            // A target that has left the session meanwhile is skipped.
            for (auto it = outcome.exposures.cbegin(); it != outcome.exposures.cend(); ++it)
                if (const PhotoAsset* photo = sessionPhoto(it.key())) {
                    DevelopSettings recipe = DevelopSettings::fromBytes(photo->recipe);
                    recipe.setValue(QStringLiteral("exposure"), it.value());
                    recipes.insert(it.key(), recipe.toBytes());
                }
            storeCounted(
                recipes, QStringLiteral("Match Total Exposures"),
                [](qsizetype matched) {
                    return QStringLiteral("Exposure matched on %1 photograph(s).").arg(matched);
                },
                outcome.unread > 0 ? QStringLiteral("%1 could not be read.").arg(outcome.unread)
                                   : QString());
        });
}

} // namespace brevo
