// Resident memory over a day's work on camera-size photographs: each of them
// opened in the editor, a removal brushed and its fill shown, then all of them
// exported at full size. Prints the resident memory at the start (the anchor),
// the peak, and what stays once the export has ended and the editor has left
// the photographs (goal at most 1024 MiB).
//
//   bench_dayresident [number of photographs, 8 unless given]
#include "benchrecipe.h"
#include "catalog.h"
#include "editorcontroller.h"
#include "machineload.h"
#include "photolistmodel.h"
#include "projectsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace brevo;

namespace
{

// 24 million pixels; as RGB888 with three bytes each, one decoded photograph takes 72,000,000
// bytes, about 69 MiB.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

QImage scene(int n)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    const double ripple = 0.02 + 0.004 * n;
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = image.scanLine(y);
        const double v = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth;
            const double r = 0.5 + 0.5 * std::sin(x * ripple) * std::cos(y * ripple * 0.9);
            row[x * 3] = uchar(std::clamp(255 * (0.4 * u + 0.3 * (1 - v)) + 25 * r, 0.0, 255.0));
            row[x * 3 + 1] = uchar(std::clamp(255 * (0.25 + 0.45 * v) + 20 * r, 0.0, 255.0));
            row[x * 3 + 2] = uchar(std::clamp(255 * (0.8 - 0.6 * u * v) + 30 * r, 0.0, 255.0));
        }
    }
    return image;
}

// Takes the field name with its colon, such as "VmRSS:", cuts it off the matching line and reads
// the first number after it. The kernel gives kB, so 1048576 becomes 1024 MiB. An unreadable file
// or an absent field gives 0.
double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Keeps the event loop running while it polls, which queued signals and timers need to get
// through. Gives false after an hour without success.
bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 3600 * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A platform set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is no number reads as 0 and so becomes 1; 500 becomes 100.
    const int count = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100) : 8;
    QTemporaryDir temporary;
    QStringList paths;
    for (int n = 0; n < count; ++n) {
        const QString path = temporary.filePath(QStringLiteral("photo-%1.jpg").arg(n + 1));
        if (!scene(n).save(path, "JPEG", 90)) return 1;
        paths << path;
    }

    CatalogStore catalog;
    if (!catalog.open(temporary.filePath(QStringLiteral("catalog"))).ok) return 1;
    auto made = ProjectSession::create(temporary.filePath(QStringLiteral("bench.brevobook")),
                                       QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) return 1;
    ProjectSession& session = **made.value;
    QList<PhotoAsset> photos;
    for (const QString& path : paths) {
        PhotoAsset photo;
        photo.sourcePath = path;
        photo.fileName = QFileInfo(path).fileName();
        photo.format = QStringLiteral("jpg");
        photo.kind = PhotoKind::Raster;
        photo.importedAt = nowUtc();
        photo.fileMtime = QFileInfo(path).lastModified().toUTC();
        photo.fileSize = QFileInfo(path).size();
        photos << photo;
    }
    // Added before the recipes are made, as those are keyed by the ids read back from the session.
    session.addAssets(photos);
    QHash<QString, QByteArray> recipes;
    for (int n = 0; n < session.assets().size(); ++n)
        recipes.insert(session.assets().at(n).id, typicalSliders(0.1 + 0.02 * n).toBytes());
    session.setEdits(recipes, QStringLiteral("Look"));

    PhotoListModel list;
    list.setSession(&session);
    EditorController editor;
    editor.setContext(&session, &list, &catalog);
    // The anchor already includes Qt, the catalog, the session and the idle editor, but no
    // photograph opened in it.
    const double start = statusMiB("VmRSS:");

    editor.setActive(true);
    for (int n = 0; n < count; ++n) {
        list.select(n, false, false);
        // Being idle is not enough: the width test also rules out a preview that is still empty or
        // small.
        if (!waitFor([&] {
                return !editor.loading() && !editor.rendering() &&
                       editor.previewImage().width() >= 1000;
            }))
            return 1;
        // A removal across a fifth of the photograph, through the canvas's door.
        QVariantList points;
        // 21 points from (0.3, 0.5) to (0.5, 0.54). Each pair is wrapped in a QVariant of its own,
        // because streaming a bare QVariantList would append its two numbers separately.
        for (int i = 0; i <= 20; ++i)
            points << QVariant(QVariantList{0.3 + 0.01 * i, 0.5 + 0.002 * i});
        editor.addHealStroke(points, 0.012);
        if (!waitFor([&] { return !editor.rendering() && !editor.fillPending(); })) return 1;
        std::printf("photograph %d edited: resident %.0f MiB\n", n + 1, statusMiB("VmRSS:"));
        std::fflush(stdout);
    }

    list.selectAll();
    // Connected before the export starts, so that its end cannot slip by unseen.
    QSignalSpy finished(&editor.photoExport()->exportJob(), &PhotoExportJob::finished);
    editor.photoExport()->exportSelection(temporary.filePath(QStringLiteral("out")),
                                          QStringLiteral("jpg"));
    if (!finished.wait(3600 * 1000)) return 1;
    // Read while the editor is still active, to tell the export's remainder from what leaving the
    // photographs gives back.
    const double exported = statusMiB("VmRSS:");
    editor.setActive(false);
    waitFor([&] { return !editor.rendering() && !editor.loading(); });
    // Tasks still running in the pool could hold on to pictures and inflate the last reading.
    QThreadPool::globalInstance()->waitForDone();
    const double after = statusMiB("VmRSS:");
    std::printf("load %s\n", loadAverage().c_str());
    // VmHWM is the kernel's high-water mark since the process began, so the peak also covers
    // drawing and saving the test photographs before the anchor was read.
    std::printf("%d photographs of %d × %d: resident at the start %.0f MiB (anchor), peak %.0f "
                "MiB, after the export %.0f MiB, once the editor left them %.0f MiB "
                "(goal at most 1024 MiB)\n",
                count, kWidth, kHeight, start, statusMiB("VmHWM:"), exported, after);
    // Only the final figure decides between 0 and 2; the peak is just printed. Exit code 1 means
    // that a setup step failed or a wait ran out.
    return after <= 1024 ? 0 : 2;
}
