#include "albumdocument.h"

#include "albumops.h"
#include "projectsession.h"

#include <memory>
#include <utility>

namespace brevo
{

void AlbumDocument::setSession(ProjectSession* session)
{
    m_session = session;
    m_savedEdit = {};
    m_saving = false;
}

Album& AlbumDocument::edit(By by)
{
    if (by == By::Command) keep();
    return m_working;
}

void AlbumDocument::storeWhatWaits()
{
    // A field hands its text in as a pending step, which goes with the rest.
    endTyping();
    if (m_pendingStep.isEmpty()) return;
    // Copies: storing clears them.
    const QString step = m_pendingStep;
    const QStringList layers = m_pendingLayers;
    store(step, layers);
}

void AlbumDocument::endTyping()
{
    // A field hands its text in as it lets go, through the typing's own changes.
    if (!typingEnds || m_endingTyping) return;
    m_endingTyping = true;
    typingEnds();
    m_endingTyping = false;
}

std::function<void(const AlbumDocument::HandIn&)> AlbumDocument::typingTarget() const
{
    return [self = std::weak_ptr<AlbumDocument*>(m_self),
            aim = m_view.aim ? m_view.aim() : Aim{}](const HandIn& handIn) {
        if (const auto document = self.lock())
            (*document)->handInAt(aim, handIn);
        else
            handIn();
    };
}

int AlbumDocument::spreadIndex(const QString& id) const
{
    for (int i = 0; i < m_working.spreads.size(); ++i)
        if (m_working.spreads.at(i).id == id) return i;
    return -1;
}

void AlbumDocument::handInAt(const Aim& aim, const HandIn& handIn)
{
    if (!m_view.aim || !m_view.show) {
        handIn();
        return;
    }
    const Aim shown = m_view.aim();
    const bool there = aim.document == shown.document && spreadIndex(aim.spread) >= 0;
    const bool aimed = there && aim.spread == shown.spread && aim.layers == shown.layers &&
                       aim.slide == shown.slide;
    if (!aimed)
        // Values for a document or spread no longer there have nothing to go to.
        m_view.show(there ? aim : Aim{shown.document, shown.spread, {}, aim.slide}, false);
    handIn();
    if (aimed || m_working.id != shown.document) return;
    // Back to what was shown, of its layers those the hand-in left.
    Aim back = shown;
    const int at = spreadIndex(shown.spread);
    back.spread = at >= 0 ? shown.spread : m_view.aim().spread;
    const int on = spreadIndex(back.spread);
    back.layers.clear();
    if (on >= 0)
        for (const QString& id : shown.layers)
            if (m_working.spreads.at(on).indexOf(id) >= 0) back.layers << id;
    m_view.show(back, true);
}

bool AlbumDocument::type(int spread, const QStringList& layers, const QString& step,
                         const QString& value, const std::function<void(AlbumLayer&)>& set,
                         std::optional<QRectF> inside)
{
    // The typing's own change, and a slider's: neither ends the typing. A
    // change under another label, or of other layers, is a step of its own.
    if (pending() && (step != m_pendingStep || layers != m_pendingLayers)) {
        const QString was = m_pendingStep;
        store(was, m_pendingLayers);
    }
    Album& working = edit(By::Typing);
    if (spread < 0 || spread >= working.spreads.size()) return false;
    // Typed during a drag, the value is also what the drag began from: a
    // save stores it without the drag's travel.
    if (m_gesturing && spread < m_gestureSnapshot.spreads.size())
        for (AlbumLayer& layer : m_gestureSnapshot.spreads[spread].layers) {
            if (!layers.contains(layer.id)) continue;
            set(layer);
            if (inside && layer.rotation == 0)
                layer.rect = albumops::keptInside(layer.rect, *inside);
        }
    if (m_typedFor != layers) m_typedRects.clear();
    m_typedFor = layers;
    for (AlbumLayer& layer : working.spreads[spread].layers) {
        if (!layers.contains(layer.id)) continue;
        const auto typed = m_typedRects.constFind(layer.id);
        if (inside && typed != m_typedRects.cend() && typed->first == layer.rect)
            layer.rect = typed->second;
        set(layer);
        if (inside && layer.rotation == 0) {
            const QRectF asTyped = layer.rect;
            layer.rect = albumops::keptInside(layer.rect, *inside);
            m_typedRects.insert(layer.id, {layer.rect, asTyped});
        }
    }
    m_pendingStep = step;
    m_pendingValue = value;
    m_pendingLayers = layers;
    return true;
}

Status AlbumDocument::store(const QString& label, const QStringList& layers)
{
    const EditUnderWay edit{label, std::exchange(m_pendingValue, {}), layers};
    const bool continues = !edit.value.isEmpty() && edit == m_savedEdit;
    m_savedEdit = m_saving && !edit.value.isEmpty() ? edit : EditUnderWay{};
    m_pendingStep.clear();
    m_pendingLayers.clear();
    if (!m_session || m_working.id.isEmpty())
        return Status::failure(QStringLiteral("No album, collage or carousel is open."));
    // A drag's travel is no part of a step stored while it goes on.
    return m_session->setAlbum(m_gesturing ? m_gestureSnapshot : m_working, label,
                               continues ? ProjectSession::Step::Amend : ProjectSession::Step::New);
}

const Album& AlbumDocument::beginChange()
{
    // The change is built from the document as it stood before the pointer.
    cancelGesture();
    storeWhatWaits();
    return m_working;
}

Status AlbumDocument::change(const Album& album, const QString& label)
{
    m_working = album;
    m_pendingStep.clear();
    m_pendingValue.clear();
    m_pendingLayers.clear();
    return store(label, {});
}

void AlbumDocument::commitPending()
{
    // A gesture under way goes on: its let-go stores it as one step.
    m_saving = true;
    storeWhatWaits();
    m_saving = false;
}

void AlbumDocument::keep()
{
    storeWhatWaits();
    // The travel so far is what the pointer did; it ends here, and the
    // pointer's later steps find no gesture to move.
    if (m_gesturing) {
        m_gesturing = false;
        if (!m_gestureLabel.isEmpty()) store(m_gestureLabel, {});
    }
}

void AlbumDocument::beginGesture()
{
    // The snapshot a gesture begins from holds nothing still waiting.
    storeWhatWaits();
    m_gestureSnapshot = m_working;
    m_gestureLabel.clear();
    m_gesturing = true;
}

Album& AlbumDocument::gestureStep(const QString& label)
{
    m_gestureLabel = label;
    return edit(By::Gesture);
}

void AlbumDocument::cancelGesture()
{
    if (!m_gesturing) return;
    m_gesturing = false;
    m_working = m_gestureSnapshot;
}

Album AlbumDocument::follow()
{
    m_pendingStep.clear();
    m_pendingValue.clear();
    m_pendingLayers.clear();
    Album incoming = m_session ? m_session->album() : Album{};
    // A store of the document's own during a drag (a save's) holds what the
    // drag began from: the drag goes on. Anything else ended it before.
    if (m_gesturing && incoming == m_gestureSnapshot) return m_working;
    m_gesturing = false;
    return std::exchange(m_working, std::move(incoming));
}

} // namespace brevo
