// moduleart photos <outdir> <source pictures...>
//   writes wedding-l-01.jpg … wedding-l-30.jpg (400 × 298) and
//   wedding-p-001.jpg … wedding-p-109.jpg (223 × 400), baseline JPEG,
//   each a crop of one source picture, taken round-robin over the sources.
// moduleart logo <out.png>
//   draws the 512 × 512 logo of the splash and the sidebar.

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QDir>
#include <QtMath>

#include <cstdio>
#include <vector>

namespace {

// A crop window: `zoom` is its size as a share of the largest window of the
// target's aspect that fits the source; `cx`, `cy` place it between the
// source's left/top (0) and right/bottom (1) edges.
struct Crop
{
    double zoom;
    double cx;
    double cy;
};

// One variant per round over the sources, so neighbouring numbers come from
// different photographs and repeated sources show different parts of them.
const std::vector<Crop> landscapeCrops = {
    {1.0, 0.5, 0.5},
    {0.62, 0.3, 0.45},
};

const std::vector<Crop> portraitCrops = {
    {1.0, 0.5, 0.5},
    {1.0, 0.12, 0.5},
    {1.0, 0.88, 0.5},
    {0.72, 0.32, 0.4},
    {0.72, 0.68, 0.6},
    {0.55, 0.5, 0.45},
};

struct Series
{
    const char* prefix;
    int count;
    int digits;
    QSize size;
    const std::vector<Crop>* crops;
};

QImage cropOf(const QImage& source, QSize target, const Crop& crop)
{
    const double aspect = double(target.width()) / target.height();
    double w = source.width();
    double h = w / aspect;
    if (h > source.height()) {
        h = source.height();
        w = h * aspect;
    }
    w *= crop.zoom;
    h *= crop.zoom;
    const double x = (source.width() - w) * crop.cx;
    const double y = (source.height() - h) * crop.cy;
    const QRect window(qRound(x), qRound(y), qRound(w), qRound(h));
    return source.copy(window).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool writeJpeg(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(80);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

int makePhotos(const QString& outDir, const QStringList& sources)
{
    std::vector<QImage> images;
    for (const QString& path : sources) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(reader.errorString()));
            return 1;
        }
        images.push_back(image);
    }
    if (images.empty()) {
        std::fprintf(stderr, "no source pictures\n");
        return 1;
    }
    QDir().mkpath(outDir);
    const Series series[] = {
        {"wedding-l-", 30, 2, QSize(400, 298), &landscapeCrops},
        {"wedding-p-", 109, 3, QSize(223, 400), &portraitCrops},
    };
    const int n = int(images.size());
    for (const Series& s : series) {
        for (int i = 0; i < s.count; ++i) {
            const Crop& crop = (*s.crops)[(i / n) % s.crops->size()];
            const QString name = QString::fromLatin1(s.prefix)
                + QString::number(i + 1).rightJustified(s.digits, QLatin1Char('0')) + QStringLiteral(".jpg");
            if (!writeJpeg(cropOf(images[i % n], s.size, crop), QDir(outDir).filePath(name)))
                return 1;
        }
    }
    return 0;
}

int makeLogo(const QString& outPath)
{
    QImage logo(512, 512, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient ground(0, 16, 0, 496);
    ground.setColorAt(0, QColor("#2c2e32"));
    ground.setColorAt(1, QColor("#141517"));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(16, 16, 480, 480), 108, 108);

    const QColor brass("#c8a46c");
    const QPointF c(256, 256);
    const double outer = 168;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(brass, 22));
    p.drawEllipse(c, outer, outer);

    // Six aperture blades: each edge runs from a point on the ring past the
    // hexagonal opening, like a lens stopped down.
    const double inner = 62;
    QPen blade(brass, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(blade);
    for (int k = 0; k < 6; ++k) {
        const double a = qDegreesToRadians(60.0 * k - 90.0);
        const double b = qDegreesToRadians(60.0 * (k + 1) - 90.0);
        const QPointF corner(c.x() + inner * std::cos(a), c.y() + inner * std::sin(a));
        const QPointF next(c.x() + inner * std::cos(b), c.y() + inner * std::sin(b));
        const QPointF dir = (next - corner) / std::hypot(next.x() - corner.x(), next.y() - corner.y());
        // Extend the hexagon's edge beyond its corner until it meets the ring.
        const QPointF rel = corner - c;
        const double bq = rel.x() * dir.x() + rel.y() * dir.y();
        const double cq = rel.x() * rel.x() + rel.y() * rel.y() - (outer - 11) * (outer - 11);
        const double t = -bq - std::sqrt(bq * bq - cq);
        p.drawLine(corner + dir * t, next);
    }

    p.end();
    if (!logo.save(outPath, "png")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(outPath));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("photos"))
        return makePhotos(args[1], args.mid(2));
    if (args.size() == 2 && args[0] == QLatin1String("logo"))
        return makeLogo(args[1]);
    std::fprintf(stderr, "usage: moduleart photos <outdir> <sources...> | moduleart logo <out.png>\n");
    return 2;
}
