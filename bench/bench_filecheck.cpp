// Times the file check, which decodes a new file's picture data whole, on
// sound photographs of the sizes cameras and phones write: a 6000 × 4000
// JPEG, a 4000 × 3000 HEIC at two qualities and a 6000 × 4000 PNG. Each figure stands next to
// its anchor, the decode of the same file at the editor's size, whose
// verdict is known by then.
#include "heiffixtures.h"
#include "machineload.h"
#include "photoload.h"
#include "testsupport.h"
#include "timing.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{

constexpr int kRuns = 5;

// Gradients under fine noise, which costs a coder about what a photograph's
// texture does.
QImage texturedScene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(24));
            line[x] = qRgb((x * 255 / size.width() + grain) & 0xff,
                           (y * 255 / size.height() + grain) & 0xff, (128 + grain) & 0xff);
        }
    }
    return image;
}

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, format, 90) ? bytes : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir work;
    const QImage wide = texturedScene({6000, 4000});
    const QList<std::pair<const char*, QByteArray>> files{
        {"JPEG 6000 x 4000", encoded(wide, "JPEG")},
        {"HEIC 4000 x 3000", test::heicFile(texturedScene({4000, 3000}))},
        // About the bytes a phone spends on such a picture.
        {"HEIC at quality 50", test::heicFile(texturedScene({4000, 3000}), {"-q", "50"})},
        {"PNG 6000 x 4000", encoded(wide, "PNG")},
    };
    std::printf("load %s\n", loadAverage().c_str());
    for (const auto& [kind, bytes] : files) {
        if (bytes.isEmpty()) {
            std::printf("%-18s could not be written\n", kind);
            continue;
        }
        // A copy a run: the check's verdict is kept by the file's identity.
        QString path;
        const auto copy = [&](int run) {
            path = work.filePath(QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(run));
            test::writeFile(path, bytes);
        };
        const double check =
            medianMs(kRuns, copy, [&] { return photo::fileRefusal(path).isEmpty(); });
        const double decode = medianMs(kRuns, [&] { return photo::load(path, 2048).ok(); });
        std::printf("%-18s %6.1f MB  check %7.1f ms  decode at 2048 %7.1f ms\n", kind,
                    bytes.size() / 1e6, check, decode);
    }
    return 0;
}
