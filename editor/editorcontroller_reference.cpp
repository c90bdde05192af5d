// The reference photograph: another photograph of the project, developed in
// the background and shown beside the current one.
#include "editorcontroller.h"

#include "backgroundrun.h"
#include "photoload.h"
#include "projectsession.h"
#include "render.h"
#include "retouches.h"

#include <exception>
#include <memory>

namespace brevo
{

namespace
{
// Keeps one photograph as the reference and has its picture developed in the background.
// setReference stores the choice and calls renderReference, which packs path, recipe and rotation
// into a request; referenceRendered takes in the result. m_referenceGeneration links the two ends:
// it rises with each new request and each clearing, so a picture finished for an earlier choice is
// dropped.
constexpr int kReferenceSide = 1600;
}

QImage EditorController::renderReferencePicture(const ReferenceRequest& request)
{
    try {
        // An empty path fails as a missing file does.
        Result<ImageBuffer> loaded = photo::load(request.path, kReferenceSide);
        if (!loaded.ok()) return {};
        bool ok = false;
        DevelopSettings recipe = DevelopSettings::fromBytes(request.recipe, &ok);
        // A recipe that does not read gives way to the default settings, so the photograph still
        // shows.
        if (!ok) recipe = DevelopSettings();
        // Held here until the render is done, which gets only a bare pointer.
        const std::shared_ptr<const heal::Retouch> retouch =
            recipe.heal.isEmpty() ? nullptr : heal::sharedRetouch(request.path, recipe.heal);
        return turned(
            develop::render(*loaded.value, recipe, kReferenceSide, retouch.get()).toImage(false),
            request.quarterTurns);
    } catch (const std::exception&) {
        // Out of memory: shown as an unreadable file.
        return {};
    }
}

void EditorController::setReference(const QString& assetId)
{
    if (!m_session) return;
    if (const PhotoAsset* photo = sessionPhoto(assetId)) {
        m_referenceId = assetId;
        m_referenceName = photo->fileName;
        m_referenceImage = QImage();
        emit referenceChanged();
        renderReference();
        return;
    }
    // An id the session does not know, an empty one included, clears the reference. This is read
    // before the id goes, so the signal is sent only when there was one.
    const bool wasSet = !m_referenceId.isEmpty();
    m_referenceId.clear();
    m_referenceName.clear();
    m_referenceImage = QImage();
    // Makes a render still running for the old reference come back with an outdated token.
    ++m_referenceGeneration;
    if (m_compareMode == QLatin1String("reference")) setCompareMode(QStringLiteral("after"));
    if (wasSet) emit referenceChanged();
}

void EditorController::toggleReference(bool useThisPhotograph)
{
    if (!hasPhoto()) return;
    if (m_compareMode == QLatin1String("reference")) {
        setCompareMode(QStringLiteral("after"));
        return;
    }
    // A reference chosen earlier stays unless this photograph is asked for.
    if (useThisPhotograph || m_referenceId.isEmpty()) setReference(m_currentAssetId);
    setCompareMode(QStringLiteral("reference"));
}

void EditorController::renderReference()
{
    const quint64 token = ++m_referenceGeneration;
    if (!m_session || m_referenceId.isEmpty()) {
        m_referenceImage = QImage();
        return;
    }
    const PhotoAsset* photo = sessionPhoto(m_referenceId);
    if (!photo) {
        // The photograph has left the project.
        m_referenceImage = QImage();
        m_referenceId.clear();
        m_referenceName.clear();
        emit referenceChanged();
        return;
    }
    // The remainder keeps the sign in C++, hence the added 4: -90 gives -1, then 3 clockwise
    // quarter turns; 450 gives 5, then 1.
    ReferenceRequest request{m_session->resolvePath(*photo), photo->recipe,
                             ((photo->marks.rotation / 90) % 4 + 4) % 4};
    runInBackground<QImage>(
        this, [render = m_workers.reference, request]() { return render(request); },
        [this, token](const QImage& picture) { referenceRendered(picture, token); });
}

void EditorController::referenceRendered(const QImage& picture, quint64 token)
{
    // Only the latest request counts.
    if (token != m_referenceGeneration) return;
    // A null picture from a failed render is stored and announced too.
    m_referenceImage = picture;
    emit referenceChanged();
    emit previewChanged();
}

} // namespace brevo
