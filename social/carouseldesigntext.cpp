/*
 * Fits wrapped text into its layer's box by changing first the box and then the font size. fitText
 * handles one text: it looks for a taller box that keeps the wanted size, and whatever still does
 * not fit goes to shrinkToFit. settleTexts then looks at pairs of texts in a list and shortens the
 * upper one where two overlap, starting from the font sizes already stored in the layers. textFits
 * is the single test behind both, so they agree on what fitting means.
 */
#include "detail/carouseldesigntext.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace brevo::social
{

namespace
{
constexpr double kMmPerPoint = 25.4 / 72;
constexpr double kGrowth = 1.1;
constexpr double kMaxGrowth = 3;
constexpr double kShrink = 0.93;
constexpr double kSmallest = 0.3;     // of the size the shrinking starts from
constexpr double kFrameOverlap = 0.4; // mm
constexpr double kTextGap = 0.2;      // mm
constexpr double kTextOverlap = 0.5;  // mm across
constexpr double kTolerance = 1e-6;

bool coversFrame(const QRectF& box, const QList<AlbumLayer>& frames)
{
    for (const AlbumLayer& frame : frames) {
        const QRectF common = box.intersected(frame.rect);
        if (common.width() > kFrameOverlap && common.height() > kFrameOverlap) return true;
    }
    return false;
}

void shrinkToFit(AlbumLayer& text, double size)
{
    // The limit is checked before each step, so the last one may land just under it: from 10 the
    // sizes run 9.3, 8.65 and so on to 3.13 and at last 2.91. Text that fits at none of them keeps
    // that last size and still overflows.
    double current = size;
    while (!textFits(text, current) && current > kSmallest * size)
        current *= kShrink;
    text.fontSize = current;
}
} // namespace

bool textFits(const AlbumLayer& layer, double size)
{
    if (layer.text.isEmpty()) return true;
    // Measured on a 100 px font, so that small sizes keep their precision.
    const double s = size * kMmPerPoint / 100;
    // Written as a negation so that a not-a-number size is refused along with zero and negative
    // ones, before the divisions below.
    if (!(s > 0)) return false;
    QFont font;
    if (!layer.font.isEmpty()) font.setFamily(layer.font);
    font.setPixelSize(100);
    font.setWeight(layer.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(layer.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    const double width = layer.rect.width() / s;
    const double height = layer.rect.height() / s;
    // The huge height leaves the wrapping to the width alone. A single word wider than the line is
    // not broken, so it shows up as too much width.
    const QRectF used = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, layer.text);
    return used.width() <= width + kTolerance && used.height() <= height + kTolerance;
}

void fitText(AlbumLayer& text, double size, double slideHeight, const QList<AlbumLayer>& frames)
{
    text.fontSize = size;
    if (!textFits(text, size)) {
        const QRectF box = text.rect;
        // Eleven steps at most, as 1.1 to the 11th is 2.85 and to the 12th 3.14.
        for (int step = 1; std::pow(kGrowth, step) <= kMaxGrowth; ++step) {
            AlbumLayer taller = text;
            const double height = box.height() * std::pow(kGrowth, step);
            taller.rect = QRectF(box.x(), box.center().y() - height / 2, box.width(), height);
            if (!textFits(taller, size)) continue;
            const QRectF& r = taller.rect;
            // Only the first height that fits is considered. Each taller box would contain this
            // one, so it would leave the slide or cover a frame just the same; the old box then
            // stays and the font shrinks.
            if (r.top() >= 0 && r.bottom() <= slideHeight && !coversFrame(r, frames)) text.rect = r;
            break;
        }
    }
    shrinkToFit(text, size);
}

void settleTexts(QList<AlbumLayer>& layers)
{
    for (qsizetype i = 0; i < layers.size(); ++i) {
        AlbumLayer& a = layers[i];
        if (a.kind != AlbumLayer::Text) continue;
        for (qsizetype j = 0; j < layers.size(); ++j) {
            const AlbumLayer& b = layers.at(j);
            // Only the text that starts higher gives way; with equal tops neither does.
            if (i == j || b.kind != AlbumLayer::Text || !(a.rect.top() < b.rect.top())) continue;
            const QRectF common = a.rect.intersected(b.rect);
            if (common.width() <= kTextOverlap || common.height() <= kTextGap) continue;
            // Kept at zero rather than turned inside out when the tops nearly meet.
            a.rect.setHeight(std::max(0.0, b.rect.top() - kTextGap - a.rect.top()));
            shrinkToFit(a, a.fontSize);
        }
    }
}

} // namespace brevo::social
