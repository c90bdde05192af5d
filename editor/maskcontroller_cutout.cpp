// The subject cut-out: the developed photograph at full size with everything
// but the subject clear, written as a new PNG in a folder beside the project.
#include "maskcontroller.h"

#include "editorcontroller.h"

#include "backgroundrun.h"
#include "filenames.h"
#include "masks.h"
#include "photoload.h"
#include "projectsession.h"
#include "render.h"
#include "savenew.h"
#include "subject.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>

namespace brevo
{

namespace
{
// Matte values up to this are clear, from it + kRamp solid, smooth between.
constexpr float kClearBelow = 0.35f;
constexpr float kRamp = 0.3f;
constexpr int kSolid = 250;

void setSubjectAlpha(QImage& picture, const std::vector<float>& alpha)
{
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = alpha[size_t(y) * w + x];
            const float t = std::clamp((a - kClearBelow) / kRamp, 0.0f, 1.0f);
            const int value = int((3 - 2 * t) * t * t * 255 + 0.5f);
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), value);
        }
    }
}

// Partly clear edge pixels take the colour of the solid subject nearby, not
// that of the old background.
void colourEdges(QImage& picture, int radius)
{
    const QImage original = picture.copy();
    const int w = picture.width(), h = picture.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha < 1 || alpha >= kSolid) continue;
            double weight = 0, r = 0, g = 0, b = 0;
            for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy) {
                const auto* near = reinterpret_cast<const QRgb*>(original.constScanLine(yy));
                for (int xx = std::max(0, x - radius); xx <= std::min(w - 1, x + radius); ++xx) {
                    if (qAlpha(near[xx]) < kSolid) continue;
                    const int dx = xx - x, dy = yy - y;
                    const double k = 1.0 / (dx * dx + dy * dy + 1);
                    weight += k;
                    r += k * qRed(near[xx]);
                    g += k * qGreen(near[xx]);
                    b += k * qBlue(near[xx]);
                }
            }
            if (weight > 0)
                line[x] = qRgba(int(r / weight + 0.5), int(g / weight + 0.5), int(b / weight + 0.5),
                                alpha);
        }
    }
}

QByteArray pngBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG", -1)) return {};
    return bytes;
}

// Writes the bytes under the first free "<stem><tail>.png", "<stem><tail>-2.png" ...,
// with the stem cut to whole letters so that each fits the folder. The file is
// written whole under a hidden name and takes its own only if no file has it,
// so nothing is ever written over and no broken cut-out carries a name.
QString saveUnderFreeName(const QString& folder, const QString& stem, const QString& tail,
                          const QByteArray& bytes)
{
    const qsizetype limit = files::nameLimit(folder);
    for (int n = 1;; ++n) {
        const QString end =
            tail + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".png");
        const QString path = folder + QLatin1Char('/') +
                             files::leadingWithin(stem, limit - end.toUtf8().size()) + end;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
        if (files::saveNew(path, bytes).ok) return path;
        // Another writer took the name meanwhile: go on to the next one.
        if (!QFileInfo::exists(path)) return {};
    }
}
} // namespace

int MaskController::cutoutEdgeRadius(QSize picture)
{
    return std::max(2, std::max(picture.width(), picture.height()) / 700);
}

QString MaskController::writeCutout(const CutoutRequest& request)
{
    QImage picture;
    try {
        const Result<ImageBuffer> source = photo::load(request.sourcePath, 0);
        if (!source.ok()) return {};
        // Local adjustments stay out; crop, geometry and retouching stay in.
        DevelopSettings recipe = request.recipe;
        recipe.masks.clear();
        const ImageBuffer developed = develop::render(*source.value, recipe, 0);
        picture = developed.toImage(false).convertToFormat(QImage::Format_ARGB32);
        if (picture.isNull()) return {};
        MaskLayer layer;
        layer.kind = QStringLiteral("raster");
        layer.raster = masks::encodeRaster(request.matte, 1536);
        const std::vector<float> alpha =
            masks::alphaFor(layer, QSize(source.value->width, source.value->height), recipe.crop,
                            picture.width(), picture.height(), nullptr);
        setSubjectAlpha(picture, alpha);
    } catch (const std::exception&) {
        return {};
    }
    colourEdges(picture, cutoutEdgeRadius(picture.size()));

    const QFileInfo project(request.projectPath);
    const QString folder = project.absolutePath() + QLatin1Char('/') + project.completeBaseName() +
                           QStringLiteral(" Cutouts");
    QDir().mkpath(folder);
    const QByteArray bytes = pngBytes(picture);
    if (bytes.isEmpty()) return {};
    return saveUnderFreeName(folder, QFileInfo(request.fileName).completeBaseName(),
                             QStringLiteral("-cutout"), bytes);
}

void MaskController::cutOutSubject()
{
    if (!m_editor.hasPhoto() || !m_editor.m_session || m_cuttingOut) return;
    const PhotoAsset* photo = m_editor.sessionPhoto(m_editor.currentAssetId());
    if (!photo) return;
    CutoutRequest request;
    request.sourcePath = m_editor.m_session->resolvePath(*photo);
    request.projectPath = m_editor.m_session->file().path();
    // The project it is added to: the open one, whatever copies are made meanwhile.
    const quint64 context = m_editor.m_contextNumber;
    request.recipe = m_editor.workingSettings();
    request.fileName = photo->fileName;
    m_editor.ensureSubject(
        [this, request, context](const subject::Result& result) mutable {
            m_cuttingOut = true;
            emit m_editor.busyChanged();
            request.matte = result.mask;
            // Owned by the editor, which waits for its work before it goes.
            runInBackground<QString>(
                &m_editor, [request]() { return writeCutout(request); },
                [this, context](const QString& path) { cutoutFinished(path, context); });
        },
        {});
}

void MaskController::cutoutFinished(const QString& path, quint64 context)
{
    m_cuttingOut = false;
    emit m_editor.busyChanged();
    if (path.isEmpty()) {
        emit m_editor.notify(QStringLiteral("The cut-out could not be saved."), true);
    } else if (m_editor.m_session && m_editor.m_contextNumber == context) {
        emit m_editor.photoCreated(path);
    } else {
        // Imported now it would land in whichever project is open instead.
        emit m_editor.notify(
            QStringLiteral("The cut-out was saved as %1, but its project was closed, "
                           "so it was not added.")
                .arg(QDir::toNativeSeparators(path)),
            false);
    }
}

} // namespace brevo
