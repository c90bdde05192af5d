// Subject and people detection for the current photograph, kept while it stays
// current, and the removals of objects and people built on it.
#include "editorcontroller.h"

#include "backgroundrun.h"
#include "masks.h"
#include "people.h"
#include "recipelimits.h"
#include "subject.h"

#include <QBuffer>

#include <cmath>

namespace brevo
{

namespace
{
// Upper bound in pixels for either side of the picture given to people detection. findPeople
// shrinks larger ones in proportion, so 6000 x 4000 becomes 2048 x 1365, and leaves smaller ones
// as they are.
constexpr int kPeopleSide = 2048;
constexpr int kThumbSide = 72;

const QString kFullOfRemovals =
    QStringLiteral("That is as many removals as one photograph can hold.");

// What the people task hands back: the result and the list the interface shows.
struct PeopleFound {
    // Shared and const, so that findPeople can keep it as m_people without copying the masks. A
    // null pointer is treated there like a result with no people.
    std::shared_ptr<const people::Result> result;
    QVariantList entries;
};

// Encodes the picture in memory, so the interface can show it without a file on disk. A null
// picture cannot be encoded and leaves just the prefix, with no data after it.
QString pngDataUrl(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (buffer.open(QIODevice::WriteOnly)) picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The index counts from 0 and is the value removePeople expects back, while the shown name counts
// from 1: index 0 is "Person 1". The picture has to be the one the boxes belong to, as the
// thumbnails are cut from it.
QVariantList personEntries(const people::Result& result, const QImage& picture)
{
    QVariantList entries;
    for (int i = 0; i < result.people.size(); ++i)
        entries.append(QVariantMap{
            {QStringLiteral("index"), i},
            {QStringLiteral("name"), QStringLiteral("Person %1").arg(i + 1)},
            {QStringLiteral("thumb"),
             pngDataUrl(people::faceThumbnail(picture, result.people[i].box, kThumbSide))},
            {QStringLiteral("parts"), result.partsOf(i)},
        });
    return entries;
}

subject::Result findSubject(const QImage& picture, const vision::Backend& backend)
{
    subject::Result result = subject::detect(picture, backend);
    // The same two conditions decide in ensureSubject whether a subject was found. A result that
    // fails them goes back untouched, with its message still there to be shown.
    if (!result.mask.isNull() && !result.instances.isEmpty()) {
        // Edges follow the photograph rather than the detector's coarse outline.
        result.mask = masks::refineMatte(result.mask, picture);
        // Replaced in place, so the order stays as detected and objectIndexAt can return a
        // position in this list.
        for (QImage& instance : result.instances)
            instance = masks::refineMatte(instance, picture);
    }
    return result;
}

// The whole people task in one call: detection, building, edge refinement and thumbnails.
// findPeople runs it in the background, so it works on its arguments alone and touches no
// controller state.
PeopleFound findPeopleIn(const QImage& picture, const vision::Backend& backend)
{
    people::Result result = people::build(people::detect(picture, backend), QSize(-1, -1));
    for (people::Person& person : result.people) {
        // Just the whole-person mask is refined, the one that addSmartHealStroke and removePeople
        // read. The other parts stay as built, and a person without this part is passed over.
        const auto part = person.parts.find(QStringLiteral("person"));
        if (part != person.parts.end()) *part = masks::refineMatte(*part, picture);
    }
    PeopleFound found;
    // The entries must be made before the next step, which moves the result away and makes it
    // const.
    found.entries = personEntries(result, picture);
    found.result = std::make_shared<const people::Result>(std::move(result));
    return found;
}
} // namespace

void EditorController::setVisionBackend(const vision::Backend& backend)
{
    // Keeps the address, not a copy. The background tasks hold the same address, so the backend
    // must outlive them as well as this controller's use of it.
    m_vision = &backend;
}

const vision::Backend& EditorController::visionBackend() const
{
    return m_vision ? *m_vision : vision::systemBackend();
}

bool EditorController::subjectAvailable() const
{
    return subject::available(visionBackend());
}

// The order of the checks matters: a run in progress reads as "finding" whatever came before it,
// and "none" needs a finished run that found nobody. "idle" is left for a photograph that has not
// been searched.
QString EditorController::peopleState() const
{
    if (!people::available(visionBackend())) return QStringLiteral("unavailable");
    if (m_peopleRunning) return QStringLiteral("finding");
    if (m_people) return QStringLiteral("ready");
    if (m_peopleAttempted) return QStringLiteral("none");
    return QStringLiteral("idle");
}

// Hands the subject to onResult, at once if it is already kept and otherwise after a background
// run. onFailure is called when a detection is already running, when detection is unavailable or
// when nothing is found. Without it the last two show a notice and the first does nothing. If the
// photograph changes during the run, neither is called.
void EditorController::ensureSubject(std::function<void(const subject::Result&)> onResult,
                                     std::function<void()> onFailure)
{
    if (!hasPhoto() || !m_sourceBuffer) return;
    if (m_subject) {
        // This runs the callback before ensureSubject returns, so callers cannot count on it
        // coming later.
        if (onResult) onResult(*m_subject);
        return;
    }
    // Requests are not queued: one detection at a time, possibly still for
    // the photograph shown before.
    if (m_findingSubject) {
        if (onFailure) onFailure();
        return;
    }
    if (!subject::available(visionBackend())) {
        if (onFailure)
            onFailure();
        else
            emit notify(QStringLiteral("Finding the subject is not available on this system."),
                        true);
        return;
    }
    m_findingSubject = true;
    emit busyChanged();
    // The generation at the start identifies the photograph. The completion compares it with the
    // current one to tell whether its result still belongs here.
    const quint64 token = m_generation;
    // The picture is made here, before the task starts, and captured by value. The worker
    // therefore never reads m_sourceBuffer, which sourceLoaded may replace meanwhile.
    runInBackground<subject::Result>(
        this,
        [picture = m_sourceBuffer->toImage(false), backend = &visionBackend()]() {
            return findSubject(picture, *backend);
        },
        [this, token, onResult = std::move(onResult),
         onFailure = std::move(onFailure)](const subject::Result& result) {
            // Cleared before the token is compared, because a run for an earlier photograph blocks
            // new detections too. If a stale run returned first, the flag would stay set and every
            // later request would be refused.
            m_findingSubject = false;
            emit busyChanged();
            if (token != m_generation) return;
            if (result.mask.isNull() || result.instances.isEmpty()) {
                if (onFailure)
                    onFailure();
                else
                    emit notify(
                        result.message.isEmpty()
                            ? QStringLiteral("No clear subject was found in this photograph.")
                            : result.message,
                        true);
                return;
            }
            // Stored before the callback, so the next request for this photograph is answered
            // without another detection.
            m_subject = std::make_shared<const subject::Result>(result);
            if (onResult) onResult(*m_subject);
        });
}

// Runs the continuation once people are known. Unlike ensureSubject it queues: two requests made
// during one search both wait for it and run in the order they came. The continuation gets no
// argument and reads m_people itself.
void EditorController::ensurePeople(std::function<void()> then)
{
    if (m_people) {
        if (then) then();
        return;
    }
    // Set when a search ended without finding anyone. It keeps each further request from repeating
    // a search with the same outcome.
    if (m_peopleAttempted) {
        emit notify(QStringLiteral("No people were found in this photograph."), true);
        return;
    }
    // Queued before findPeople is called, since that returns at once when a search is already
    // running. The completion of that search then picks this request up.
    m_pendingPeople.append(std::move(then));
    findPeople();
}

void EditorController::findPeople()
{
    // Repeated calls are harmless: nothing starts while a search runs, after one has found people,
    // or after one has found nobody.
    if (!hasPhoto() || !m_sourceBuffer || m_people || m_peopleRunning || m_peopleAttempted ||
        !people::available(visionBackend()))
        return;
    m_peopleRunning = true;
    emit peopleChanged();
    const quint64 token = m_generation;
    QImage picture = m_sourceBuffer->toImage(false);
    if (picture.width() > kPeopleSide || picture.height() > kPeopleSide)
        picture =
            picture.scaled(kPeopleSide, kPeopleSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    runInBackground<PeopleFound>(
        this, [picture, backend = &visionBackend()]() { return findPeopleIn(picture, *backend); },
        [this, token](const PeopleFound& found) {
            // A switch of photograph has reset the people state already.
            if (token != m_generation) return;
            // Cleared after the token check, the reverse of ensureSubject. A stale completion that
            // cleared it could wipe the flag of a search already started for the new photograph.
            m_peopleRunning = false;
            if (found.result && !found.result->people.isEmpty()) {
                m_people = found.result;
                m_peopleList = found.entries;
            } else {
                m_peopleAttempted = true;
                // Emptied here, so the loop below finds nothing and the waiting requests are
                // dropped. Their continuations are written for a result that holds people.
                m_pendingPeople.clear();
            }
            emit peopleChanged();
            // A continuation that asks for more work queues it afresh.
            const QList<std::function<void()>> waiting = std::exchange(m_pendingPeople, {});
            for (const auto& then : waiting)
                if (then) then();
        });
}

// Puts the controller in the state a successful search leaves, without running one. Requests
// already waiting in m_pendingPeople are not run.
void EditorController::setPeopleForTests(const people::Result& result, const QImage& picture)
{
    m_people = std::make_shared<const people::Result>(result);
    m_peopleList = personEntries(result, picture);
    m_peopleRunning = false;
    m_peopleAttempted = false;
    emit peopleChanged();
}

// Gives the position of the first object whose mask covers the point, or -1 if none does. Where
// masks overlap, the lower index wins. Coordinates are fractions of the picture, so each mask is
// sampled at its own size.
int EditorController::objectIndexAt(const subject::Result& result, QPointF point)
{
    // Turned away first, as converting a NaN to int below would be undefined.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return -1;
    for (int i = 0; i < result.instances.size(); ++i) {
        const QImage& object = result.instances[i];
        if (object.isNull()) continue;
        const int w = object.width(), h = object.height();
        // With w = 100, 0.5 gives column 50. A point at 1.0 would give 100, one past the end, and
        // is held to 99; one at -0.2 is held to 0.
        const int column = int(std::clamp(std::trunc(w * point.x()), 0.0, w - 1.0));
        const int row = int(std::clamp(std::trunc(h * point.y()), 0.0, h - 1.0));
        const QRgb pixel = object.pixel(column, row);
        // The weights add up to 32, so a grey pixel of value v gives 32 * v. 127 gives 4064 and
        // misses, 128 gives 4096 and counts: the object starts at half brightness.
        if (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel) > 4095) return i;
    }
    return -1;
}

// Stores the stroke as painted, without a mask. Detection may end long after the brush was lifted,
// so both the photograph and the room in the list are checked again here.
void EditorController::appendPlainStroke(const HealStroke& stroke, quint64 token)
{
    if (token != m_generation || healListFull()) return;
    appendHealStroke(stroke, QStringLiteral("Remove Object"));
}

void EditorController::appendSnappedStroke(HealStroke stroke, quint64 token, const QImage& mask)
{
    if (token != m_generation || healListFull()) return;
    stroke.maskPng = storedMask(mask);
    // The mask now carries the outline, so one point is enough, as in the strokes removeObjectAt
    // makes.
    stroke.points = stroke.points.mid(0, 1);
    appendHealStroke(stroke, QStringLiteral("AI Remove"));
}

// Tries to fit a painted stroke to what lies under it: first to people already found, then to the
// subject's objects. If neither matches, the stroke is stored as painted.
void EditorController::addSmartHealStroke(const QVariantList& points, double radius)
{
    if (!canRetouch() || points.isEmpty() || !std::isfinite(radius)) return;
    if (healListFull()) {
        emit notify(kFullOfRemovals, true);
        return;
    }
    HealStroke stroke;
    if (!strokeFrom(points, radius, stroke)) return;
    const quint64 token = m_generation;

    // People already found answer at once, without asking for the subject.
    if (m_people) {
        QList<QImage> persons;
        for (const people::Person& person : m_people->people)
            persons.append(person.parts.value(QStringLiteral("person")));
        // A null image means that the stroke matched no person. It then falls through to the
        // subject detection below.
        const QImage snapped = masks::snapStrokeToObjects(persons, stroke.points, stroke.radius,
                                                          m_people->size, nullptr);
        if (!snapped.isNull()) {
            appendSnappedStroke(stroke, token, snapped);
            return;
        }
    }
    // The failure callback keeps the user's stroke: if detection is busy, unavailable or finds
    // nothing, the stroke is added plain instead of being lost.
    ensureSubject(
        [this, stroke, token](const subject::Result& result) {
            if (token != m_generation) return;
            const QImage snapped = masks::snapStrokeToObjects(
                result.instances, stroke.points, stroke.radius, result.mask.size(), nullptr);
            if (snapped.isNull())
                appendPlainStroke(stroke, token);
            else
                appendSnappedStroke(stroke, token, snapped);
        },
        [this, stroke, token]() { appendPlainStroke(stroke, token); });
}

void EditorController::removeObjectAt(double x, double y)
{
    if (!canRetouch() || !std::isfinite(x) || !std::isfinite(y)) return;
    // Converted now rather than in the callback, because the crop or rotation may change while
    // detection runs.
    const QPointF point = toSource(QPointF(x, y));
    // No token is needed in the callback, since ensureSubject drops results of an earlier
    // photograph. The empty failure callback leaves it to ensureSubject to show its own notice.
    ensureSubject(
        [this, point](const subject::Result& result) {
            if (healListFull()) {
                emit notify(kFullOfRemovals, true);
                return;
            }
            const int index = objectIndexAt(result, point);
            if (index < 0) {
                emit notify(QStringLiteral(
                                "No object was found there. Paint over it with the brush instead."),
                            true);
                return;
            }
            HealStroke stroke;
            stroke.radius = 0.02;
            stroke.points = {point};
            stroke.maskPng = storedMask(result.instances.at(index));
            appendHealStroke(stroke, QStringLiteral("Remove Object"));
        },
        {});
}

// Takes the indices from the people list and makes one stroke for all of them, so removing several
// people uses one place in the list. The search is started first if it has not run yet.
void EditorController::removePeople(const QVariantList& persons)
{
    if (!canRetouch()) return;
    QList<int> requested;
    for (const QVariant& person : persons)
        requested.append(person.toInt());
    ensurePeople([this, requested]() {
        if (!m_people) return;
        if (healListFull()) {
            emit notify(kFullOfRemovals, true);
            return;
        }
        QList<int> chosen;
        // Checked against the result at hand, as the search may have ended after the request. With
        // three people, a request for 1, 1 and 5 leaves just 1.
        for (int index : requested)
            if (index >= 0 && index < m_people->people.size() && !chosen.contains(index))
                chosen.append(index);
        // Stops a request whose indices were all out of range. Otherwise it would look like an
        // empty request, which goes on to compose without naming anyone.
        if (!requested.isEmpty() && chosen.isEmpty()) return;
        const QImage mask = people::compose(*m_people, chosen, {QStringLiteral("person")});
        if (mask.isNull()) {
            emit notify(QStringLiteral("That person could not be outlined in this photograph."),
                        true);
            return;
        }
        HealStroke stroke;
        stroke.radius = 0.01;
        // The stroke needs a point besides its mask: the centre of the first chosen person's box,
        // or of person 0 when the request was empty.
        stroke.points = {m_people->people.at(chosen.isEmpty() ? 0 : chosen.first()).box.center()};
        stroke.maskPng = storedMask(mask);
        appendHealStroke(stroke, chosen.size() == 1 ? QStringLiteral("Remove Person")
                                                    : QStringLiteral("Remove People"));
    });
}

} // namespace brevo
