// White balance (presets, kelvin, the picker), auto tone, the colour profile,
// and what the camera recorded.
#include "editorcontroller.h"

#include "autotone.h"
#include "colorstage.h"
#include "geometry.h"
#include "projectsession.h"
#include "whitebalance.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

// The kelvin and tint are given as 0 for a file that is not raw, so a reader has to look at isRaw
// before using them. Make and model are joined with a space and then trimmed, so a missing one
// leaves no stray blank at either end.
QVariantMap EditorController::rawInfo() const
{
    const raw::RawInfo& facts = m_rawInfo;
    return {
        {QStringLiteral("isRaw"), facts.isRaw},
        {QStringLiteral("kelvin"), facts.isRaw ? facts.kelvin : 0.0},
        {QStringLiteral("tint"), facts.isRaw ? facts.tint : 0.0},
        {QStringLiteral("summary"), facts.summary()},
        {QStringLiteral("camera"), (facts.make + QLatin1Char(' ') + facts.model).trimmed()},
    };
}

double EditorController::kelvin() const
{
    // Here 0 means that there is no kelvin to show. For a raw file the recorded light is shifted
    // by the temperature slider; setKelvin goes the other way from the same recorded value, so
    // both must keep using it.
    if (!m_rawInfo.isRaw) return 0;
    return wb::kelvinForSlider(m_rawInfo.kelvin, m_workingSettings.temperature);
}

// Without a photograph or its metadata the map is empty. With metadata, an ISO, focal length or
// aperture that is 0 or less becomes an empty string, so the key is still there.
QVariantMap EditorController::shotInfo() const
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo || photo->metadata.isEmpty()) return {};
    const PhotoMetadata& m = photo->metadata;
    const double focal = m.focalLengthMm;
    // Whole lengths and those from 100 mm up lose their decimals: 35 gives "35 mm", 4.2 gives "4.2
    // mm" and 120.7 gives "121 mm".
    const bool wholeFocal = focal >= 100 || focal == std::floor(focal);
    QString shutter = m.shutterLabel();
    shutter.replace(QStringLiteral(" s"), QStringLiteral(" sec"));
    return {
        {QStringLiteral("iso"), m.iso > 0 ? QStringLiteral("ISO %1").arg(m.iso) : QString()},
        {QStringLiteral("focal"),
         focal > 0 ? QStringLiteral("%1 mm").arg(focal, 0, 'f', wholeFocal ? 0 : 1) : QString()},
        {QStringLiteral("aperture"),
         m.aperture > 0 ? QStringLiteral("f / %1").arg(m.aperture, 0, 'f', 1) : QString()},
        {QStringLiteral("shutter"), shutter},
    };
}

// The id handed out here is the name that setWhiteBalance looks up when a light source is chosen.
QVariantList EditorController::lightSources() const
{
    QVariantList list;
    for (const wb::LightSource& source : wb::lightSources())
        list.append(QVariantMap{{QStringLiteral("id"), source.key},
                                {QStringLiteral("label"), source.label},
                                {QStringLiteral("kelvin"), source.kelvin}});
    return list;
}

void EditorController::setKelvin(double kelvin)
{
    // Raster files have no recorded light to measure from; the caller commits.
    if (!hasPhoto() || !m_rawInfo.isRaw) return;
    m_workingSettings.setValue(QStringLiteral("temperature"),
                               wb::sliderForKelvin(m_rawInfo.kelvin, kelvin));
    liveChanged(false);
}

