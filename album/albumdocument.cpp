#include "albumdocument.h"

#include "projectsession.h"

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
    if (by == By::Command) endTyping();
    return m_working;
}

void AlbumDocument::endTyping()
{
    // A field hands its text in as it lets go, through the typing's own changes.
    if (!typingEnds || m_endingTyping) return;
    m_endingTyping = true;
    typingEnds();
    m_endingTyping = false;
}

void AlbumDocument::setPending(const QString& step, const QString& value)
{
    m_pendingStep = step;
    m_pendingValue = value;
}

Status AlbumDocument::store(const QString& label, const QStringList& layers)
{
    const EditUnderWay edit{label, std::exchange(m_pendingValue, {}), layers};
    const bool continues = !edit.value.isEmpty() && edit == m_savedEdit;
    m_savedEdit = m_saving && !edit.value.isEmpty() ? edit : EditUnderWay{};
    m_pendingStep.clear();
    if (!m_session || m_working.id.isEmpty())
        return Status::failure(QStringLiteral("No album, collage or carousel is open."));
    return m_session->setAlbum(m_working, label,
                               continues ? ProjectSession::Step::Amend : ProjectSession::Step::New);
}

const Album& AlbumDocument::beginChange(const QStringList& layers)
{
    endTyping();
    cancelGesture();
    // A copy: storing clears the pending label.
    if (const QString step = m_pendingStep; !step.isEmpty()) store(step, layers);
    return m_working;
}

Status AlbumDocument::change(const Album& album, const QString& label)
{
    m_working = album;
    m_pendingStep.clear();
    m_pendingValue.clear();
    return store(label, {});
}

void AlbumDocument::commitPending(const QStringList& layers)
{
    const QString step = m_pendingStep;
    m_saving = true;
    if (!step.isEmpty()) store(step, layers);
    m_saving = false;
}

void AlbumDocument::keep(const QStringList& layers)
{
    endTyping();
    // The travel so far is what the pointer did; it ends here, and the
    // pointer's later steps find no gesture to move.
    if (m_gesturing) {
        m_gesturing = false;
        if (!m_gestureLabel.isEmpty()) store(m_gestureLabel, layers);
    }
    if (const QString step = m_pendingStep; !step.isEmpty()) store(step, layers);
}

void AlbumDocument::beginGesture()
{
    endTyping();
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
    Album was = std::exchange(m_working, m_session ? m_session->album() : Album{});
    m_pendingStep.clear();
    m_pendingValue.clear();
    m_gesturing = false;
    return was;
}

} // namespace brevo
