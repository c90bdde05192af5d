// People masks: the kept faces of a detection as persons, left to right, each
// with a whole-person mask shared out of the detection's masks and face parts.
#include "parallel.h"
#include "people.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace brevo::people
{

namespace
{

// From this level a pixel counts as clearly on a person, both in the coverage tests and when an
// instance mask claims a pixel for its faces.
constexpr int kOn = 128;
// Mask values up to this count as unlit.
constexpr int kUnlit = 7;
constexpr double kMinConfidence = 0.4;
constexpr double kMinFacePixels = 10;
// Share of the 81 samples in a face box that must lie on some mask: 25 samples pass, 24 (29.6 %)
// do not. This drops faces where the masks see nobody.
constexpr double kMinCoverage = 0.3;
// Share of the samples one instance mask must cover to be tied to a face: at least 49 of 81.
constexpr double kMinOwnerCoverage = 0.6;
// With more faces than this no instance mask is tied to a face, and pixels are shared out by the
// zones alone.
constexpr int kMaxFacesWithOwners = 4;

const QString kNoPeople = QStringLiteral("No people were found in this photograph.");

// Where a face's body and head are expected, in pixels.
struct Zone {
    // Centre and radii of the body ellipse. A distance scaled by the radii is 1 on its rim;
    // sharePixels divides by them, so they must not be zero.
    double bx = 0, by = 0, rx = 1, ry = 1;
    QRectF head;
};

// Builds the zone from the face's size. A 100 × 100 box centred on (200, 200) gives a body ellipse
// centred on (200, 420) with radii 160 and 420, and a head from x 135 to 265 and y 105 to 260. The
// 0.85 h keeps the body of a narrow face, such as one in profile, from becoming too thin.
Zone zoneOf(const QRectF& box)
{
    const double cx = box.center().x(), cy = box.center().y();
    const double w = box.width(), h = box.height();
    Zone z;
    z.bx = cx;
    z.by = cy + 2.2 * h;
    z.rx = 1.6 * std::max(w, 0.85 * h);
    z.ry = 4.2 * h;
    z.head = QRectF(cx - 0.65 * w, cy - 0.95 * h, 1.3 * w, 1.55 * h);
    return z;
}

QRectF inPixels(const QRectF& box, QSize size)
{
    return QRectF(box.x() * size.width(), box.y() * size.height(), box.width() * size.width(),
                  box.height() * size.height());
}

// A null mask is off everywhere. Otherwise x and y must lie inside it, which is why build() brings
// the masks to one size first.
bool isOn(const QImage& mask, int x, int y)
{
    return !mask.isNull() && mask.constScanLine(y)[x] >= kOn;
}

// Share of a 9 × 9 grid over the middle half of the box where on(x, y) holds.
template <typename On> double coverage(const QRectF& box, QSize size, On on)
{
    int count = 0;
    for (int j = 0; j < 9; ++j) {
        // Samples sit at the middle of nine equal steps: for a box from 0 to 90 they fall on 25,
        // 30 … 65. A box may reach past the picture, so they are clamped to its edge; the size
        // must not be empty.
        const int y = std::clamp(
            static_cast<int>(box.y() + box.height() / 4 + (j + 0.5) * (box.height() / 2) / 9), 0,
            size.height() - 1);
        for (int i = 0; i < 9; ++i) {
            const int x = std::clamp(
                static_cast<int>(box.x() + box.width() / 4 + (i + 0.5) * (box.width() / 2) / 9), 0,
                size.width() - 1);
            if (on(x, y)) ++count;
        }
    }
    return count / 81.0;
}

// 3-tap mean along rows, then along columns, edges repeated.
QImage boxSmoothed(const QImage& in)
{
    // The row means stay in floats so that rounding happens once, at the end. Where two fully lit
    // persons meet at a straight border, the pixels beside it go from 255 and 0 to 170 and 85.
    const int w = in.width(), h = in.height();
    std::vector<float> rows(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = in.constScanLine(y);
        float* out = rows.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = (line[std::max(x - 1, 0)] + line[x] + line[std::min(x + 1, w - 1)]) / 3.0f;
    }
    QImage smooth(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const float* up = rows.data() + static_cast<size_t>(std::max(y - 1, 0)) * w;
        const float* mid = rows.data() + static_cast<size_t>(y) * w;
        const float* down = rows.data() + static_cast<size_t>(std::min(y + 1, h - 1)) * w;
        uchar* out = smooth.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<uchar>(
                std::clamp(static_cast<int>((up[x] + mid[x] + down[x]) / 3.0f + 0.5f), 0, 255));
    }
    return smooth;
}

struct Kept {
    // Points into the detection's face list, so a Kept must not outlive the detection.
    const Face* face = nullptr;
    QRectF box; // pixels
    Zone zone;
};

// The person masks: every lit pixel of the detection's masks goes to the union
// and, when it is close enough, to the one face it belongs to most.
void sharePixels(const QImage& seg, const QImage& fg, const QList<QImage>& instances,
                 const std::vector<std::vector<int>>& owners, const std::vector<Kept>& kept,
                 QImage& all, std::vector<QImage>& persons)
{
    const int width = all.width();
    // Candidates for a pixel that no tied instance claims. kept must not be empty, or no face
    // could be chosen below.
    std::vector<int> everyone(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        everyone[i] = static_cast<int>(i);

    // Each range writes only its own rows of the union and the person masks, as parallelRows asks.
    // The input masks must have the union's size, since their rows are read with the same x and y.
    parallelRows(all.height(), [&](int first, int end) {
        std::vector<const uchar*> inst(instances.size());
        for (int y = first; y < end; ++y) {
            const uchar* segLine = seg.isNull() ? nullptr : seg.constScanLine(y);
            const uchar* fgLine = fg.isNull() ? nullptr : fg.constScanLine(y);
            for (qsizetype k = 0; k < instances.size(); ++k)
                inst[k] = instances[k].constScanLine(y);
            uchar* allLine = all.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const int s = segLine ? segLine[x] : 0;
                int f = fgLine ? fgLine[x] : 0;
                int k = s;
                int owner = -1;
                for (size_t i = 0; i < inst.size(); ++i) {
                    k = std::max(k, static_cast<int>(inst[i][x]));
                    // The first tied instance that is clearly on here claims the pixel. The loop
                    // still runs on, because k needs the largest value of all instances.
                    if (owner < 0 && inst[i][x] >= kOn && !owners[i].empty())
                        owner = static_cast<int>(i);
                }
                if (k <= kUnlit && f <= kUnlit) continue;

                const std::vector<int>& candidates = owner >= 0 ? owners[owner] : everyone;
                int chosen = -1;
                bool chosenInHead = false;
                double chosenD = 0;
                for (int c : candidates) {
                    const Zone& z = kept[c].zone;
                    const bool inHead = z.head.contains(QPointF(x, y));
                    const double dx = (x - z.bx) / z.rx, dy = (y - z.by) / z.ry;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    // A head zone beats any body zone, so a face in front of a neighbour's body
                    // keeps its own head; among equals the smaller scaled distance wins.
                    if (chosen < 0 || (inHead && !chosenInHead) ||
                        (inHead == chosenInHead && d < chosenD)) {
                        chosen = c;
                        chosenInHead = inHead;
                        chosenD = d;
                    }
                }
                // The foreground mask may hold things other than people, so it counts only near a
                // person. With the face centred on (200, 200) above, a pixel at (400, 420) has
                // distance 200 / 160 = 1.25 and loses its foreground value; the segmentation and
                // instance values still count.
                if (owner < 0 && !chosenInHead && chosenD > 1.15) f = 0;
                int value = f;
                if (k > kUnlit)
                    value = std::max(k, f);
                else if (f <= kUnlit)
                    continue;
                allLine[x] = static_cast<uchar>(value);
                // The union gets every value that comes this far, but a pixel more than three body
                // radii from the nearest zone, outside the heads and unclaimed, is given to no
                // person.
                if (chosenInHead || owner >= 0 || chosenD <= 3)
                    persons[chosen].scanLine(y)[x] = static_cast<uchar>(value);
            }
        }
    });
}

} // namespace

const QStringList& partKeys()
{
    static const QStringList keys{QStringLiteral("person"),   QStringLiteral("facialSkin"),
                                  QStringLiteral("eyebrows"), QStringLiteral("eyeWhites"),
                                  QStringLiteral("iris"),     QStringLiteral("lips"),
                                  QStringLiteral("teeth")};
    return keys;
}

bool isPartKey(const QString& key)
{
    return partKeys().contains(key);
}

QStringList Result::partsOf(int index) const
{
    if (index < 0 || index >= people.size()) return {};
    QStringList out;
    // QMap sorts its keys alphabetically, so walking partKeys() is what gives the documented
    // order.
    for (const QString& key : partKeys())
        if (people[index].parts.contains(key)) out.append(key);
    return out;
}

Result build(const Detection& detection, QSize size)
{
    Result result;
    result.message = detection.message;
    if ((size.width() < 0 || size.height() < 0) && !detection.segmentation.isNull())
        size = detection.segmentation.size();
    if (size.width() < 0 || size.height() < 0 || detection.faces.isEmpty()) {
        if (result.message.isEmpty()) result.message = kNoPeople;
        return result;
    }
    result.size = size;

    const QImage seg = vision::greyOfSize(detection.segmentation, size);
    const QImage fg = vision::greyOfSize(detection.foreground, size);
    QList<QImage> instances;
    // Null masks are dropped here, as sharePixels takes a row pointer from each instance without a
    // check.
    for (const QImage& mask : detection.instances)
        if (!mask.isNull()) instances.append(vision::greyOfSize(mask, size));
    const bool masks = !size.isEmpty() && (!seg.isNull() || !fg.isNull() || !instances.isEmpty());

    auto anyOn = [&](int x, int y) {
        if (isOn(seg, x, y) || isOn(fg, x, y)) return true;
        return std::any_of(instances.begin(), instances.end(),
                           [&](const QImage& m) { return isOn(m, x, y); });
    };
    std::vector<Kept> kept;
    for (const Face& face : detection.faces) {
        const QRectF box = inPixels(face.box, size);
        // The negated comparisons also reject NaN, which a plain "less than" would let through.
        if (!(face.confidence >= kMinConfidence)) continue;
        if (!(box.width() >= kMinFacePixels && box.height() >= kMinFacePixels)) continue;
        // Without masks there is nothing to test against, and a face is kept on confidence and
        // size alone.
        if (masks && coverage(box, size, anyOn) < kMinCoverage) continue;
        kept.push_back({&face, box, zoneOf(box)});
    }
    if (kept.empty()) {
        result.message = kNoPeople;
        return result;
    }
    // Must come before owners and persons are built: both use indices into this order, as do the
    // people of the result. Faces with the same centre keep the backend's order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return a.box.center().x() < b.box.center().x();
    });

    // Instance masks that clearly hold a face speak for that face alone.
    std::vector<std::vector<int>> owners(instances.size());
    if (kept.size() <= kMaxFacesWithOwners) {
        for (size_t f = 0; f < kept.size(); ++f) {
            int best = -1;
            double bestCoverage = -1;
            for (qsizetype k = 0; k < instances.size(); ++k) {
                const double c = coverage(kept[f].box, size,
                                          [&](int x, int y) { return isOn(instances[k], x, y); });
                if (c >= bestCoverage) {
                    best = static_cast<int>(k);
                    bestCoverage = c;
                }
            }
            // Two faces may choose the same instance mask, for instance one that holds a couple;
            // its pixels are then shared between just those faces by their zones.
            if (best >= 0 && bestCoverage >= kMinOwnerCoverage)
                owners[best].push_back(static_cast<int>(f));
        }
    }

    std::vector<QImage> persons;
    if (masks) {
        result.mask = QImage(size, QImage::Format_Grayscale8);
        result.mask.fill(0);
        for (size_t i = 0; i < kept.size(); ++i) {
            persons.emplace_back(size, QImage::Format_Grayscale8);
            persons.back().fill(0);
        }
        sharePixels(seg, fg, instances, owners, kept, result.mask, persons);
        for (QImage& person : persons) {
            // Smoothing softens the hard borders between persons but also spreads light outwards.
            // The limit by the union takes that back: a pixel that is dark there stays dark in
            // each person.
            person = boxSmoothed(person);
            for (int y = 0; y < size.height(); ++y) {
                uchar* line = person.scanLine(y);
                const uchar* limit = result.mask.constScanLine(y);
                for (int x = 0; x < size.width(); ++x)
                    line[x] = std::min(line[x], limit[x]);
            }
        }
    }

    for (size_t i = 0; i < kept.size(); ++i) {
        Person person;
        person.box = kept[i].face->box;
        if (masks) person.parts.insert(QStringLiteral("person"), persons[i]);
        // Runs without masks too, so a person can have face parts and no "person" entry.
        drawParts(*kept[i].face, size, person.parts);
        result.people.append(person);
    }
    result.message.clear();
    return result;
}

