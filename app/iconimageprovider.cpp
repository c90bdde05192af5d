#include "iconimageprovider.h"

#include <QColor>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace brevo
{

namespace
{

constexpr int kGridUnits = 24;
constexpr int kMaxPixels = 1024;

} // namespace

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QSize pixels = requestedSize.isValid() ? requestedSize : QSize(kGridUnits, kGridUnits);
    QImage image = draw(id, pixels);
    if (size) *size = image.size();
    return image;
}

QImage IconImageProvider::draw(const QString& id, QSize pixels)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 4 || pixels.isEmpty() || pixels.width() > kMaxPixels ||
        pixels.height() > kMaxPixels)
        return {};
    bool strokeOk = false;
    const double strokeUnits = parts[0].toDouble(&strokeOk);
    const QColor color = QColor::fromString(QLatin1Char('#') + parts[1]);
    const bool filled = parts[2] == QLatin1String("1");
    QString path = parts[3];
    path.replace(QLatin1Char('_'), QLatin1Char(' '));
    // The path goes into an SVG document: only path commands and numbers may.
    static const QRegularExpression kPathData(QStringLiteral("^[MLHVCAZ0-9. -]+$"));
    if (!strokeOk || strokeUnits < 0 || !color.isValid() || !kPathData.match(path).hasMatch())
        return {};

    const QString paint = color.name(QColor::HexRgb);
    const QString alpha = QString::number(color.alphaF());
    const QString svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                       "<path d=\"%1\" fill=\"%2\" fill-opacity=\"%3\" fill-rule=\"evenodd\" "
                       "stroke=\"%4\" stroke-opacity=\"%3\" stroke-width=\"%5\" "
                       "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>")
            .arg(path, filled ? paint : QStringLiteral("none"), alpha, paint,
                 QString::number(strokeUnits));

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

} // namespace brevo