void EditorController::setWhiteBalance(const QString& name)
{
    if (!hasPhoto()) return;
    // "asShot" enters neither branch below, so these zeros are its result: both sliders go back to
    // 0. A light source changes the temperature alone and therefore also resets the tint to 0.
    double temperature = 0;
    double tint = 0;
    if (name == QLatin1String("auto")) {
        if (!m_sourceBuffer || m_sourceBuffer->width <= 0 || m_sourceBuffer->height <= 0) return;
        wb::autoBalance(*m_sourceBuffer, temperature, tint);
    } else if (name != QLatin1String("asShot")) {
        const QList<wb::LightSource> sources = wb::lightSources();
        const auto source = std::find_if(sources.cbegin(), sources.cend(),
                                         [&](const wb::LightSource& s) { return s.key == name; });
        // An unknown name leaves before the recipe is touched, so nothing is drawn or committed
        // for it.
        if (source == sources.cend()) return;
        // A file that is not raw has no recorded light, so 5500 K serves as the starting point
        // from which the slider value is worked out.
        const double base = m_rawInfo.isRaw ? m_rawInfo.kelvin : 5500;
        temperature = wb::sliderForKelvin(base, source->kelvin);
    }
    m_workingSettings.setValue(QStringLiteral("temperature"), temperature);
    m_workingSettings.setValue(QStringLiteral("tint"), tint);
    liveChanged(false);
    commit(QStringLiteral("White Balance"));
}

void EditorController::pickWhiteBalance(double x, double y)
{
    // A point that is not finite would make a pixel index of nothing.
    if (!hasPhoto() || !std::isfinite(x) || !std::isfinite(y)) return;
    if (!m_geometryCache || m_geometryCache->width <= 0 || m_geometryCache->height <= 0) return;
    // The colour is measured in the cached output of the geometry stage, and the point therefore
    // counts from the edges of that stage, not of the source buffer.
    const ImageBuffer& stage = *m_geometryCache;
    const QPointF inFile = geometry::toFilePoint(QPointF(x, y), quarterTurns());
    // Limited as doubles first, so that a far point cannot overflow an int.
    const int cx = int(std::clamp(std::floor(inFile.x() * stage.width), 0.0, stage.width - 1.0));
    // A point on the far edge would fall one past the end: y = 1 with 800 rows gives 800, which
    // becomes 799.
    const int cy = int(std::clamp(std::floor(inFile.y() * stage.height), 0.0, stage.height - 1.0));
    double sum[3] = {0, 0, 0};
    int count = 0;
    // The block is 7 by 7 pixels, which evens out noise, and is cut off at the borders: in a
    // corner of a large picture it is 4 by 4. The centre pixel is inside the picture, so count is
    // at least 1 when the sums are divided.
    for (int py = std::max(cy - 3, 0); py <= std::min(cy + 3, stage.height - 1); ++py)
        for (int px = std::max(cx - 3, 0); px <= std::min(cx + 3, stage.width - 1); ++px) {
            // Three floats per pixel, row after row. The row is widened to size_t before the
            // multiplication, so the index of a large picture does not overflow an int.
            const float* p = &stage.pixels[(size_t(py) * stage.width + px) * 3];
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    double temperature = 0;
    double tint = 0;
    develop::whiteBalanceFromNeutral(float(sum[0] / count), float(sum[1] / count),
                                     float(sum[2] / count), temperature, tint);
    m_workingSettings.setValue(QStringLiteral("temperature"), temperature);
    m_workingSettings.setValue(QStringLiteral("tint"), tint);
    liveChanged(false);
    commit(QStringLiteral("White Balance"));
}

void EditorController::autoTone()
{
    if (!hasPhoto() || !m_sourceBuffer || m_sourceBuffer->width <= 0 || m_sourceBuffer->height <= 0)
        return;
    const DevelopSettings proposed = develop::autoTone(*m_sourceBuffer, m_workingSettings);
    // The proposal is a whole recipe, but just these six tone values are taken from it, so crop,
    // masks, colour and the rest of the working recipe stay as they are.
    for (const char* name : {"exposure", "contrast", "highlights", "shadows", "whites", "blacks"}) {
        const QString key = QLatin1String(name);
        m_workingSettings.setValue(key, proposed.value(key));
    }
    liveChanged(false);
    commit(QStringLiteral("Auto Tone"));
}

void EditorController::setProfile(const QString& profile)
{
    // An unknown profile, or the one already in use, ends here without a render or a commit.
    if (!hasPhoto() || !DevelopSettings::profileIds().contains(profile) ||
        profile == m_workingSettings.profile)
        return;
    m_workingSettings.profile = profile;
    liveChanged(false);
    commit(QStringLiteral("Profile"));
}

} // namespace brevo