QImage compose(const Result& result, const QList<int>& persons, const QStringList& keys)
{
    if (result.people.isEmpty() || result.size.width() < 0 || result.size.height() < 0) return {};
    QImage out(result.size, QImage::Format_Grayscale8);
    if (out.isNull()) return {};
    out.fill(0);
    bool drawn = false;
    auto combine = [&](const QImage& picture) {
        // A part the person does not have arrives as a null image and is passed over without
        // counting as drawn.
        if (picture.isNull() || picture.size() != out.size()) return;
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < out.height(); ++y) {
            uchar* line = out.scanLine(y);
            const uchar* in = grey.constScanLine(y);
            for (int x = 0; x < out.width(); ++x)
                line[x] = std::max(line[x], in[x]);
        }
        drawn = true;
    };
    for (const QString& key : keys) {
        if (!isPartKey(key)) continue;
        // For everyone the union is used, not the persons' masks: it also holds pixels too far
        // away to be given to anyone, and it is not smoothed.
        if (persons.isEmpty() && key == QLatin1String("person") && !result.mask.isNull()) {
            combine(result.mask);
            continue;
        }
        for (qsizetype i = 0; i < result.people.size(); ++i) {
            if (!persons.isEmpty() && !persons.contains(static_cast<int>(i))) continue;
            combine(result.people[i].parts.value(key));
        }
    }
    return drawn ? out : QImage();
}

