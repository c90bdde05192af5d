// Times subject and people detection on real photographs, per megapixel, and
// optionally saves overlay pictures of what was found.
// Usage: bench_vision [photo folder] [overlay folder]
#include "people.h"
#include "subject.h"
#include "timing.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace brevo;

namespace
{

// Each listed photograph is loaded, scaled where the entry asks for it, and passed through both
// detectors under a timer; the printed row gives counts, milliseconds and milliseconds per
// megapixel. The results of the timed calls are kept, so the overlays show what was counted and
// need no further detection. Main must find both backends available and make one
// untimed-in-the-table people call before the loop, or the first row would carry the model load.
constexpr int kRuns = 3;
struct Photo {
    const char* file;
    int side; // long side to scale to; 0 keeps the photograph's size
};
// The editor hands over working copies of up to 2048 pixels on the long side.
const Photo kPhotos[] = {{"astronaut.png", 0}, {"grace_hopper.jpg", 0}, {"messi5.jpg", 0},
                         {"leuvenA.jpg", 0},   {"Storm.jpg", 0},        {"astronaut.png", 2048}};

// The mask's grey level becomes the alpha of a plain colour layer, so the mask must have the
// picture's size. White gives 55% colour over 45% photograph, black leaves the pixel alone, and a
// null mask changes nothing.
void tint(QImage& picture, const QImage& mask, QColor colour)
{
    if (mask.isNull()) return;
    QImage layer(picture.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(colour);
    layer.setAlphaChannel(mask.convertToFormat(QImage::Format_Grayscale8));
    QPainter painter(&picture);
    painter.setOpacity(0.55);
    painter.drawImage(0, 0, layer);
}

void saveOverlays(const QImage& photo, const subject::Result& subjects,
                  const people::Result& persons, const QString& folder, const QString& name)
{
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};
    // The conversion yields a separate picture, so tinting leaves the caller's photograph
    // unpainted for the second set of overlays.
    QImage objects = photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (qsizetype i = 0; i < subjects.instances.size(); ++i)
        tint(objects, subjects.instances[i], colours[i % 6]);
    objects.save(folder + QStringLiteral("/subject-") + name + QStringLiteral(".png"));

    QImage bodies = photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage faces = bodies;
    // Colours repeat after six, so the seventh person is red again like the first.
    for (qsizetype i = 0; i < persons.people.size(); ++i) {
        const people::Person& person = persons.people[i];
        tint(bodies, person.parts.value(QStringLiteral("person")), colours[i % 6]);
        const QStringList keys = persons.partsOf(static_cast<int>(i));
        // Starting at 1 leaves the first key's part off this picture. The colour follows the
        // position in this person's key list, so the first part drawn is green for everyone.
        for (qsizetype k = 1; k < keys.size(); ++k)
            tint(faces, person.parts.value(keys[k]), colours[k % 6]);
        // Opened only after the tint calls, because tint puts its own painter on the same image
        // and Qt allows one active painter per image. It closes at the end of the iteration,
        // before the next person is tinted.
        QPainter painter(&faces);
        painter.setPen(QPen(Qt::white, 1));
        // The box is held as fractions of the photograph: x = 0.25 on a 2048 pixel wide picture
        // lands at 512.
        painter.drawRect(QRectF(person.box.x() * photo.width(), person.box.y() * photo.height(),
                                person.box.width() * photo.width(),
                                person.box.height() * photo.height()));
    }
    bodies.save(folder + QStringLiteral("/people-") + name + QStringLiteral(".png"));
    faces.save(folder + QStringLiteral("/faces-") + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString photos =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    const QString overlays = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!overlays.isEmpty()) QDir().mkpath(overlays);
    if (!subject::available() || !people::available()) {
        std::printf("The vision backend is not available on this system.\n");
        return 1;
    }
    // The first people detection loads the landmark model; time it apart.
    const auto start = std::chrono::steady_clock::now();
    // The printed figure also includes detection on this small image.
    people::detect(QImage(64, 64, QImage::Format_RGB888));
    std::printf("landmark model load: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());

    std::printf("%-18s %11s %8s %8s %9s %9s\n", "photo", "size", "subjects", "persons", "subject",
                "people");
    for (const auto& [file, side] : kPhotos) {
        QImage photo(photos + QLatin1Char('/') + QLatin1String(file));
        // The square bound makes the long side exactly side, enlarging smaller pictures too: 3000
        // x 2000 becomes 2048 x 1365.
        if (side > 0 && !photo.isNull())
            photo = photo.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A missing file must be skipped before the megapixels are worked out, as they would be
        // zero and are divided by below.
        if (photo.isNull()) {
            std::printf("%-18s missing\n", file);
            continue;
        }
        const double megapixels = photo.width() * photo.height() / 1e6;
        subject::Result subjects;
        people::Result persons;
        // Every run overwrites the result, so the last one supplies the counts and overlays.
        const double subjectMs = medianMs(kRuns, [&] { subjects = subject::detect(photo); });
        const double peopleMs =
            medianMs(kRuns, [&] { persons = people::build(people::detect(photo), QSize(-1, -1)); });
        std::printf("%-18s %5dx%-5d %8lld %8lld %6.0f ms %5.0f ms/MP %6.0f ms %5.0f ms/MP\n", file,
                    photo.width(), photo.height(),
                    static_cast<long long>(subjects.instances.size()),
                    static_cast<long long>(persons.people.size()), subjectMs,
                    subjectMs / megapixels, peopleMs, peopleMs / megapixels);
        // The "-2048" suffix keeps the scaled astronaut from overwriting the pictures of the
        // unscaled one.
        if (!overlays.isEmpty())
            saveOverlays(photo, subjects, persons, overlays,
                         QFileInfo(QLatin1String(file)).completeBaseName() +
                             (side > 0 ? QStringLiteral("-%1").arg(side) : QString()));
    }
    return 0;
}
