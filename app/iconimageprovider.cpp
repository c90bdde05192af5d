#include "iconimageprovider.h"

#include <QColor>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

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
    QImage image = draw(id, requestedSize);
    if (size) *size = image.size();
    return image;
}

namespace
{

// The SVG document of one icon look from its four id parts, or nothing when
// they are malformed.
QByteArray iconSvg(const QStringList& parts)
{
    if (parts.size() != 4) return {};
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
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                          "<path d=\"%1\" fill=\"%2\" fill-opacity=\"%3\" fill-rule=\"evenodd\" "
                          "stroke=\"%4\" stroke-opacity=\"%3\" stroke-width=\"%5\" "
                          "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>")
        .arg(path, filled ? paint : QStringLiteral("none"), alpha, paint,
             QString::number(strokeUnits))
        .toUtf8();
}

// A badge: a rounded shape with its border inside its edge, as a rectangle
// item draws one, and a row of `count` icons over it. Its id parts are
// "<w>x<h>/<radius>/<fill>/<border>/<border width>/<count>/<step>/<icon size>/
// <icon x>/<icon y>" and then the icon's four, every length in px of the
// badge's own size.
QImage drawBadge(const QStringList& parts, QSize pixels)
{
    constexpr int kBadgeParts = 10;
    if (parts.size() != kBadgeParts + 4) return {};
    const QStringList size = parts[0].split(QLatin1Char('x'));
    bool ok = size.size() == 2;
    // Every length finite and within the largest picture drawn.
    const auto number = [&ok](const QString& text) {
        const double value = ok ? text.toDouble(&ok) : 0.0;
        ok = ok && std::isfinite(value) && std::abs(value) <= kMaxPixels;
        return value;
    };
    const double width = ok ? number(size[0]) : 0;
    const double height = ok ? number(size[1]) : 0;
    const double radius = number(parts[1]);
    const double borderWidth = number(parts[4]);
    const int count = ok ? parts[5].toInt(&ok) : 0;
    const double step = number(parts[6]);
    const double iconSize = number(parts[7]);
    const double iconX = number(parts[8]);
    const double iconY = number(parts[9]);
    const QColor fill = QColor::fromString(QLatin1Char('#') + parts[2]);
    const QColor border = QColor::fromString(QLatin1Char('#') + parts[3]);
    const QByteArray icon = iconSvg(parts.mid(kBadgeParts));
    if (!ok || width <= 0 || height <= 0 || radius < 0 || borderWidth < 0 || count < 0 ||
        count > 10 || iconSize < 0 || !fill.isValid() || !border.isValid() ||
        (count > 0 && icon.isEmpty()))
        return {};
    if (!pixels.isValid()) pixels = QSizeF(width, height).toSize();
    if (pixels.isEmpty() || pixels.width() > kMaxPixels || pixels.height() > kMaxPixels) return {};

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels.width() / width, pixels.height() / height);
    const double inset = border.alpha() > 0 ? borderWidth / 2 : 0;
    const QRectF shape = QRectF(0, 0, width, height).adjusted(inset, inset, -inset, -inset);
    const double corner = std::max(0.0, std::min(radius, std::min(width, height) / 2) - inset);
    painter.setPen(inset > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, corner, corner);
    if (count > 0) {
        QSvgRenderer renderer(icon);
        if (!renderer.isValid()) return {};
        for (int k = 0; k < count; ++k)
            renderer.render(&painter, QRectF(iconX + k * step, iconY, iconSize, iconSize));
    }
    return image;
}

} // namespace

QImage IconImageProvider::draw(const QString& id, QSize pixels)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.first() == QLatin1String("badge"))
        return drawBadge(parts.mid(1), pixels);
    // An icon asked for at no size comes at its grid's.
    if (!pixels.isValid()) pixels = QSize(kGridUnits, kGridUnits);
    if (pixels.isEmpty() || pixels.width() > kMaxPixels || pixels.height() > kMaxPixels) return {};
    const QByteArray svg = iconSvg(parts);
    if (svg.isEmpty()) return {};

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

} // namespace brevo
