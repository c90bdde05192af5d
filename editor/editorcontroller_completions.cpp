// What the editor takes over when background work ends, and how it follows
// the project's recipe and mark changes and the end of a settling pause.
#include "editorcontroller.h"

#include "projectsession.h"

namespace brevo
{

void EditorController::sourceLoaded(const LoadResult& result, quint64 token)
{
    // The user has moved to another photograph meanwhile.
    if (token != m_generation) return;
    m_loading = false;
    m_sourceBuffer = result.source;
    m_error = result.error;
    m_geometryCache.reset();
    m_rawInfo = result.rawInfo;
    // A first picture of a file that cannot be decoded would hide why.
    const bool dropFirst = !m_sourceBuffer && !m_previewImage.isNull();
    // Nor does it stand in for the file when it is come back to.
    if (!m_sourceBuffer) m_shownFirst.reset();
    if (dropFirst) {
        m_previewImage = QImage();
        m_beforeImage = QImage();
        m_histogram.clear();
    }
    emit rawInfoChanged();
    emit settingsChanged();
    emit loadingChanged();
    if (dropFirst) emit previewChanged();
    if (!m_readAhead) readNeighboursAhead();
    requestRender();
    // Behind the render, so that the photograph shows first.
    readOwnSizeAhead();
}

void EditorController::firstPictureArrived(const NearPicture& shown, quint64 token)
{
    // Once the developed picture is in, or the file turned out unreadable, it stays so.
    const FirstPicture& first = shown.first;
    if (token != m_generation || first.picture.isNull() || !m_previewImage.isNull() ||
        !m_error.isEmpty())
        return;
    m_shownFirst = shown;
    const QImage picture = turned(first.picture, quarterTurns());
    m_previewImage = picture;
    m_beforeImage = picture;
    // A thumbnail is made by the whole recipe, fills and all.
    m_shownStrokes = m_workingSettings.heal;
    m_histogram = first.histogram;
    emit previewChanged();
    // The ones beside it are read once this one shows, behind its decode.
    if (!m_readAhead) readNeighboursAhead();
}

void EditorController::recipesChanged(const QSet<QString>& ids)
{
    ++m_editRevision;
    emit editRevisionChanged();
    if (!m_referenceId.isEmpty() && ids.contains(m_referenceId)) renderReference();
    if (!ids.contains(m_currentAssetId)) return;
    // What a save stored leaves the working recipe as it is, with any mask
    // the save kept out.
    if (!m_storingForSave) {
        if (const PhotoAsset* photo = sessionPhoto(m_currentAssetId))
            m_workingSettings = DevelopSettings::fromBytes(photo->recipe);
        m_masks.forgetPendingMasks();
    }
    emit historyChanged();
    emit settingsChanged();
    renderAtFullQualityNow();
}

void EditorController::marksChanged(const QSet<QString>& ids)
{
    // The marks hold the user rotation, which turns every picture.
    if (!ids.contains(m_currentAssetId)) return;
    m_geometryCache.reset();
    emit settingsChanged();
    renderAtFullQualityNow();
}

void EditorController::settleEnded()
{
    m_settling = false;
    requestRender();
}

} // namespace brevo
