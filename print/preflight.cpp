/*
 * Judges an album against a print profile and gives back an ordered list of findings. The shorter
 * run overloads lead into the last one, which looks at the album's own settings first, then walks
 * the chosen spreads layer by layer and passes text and frames to the check functions. These
 * append to one shared Findings, whose spread must be set before they are called. The place of a
 * photograph's findings in the list is noted too, so that photoFindings can make them again alone.
 * Smaller functions count findings and turn them into text, or into JSON and back.
 */
#include "preflight.h"

#include "albumops.h"
#include "photoload.h"

#include <QFontDatabase>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace brevo
{

// These words are also the stored form: toJson writes them and fromJson looks for them. A renamed
// word would make findings stored earlier come back as warnings, since fromJson leaves a word it
// does not know at the default severity.
QString PreflightIssue::severityName() const
{
    switch (severity) {
    case Error:
        return QStringLiteral("error");
    case Warning:
        return QStringLiteral("warning");
    default:
        return QStringLiteral("info");
    }
}

namespace preflight
{

namespace
{

// In millimetres, as is kSlack. It absorbs rounding in floating-point sums, so that edges which
// merely meet do not count as overlapping.
constexpr double kTouch = 0.000001; // overlaps this thin count as none
// With a safe margin of 5 mm, a text starting at 4.96 mm passes and one starting at 4.94 mm is
// reported.
constexpr double kSlack = 0.05;     // how far a layer may miss a line and still be on it
constexpr double kMinTextPt = 6;

QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}
// Up to six significant digits without trailing zeros, so 3.0 reads as "3" and 3.5 as "3.5".
QString shortForm(double v)
{
    return QString::number(v, 'g', 6);
}
QString whole(double v)
{
    return QString::number(std::lround(v));
}

// The installed families, asked for once per run and only when a text names a font.
class Fonts
{
  public:
    bool has(const QString& family)
    {
        // The optional tells "not asked yet" from "asked, and nothing found", so an empty answer
        // is not asked for again. Names are case-folded both here and in the lookup, which makes
        // "arial" match "Arial".
        if (!m_families) {
            m_families.emplace();
            for (const QString& f : QFontDatabase::families())
                m_families->insert(f.toCaseFolded());
        }
        return m_families->contains(family.toCaseFolded());
    }

  private:
    std::optional<QSet<QString>> m_families;
};

// The overlap of the two rectangles is measured along each axis and comes out negative when they
// lie apart. With a sheet starting at -3, a layer ending at -5 gives -5 - (-3) = -2 and is off. A
// layer without width or height counts as off the sheet as well.
bool offSheet(const QRectF& r, const QRectF& sheet)
{
    const double w = std::min(r.right(), sheet.right()) - std::max(r.left(), sheet.left());
    const double h = std::min(r.bottom(), sheet.bottom()) - std::max(r.top(), sheet.top());
    return w <= kTouch || h <= kTouch;
}

QString kindName(AlbumLayer::Kind kind)
{
    switch (kind) {
    case AlbumLayer::Frame:
        return QStringLiteral("frame");
    case AlbumLayer::Text:
        return QStringLiteral("text");
    default:
        return QStringLiteral("shape");
    }
}

// Collects the findings of one run in order.
struct Findings {
    QList<PreflightIssue> list;
    // 0-based, and -1 while the findings concern the whole album. add copies it into the finding
    // and builds the sentence's prefix from it.
    int spread = -1;

    void add(PreflightIssue::Severity severity, const char* code, const QString& layer,
             const QString& sentence)
    {
        // The number is filled into the prefix before the sentence is joined on, so a % sequence
        // in a file name or a text is not taken for a placeholder. Spread 0 is shown as "Spread 1:
        // ".
        const QString message =
            spread < 0 ? sentence : QStringLiteral("Spread %1: ").arg(spread + 1) + sentence;
        list.append({severity, QString::fromLatin1(code), spread, layer, message});
    }
};

// The spread's measures in the layers' own coordinates: the origin is the trim's top-left corner,
// so the bleed lies at negative positions and beyond width and height.
struct Canvas {
    double width = 0; // trim width of the whole spread
    double height = 0;
    double bleed = 0;
    double fold = 0;
};

// bounds is the box around the layer after rotation, so a turned text is judged by the room it
// really takes. The four tests are independent, and one text can give up to four findings.
void checkText(Findings& out, const AlbumLayer& layer, const QRectF& bounds, const Album& album,
               const Canvas& canvas, Fonts& fonts)
{
    if (layer.text.trimmed().isEmpty()) return;
    const QString head = layer.text.left(24);
    if (layer.fontSize < kMinTextPt)
        out.add(PreflightIssue::Warning, "tiny-text", layer.id,
                QStringLiteral("text \u201C%1\u201D is %2 pt, smaller than %3 pt: hard to read in "
                               "print.")
                    .arg(head, oneDecimal(layer.fontSize), shortForm(kMinTextPt)));
    // A margin of 0 turns this test off. The slack widens the allowed area on each side, so a text
    // placed exactly on the margin is not reported.
    const double s = album.safeMm;
    if (s > 0 && (bounds.left() < s - kSlack || bounds.top() < s - kSlack ||
                  bounds.right() > canvas.width - s + kSlack ||
                  bounds.bottom() > canvas.height - s + kSlack))
        out.add(PreflightIssue::Warning, "text-outside-safe", layer.id,
                QStringLiteral("text \u201C%1\u201D reaches outside the %2 mm safe area and may be "
                               "trimmed.")
                    .arg(head, shortForm(s)));
    // The gutter is a band of width g centred on the fold. On a canvas 400 mm wide with a 10 mm
    // gutter it runs from 195 to 205, and a text from 150 to 196 is reported because it overlaps
    // the band.
    const double g = album.gutterMm;
    if (album.spread && g > 0 && bounds.left() < canvas.fold + g / 2 &&
        bounds.right() > canvas.fold - g / 2)
        out.add(
            PreflightIssue::Warning, "text-in-gutter", layer.id,
            QStringLiteral("text \u201C%1\u201D lies in the gutter, where the binding will hide "
                           "it.")
                .arg(head));
    if (!layer.font.isEmpty() && !fonts.has(layer.font))
        out.add(PreflightIssue::Warning, "font-missing", layer.id,
                QStringLiteral("the font \u201C%1\u201D is not installed on this computer; another "
                               "will be used.")
                    .arg(layer.font));
}

// *judged is left false for a file that checks do not know yet.
void checkPhoto(Findings& out, const AlbumLayer& layer, const Album& album,
                const AlbumAssetMap& assets, const PrintProfile& profile, const FileChecks& checks,
                bool* judged)
{
    *judged = true;
    const auto missing = [&](const QString& what) {
        out.add(
            PreflightIssue::Error, "missing-file", layer.id,
            QStringLiteral("the file for %1 is missing; its frame will print empty.").arg(what));
    };
    // An asset id without an entry in the map has no file to ask about. *judged therefore stays
    // true, and the frame is not counted as waiting for a verdict.
    const auto it = assets.constFind(layer.asset);
    if (it == assets.constEnd()) return missing(QStringLiteral("a photograph"));
    const AlbumAssetRef& ref = it.value();
    // A file still being judged gives its resolution's findings at once;
    // whether it can be read comes with its verdict.
    const std::optional<photo::FileCheck> check = checks(ref.path);
    *judged = check.has_value();
    switch (check.value_or(photo::FileCheck::Readable)) {
    case photo::FileCheck::Missing:
        return missing(ref.fileName);
    case photo::FileCheck::Unreadable:
        // As good as missing for the print: the frame would come out blank.
        return out.add(PreflightIssue::Error, "unreadable-file", layer.id,
                       QStringLiteral("the file for %1 cannot be read; its frame will print empty.")
                           .arg(ref.fileName));
    case photo::FileCheck::Readable:
        break;
    }
    // Without a known pixel size there is no resolution to judge, so the photograph passes with no
    // finding. The negated comparison below also stops a result that is not a number.
    if (ref.pixelSize.width() <= 0 || ref.pixelSize.height() <= 0) return;
    const double dpi = albumops::effectiveDpi(ref.pixelSize, layer);
    if (!(dpi > 0)) return;
    // The two limits exclude each other, so a photograph gets at most one resolution finding. The
    // enlargement compares the album's resolution with the photograph's: at 300 dpi, one that
    // reaches 150 dpi is shown as enlarged 200%.
    if (dpi < profile.minDpi)
        out.add(PreflightIssue::Error, "low-dpi", layer.id,
                QStringLiteral("%1 prints at only %2 dpi (enlarged %3%); %4 needs at least %5.")
                    .arg(ref.fileName, whole(dpi), whole(album.dpi / dpi * 100), profile.name,
                         QString::number(profile.minDpi)));
    else if (dpi < profile.warnDpi)
        out.add(PreflightIssue::Warning, "fair-dpi", layer.id,
                QStringLiteral("%1 prints at %2 dpi, below the %3 dpi that looks sharp.")
                    .arg(ref.fileName, whole(dpi), QString::number(profile.warnDpi)));
}

// At most one finding: the first edge, in the order left, top, right, bottom, that
// either crosses the trim but stops short of the bleed, or stops just inside the trim.
void checkEdges(Findings& out, const AlbumLayer& layer, const Canvas& canvas)
{
    const double b = canvas.bleed;
    // The edges are read from the unrotated rectangle, so a turned frame is left out. Without a
    // bleed there is no line to reach and nothing to advise.
    if (layer.rotation != 0 || !(b > 0)) return;
    const QRectF& r = layer.rect;
    // inward is the distance from the trim edge into the page: positive inside, 0 on the trim
    // line, negative out in the bleed.
    const struct {
        const char* name;
        double inward;
    } edges[] = {{"left", r.x()},
                 {"top", r.y()},
                 {"right", canvas.width - (r.x() + r.width())},
                 {"bottom", canvas.height - (r.y() + r.height())}};
    // A gap counts as too near below 3 mm, or below the bleed where that is smaller. With a 2 mm
    // bleed, a frame 2.5 mm inside the trim is left alone.
    const double near = std::min(3.0, b);
    for (const auto& e : edges) {
        const double d = e.inward;
        // A frame past the trim line but short of the bleed line is caught too,
        // not only one that merely touches the trim line.
        if (d <= kSlack && -d < b - kSlack) {
            out.add(
                PreflightIssue::Warning, "short-of-bleed", layer.id,
                QStringLiteral("a frame reaches the %1 trim edge but not the bleed edge; extend "
                               "it by %2 mm so trimming cannot leave a white line.")
                    .arg(QLatin1String(e.name), oneDecimal(b - std::max(-d, 0.0))));
            return;
        }
        if (d > kSlack && d < near) {
            out.add(
                PreflightIssue::Warning, "near-trim", layer.id,
                QStringLiteral("a frame stops %1 mm from the %2 trim edge; trimming can cut into "
                               "it or leave a thin line. Move it inside the safe area or out to "
                               "the bleed.")
                    .arg(oneDecimal(d), QLatin1String(e.name)));
            return;
        }
    }
}

void checkFold(Findings& out, const AlbumLayer& layer, const Album& album, const Canvas& canvas)
{
    // The photograph has to span the whole gutter band, not merely touch it, and be narrower than
    // nine tenths of a page. With pages 200 mm wide, one of 180 mm or more gives no finding.
    const double g = album.gutterMm;
    const QRectF& r = layer.rect;
    if (album.spread && g > 0 && r.left() < canvas.fold - g / 2 &&
        r.right() > canvas.fold + g / 2 && r.width() < 0.9 * album.pageWidthMm)
        out.add(PreflightIssue::Info, "photo-in-gutter", layer.id,
                QStringLiteral("a photograph crosses the fold; part of it will be lost in the "
                               "binding."));
}

QList<int> spreadsToCheck(const Album& album, const QList<int>& asked)
{
    QList<int> out;
    if (asked.isEmpty()) {
        for (int i = 0; i < album.spreads.size(); ++i)
            out.append(i);
        return out;
    }
    // Numbers outside the album and repeats are dropped while the order stays: {2, 0, 2, 9} in an
    // album of four spreads gives {2, 0}. If nothing valid remains the result is empty, which here
    // does not mean the whole album.
    for (int i : asked)
        if (i >= 0 && i < album.spreads.size() && !out.contains(i)) out.append(i);
    return out;
}

} // namespace

QList<PreflightIssue> run(const Album& album, const AlbumAssetMap& assets,
                          const PrintProfile& profile, const QList<int>& spreads)
{
    // This judge answers at once for any path, so no file stays unjudged and no counter is needed.
    // The price is that files are looked at on the calling thread.
    return run(
        album, assets, profile, spreads,
        [](const QString& path) { return std::optional(photo::checkFile(path)); }, nullptr);
}

QList<PreflightIssue> run(const Album& album, const AlbumAssetMap& assets,
                          const PrintProfile& profile, const QList<int>& spreads,
                          const FileChecks& checks, int* unjudged)
{
    return run(album, assets, profile, spreads, checks, unjudged, nullptr);
}

QList<PreflightIssue> photoFindings(const Album& album, const AlbumAssetMap& assets,
                                    const PrintProfile& profile, const FileChecks& checks,
                                    PhotoPart& part)
{
    Findings out;
    // Set before the check so that the sentences carry the same "Spread n: " prefix as those from
    // run; the caller compares the two for equality.
    out.spread = part.spread;
    // A place that is no longer in the album gives no findings and leaves part.judged as it was.
    // part.first and part.count are not touched here either; moving them is the caller's work.
    if (part.spread < 0 || part.spread >= album.spreads.size()) return {};
    const QList<AlbumLayer>& layers = album.spreads.at(part.spread).layers;
    if (part.layer < 0 || part.layer >= layers.size()) return {};
    checkPhoto(out, layers.at(part.layer), album, assets, profile, checks, &part.judged);
    return out.list;
}

QList<PreflightIssue> run(const Album& album, const AlbumAssetMap& assets,
                          const PrintProfile& profile, const QList<int>& spreads,
                          const FileChecks& checks, int* unjudged, QList<PhotoPart>* parts)
{
    if (unjudged) *unjudged = 0;
    if (parts) parts->clear();
    Findings out;
    if (album.dpi < profile.minDpi)
        out.add(
            PreflightIssue::Warning, "album-dpi", {},
            QStringLiteral("The album is set to %1 dpi; %2 asks for at least %3.")
                .arg(QString::number(album.dpi), profile.name, QString::number(profile.minDpi)));
    // Only a bleed smaller than the profile's is reported; a larger one passes. An album without
    // any bleed gets its own sentence, since "0 mm" would not tell what happens at the edges.
    if (profile.bleedMm > 0 && profile.bleedMm > album.bleedMm + kTouch) {
        if (album.bleedMm <= 0)
            out.add(
                PreflightIssue::Warning, "bleed", {},
                QStringLiteral("The album has no bleed; %1 asks for %2 mm. Photographs that run "
                               "to the edge may leave a white line when trimmed.")
                    .arg(profile.name, shortForm(profile.bleedMm)));
        else
            out.add(PreflightIssue::Warning, "bleed", {},
                    QStringLiteral("The album's bleed is %1 mm; %2 asks for %3 mm.")
                        .arg(shortForm(album.bleedMm), profile.name, shortForm(profile.bleedMm)));
    }

    Canvas canvas;
    canvas.width = album.pageWidthMm * albumops::pagesAcross(album);
    canvas.height = album.pageHeightMm;
    canvas.bleed = album.bleedMm;
    canvas.fold = canvas.width / 2;
    // The sheet includes the bleed on all four sides, so a layer lying wholly in the bleed is not
    // reported as off the sheet.
    const QRectF sheet(-canvas.bleed, -canvas.bleed, canvas.width + 2 * canvas.bleed,
                       canvas.height + 2 * canvas.bleed);
    Fonts fonts;
    for (int index : spreadsToCheck(album, spreads)) {
        out.spread = index;
        int empty = 0;
        const QList<AlbumLayer>& layers = album.spreads[index].layers;
        for (int l = 0; l < layers.size(); ++l) {
            const AlbumLayer& layer = layers.at(l);
            const QRectF bounds = albumops::turnedBounds(layer);
            // This comes first and ends the layer's checks: a layer that will not print gets one
            // finding and no others, and an empty frame out there is not counted below.
            if (offSheet(bounds, sheet)) {
                out.add(PreflightIssue::Warning, "off-sheet", layer.id,
                        QStringLiteral("a %1 lies entirely off the sheet and will not print.")
                            .arg(kindName(layer.kind)));
                continue;
            }
            if (layer.kind == AlbumLayer::Text) {
                checkText(out, layer, bounds, album, canvas, fonts);
            } else if (layer.kind == AlbumLayer::Frame) {
                if (layer.asset.isEmpty()) {
                    ++empty;
                } else {
                    // first is the list's length before the photograph is checked and count is
                    // what the check added, so a photograph without findings still keeps its
                    // place, with count 0. The path is empty when the asset is not in the map.
                    PhotoPart part{index, l, assets.value(layer.asset).path, out.list.size()};
                    checkPhoto(out, layer, album, assets, profile, checks, &part.judged);
                    if (!part.judged && unjudged) ++*unjudged;
                    part.count = out.list.size() - part.first;
                    if (parts) parts->append(std::move(part));
                }
                // Empty frames take these two checks as well. Their findings follow the
                // photograph's and lie outside its PhotoPart, so a later verdict does not disturb
                // them.
                checkEdges(out, layer, canvas);
                checkFold(out, layer, album, canvas);
            }
        }
        // One finding for the spread, however many frames are empty, and without a layer id
        // because it may stand for several.
        if (empty == 1)
            out.add(PreflightIssue::Warning, "empty-frame", {},
                    QStringLiteral("there is an empty frame."));
        else if (empty > 1)
            out.add(PreflightIssue::Warning, "empty-frame", {},
                    QStringLiteral("there are %1 empty frames.").arg(empty));
    }
    return out.list;
}

int count(const QList<PreflightIssue>& issues, PreflightIssue::Severity severity)
{
    return int(std::count_if(issues.cbegin(), issues.cend(), [severity](const PreflightIssue& i) {
        return i.severity == severity;
    }));
}

QStringList lines(const QList<PreflightIssue>& issues)
{
    QStringList out;
    out.reserve(issues.size());
    // Both filled in one step, so a % sequence inside a message stays as it is.
    for (const PreflightIssue& i : issues)
        out.append(QStringLiteral("[%1] %2").arg(i.severityName(), i.message));
    return out;
}

QJsonArray toJson(const QList<PreflightIssue>& issues)
{
    QJsonArray out;
    for (const PreflightIssue& i : issues)
        out.append(QJsonObject{{QStringLiteral("severity"), i.severityName()},
                               {QStringLiteral("code"), i.code},
                               {QStringLiteral("spread"), i.spread},
                               {QStringLiteral("layer"), i.layer},
                               {QStringLiteral("message"), i.message}});
    return out;
}

// Gives one finding for each array element. Fields that are absent or of another type become empty
// strings, and a severity other than "info" or "error" stays at the default, Warning.
QList<PreflightIssue> fromJson(const QJsonArray& array)
{
    QList<PreflightIssue> out;
    out.reserve(array.size());
    for (const QJsonValue& v : array) {
        PreflightIssue issue;
        const QJsonObject o = v.toObject();
        const QString severity = o.value(QStringLiteral("severity")).toString();
        if (severity == QLatin1String("info"))
            issue.severity = PreflightIssue::Info;
        else if (severity == QLatin1String("error"))
            issue.severity = PreflightIssue::Error;
        issue.code = o.value(QStringLiteral("code")).toString();
        issue.layer = o.value(QStringLiteral("layer")).toString();
        issue.message = o.value(QStringLiteral("message")).toString();
        const QJsonValue spread = o.value(QStringLiteral("spread"));
        // The fallback -1.5 is not a whole number, so a value that is not numeric fails the test
        // below. 2 is taken as spread 2, while 2.5 or a number beyond int's range leaves the
        // default -1.
        const double n = spread.toDouble(-1.5);
        if (spread.isDouble() && n == std::floor(n) && n >= INT_MIN && n <= INT_MAX)
            issue.spread = int(n);
        out.append(issue);
    }
    return out;
}

} // namespace preflight
} // namespace brevo