QImage faceThumbnail(const QImage& picture, const QRectF& box, int n)
{
    QImage out(n, n, QImage::Format_ARGB32);
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    // Checked apart from the sizes below, because NaN would pass the test for width and height <=
    // 0.
    const bool finite = std::isfinite(box.x()) && std::isfinite(box.y()) &&
                        std::isfinite(box.width()) && std::isfinite(box.height());
    if (picture.isNull() || !finite || box.width() <= 0 || box.height() <= 0) return out;

    const double w = picture.width(), h = picture.height();
    // Half as much again as the longer side of the face in pixels: a box of 0.2 × 0.2 in a 1000 ×
    // 800 picture is 200 × 160 and gives a side of 300.
    const double side = 1.5 * std::max(box.width() * w, box.height() * h);
    const QPointF centre(box.center().x() * w, box.center().y() * h);
    const QRectF square(centre.x() - side / 2, centre.y() - side / 2, side, side);
    const QRectF inside = square.intersected(QRectF(0, 0, w, h));
    if (inside.isEmpty()) return out;
    // At the picture's edge the square loses a part. It is cut square again around the middle of
    // what is left, so scaling to n × n does not stretch the face: a side of 300 centred on x =
    // 100 keeps 0 to 250, and the crop becomes 250 × 250.
    const double cut = std::min(inside.width(), inside.height());
    const QRectF crop(inside.center().x() - cut / 2, inside.center().y() - cut / 2, cut, cut);
    const QImage face = picture.copy(crop.toAlignedRect())
                            .scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath round;
    round.addEllipse(QRectF(0, 0, n, n));
    painter.setClipPath(round);
    painter.drawImage(0, 0, face);
    return out;
}

} // namespace brevo::people
