/*
 * Gives QML tests a real editor holding photographs whose capture facts are known. Each add method
 * writes a picture into the rig's temporary folder, then addFile probes it, adds it to the
 * session, shows it and waits for its pixels. For the DNG, the helpers work back from a colour
 * temperature to the camera neutral that makes the engine report that temperature, so a test can
 * expect a round number.
 */
#include "shotrig.h"

#include "detail/scanner.h"
#include "dngwriter.h"
#include "editorrig.h"
#include "photofixtures.h"
#include "whitebalance.h"

#include <QQmlEngine>
#include <QTest>

#include <cmath>

using namespace brevo;

namespace
{

constexpr double kShotKelvin = 5500;

// The chromaticity of a black body of 4000 K and up (Kim et al.'s cubic fit).
void planckXy(double t, double& x, double& y)
{
    x = -3.0258469e9 / (t * t * t) + 2.1070379e6 / (t * t) + 0.2226347e3 / t + 0.240390;
    y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
}

// What the test camera records for white under a black body of `kelvin`.
std::array<double, 3> neutralUnder(double kelvin)
{
    double x = 0;
    double y = 0;
    planckXy(kelvin, x, y);
    // XYZ with Y set to 1; the overall scale drops out when the result is divided by green.
    const double xyz[3] = {x / y, 1, (1 - x - y) / y};
    std::array<double, 3> camera{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            camera[row] += test::kSrgbCameraMatrix[row * 3 + col] * xyz[col];
    return {camera[0] / camera[1], 1, camera[2] / camera[1]};
}

double kelvinOf(const std::array<double, 3>& neutral)
{
    // Gains are the reciprocals of the neutral: a channel that records white at 0.5 needs a gain
    // of 2.
    return wb::lightFromCamera({1 / neutral[0], 1 / neutral[1], 1 / neutral[2]},
                               test::kSrgbCameraMatrix)
        .kelvin;
}

// The neutral the engine reads back as the shot light: the fit and the
// engine's own estimate differ by a few kelvin, so search along the locus.
std::array<double, 3> neutralReadAs(double kelvin)
{
    // Bisection: the reading must rise with the temperature and the answer lie within 500 K. Forty
    // halvings shrink the 1000 K bracket to about 1e-9 K.
    double low = kelvin - 500;
    double high = kelvin + 500;
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (kelvinOf(neutralUnder(middle)) < kelvin ? low : high) = middle;
    }
    return neutralUnder((low + high) / 2);
}

} // namespace

void registerShotRig()
{
    qmlRegisterType<LiveShotRig>("BrevoTest", 1, 0, "LiveShotRig");
}

LiveShotRig::LiveShotRig(QObject* parent)
    : QObject(parent), m_rig(std::make_unique<test::EditorRig>())
{
}

LiveShotRig::~LiveShotRig() = default;

QObject* LiveShotRig::editor() const
{
    return &m_rig->editor;
}

bool LiveShotRig::addTaggedJpeg()
{
    const QString path = m_rig->dir.path() + QStringLiteral("/tagged.jpg");
    if (!test::twoBoxScene().save(path, "JPEG", 95)) return false;
    return test::setExifTags(
               path, {{QStringLiteral("Exif.Photo.ISOSpeedRatings"), QStringLiteral("400")},
                      {QStringLiteral("Exif.Photo.FocalLength"), QStringLiteral("50/1")},
                      {QStringLiteral("Exif.Photo.FNumber"), QStringLiteral("28/10")},
                      {QStringLiteral("Exif.Photo.ExposureTime"), QStringLiteral("1/250")}}) &&
           addFile(path);
}

bool LiveShotRig::addRaw()
{
    const QString path = m_rig->dir.path() + QStringLiteral("/shot.dng");
    test::DngShot shot;
    shot.asShotNeutral = neutralReadAs(kShotKelvin);
    shot.iso = 400;
    shot.focalLength = 50;
    shot.fNumber = 2.8;
    shot.exposureTime = 1.0 / 250;
    return test::writeDng(path, test::twoBoxScene(), shot) && addFile(path);
}

bool LiveShotRig::addFile(const QString& path)
{
    const Result<PhotoAsset> probed = scanner::probe(path);
    if (!probed.ok()) return false;
    m_rig->session->addAssets({*probed.value});
    // The asset just added is the last one in the session, which is where its id is taken from.
    m_rig->show(m_rig->session->assets().last().id);
    EditorController& editor = m_rig->editor;
    // The wait runs the event loop so that loading can finish, and gives false when the source has
    // not arrived within kWaitMs.
    return QTest::qWaitFor([&editor]() { return !editor.loading() && editor.sourceBuffer(); },
                           test::EditorRig::kWaitMs);
}

int LiveShotRig::steps() const
{
    return m_rig->steps();
}

QString LiveShotRig::lastLabel() const
{
    return m_rig->lastLabel();
}
