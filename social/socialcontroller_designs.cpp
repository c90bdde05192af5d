// The gallery of built-in carousel designs: listing, previews and applying one.
#include "socialcontroller.h"

#include "detail/canvaspresets.h"
#include "detail/carouseldesign.h"
#include "detail/carouseldesignapply.h"
#include "projectsession.h"
#include "slidegeometry.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{

// Names a layer for the preview drawing; whatever is neither a frame nor text is drawn as a shape.
QString layerKind(const AlbumLayer& layer)
{
    switch (layer.kind) {
    case AlbumLayer::Frame:
        return QStringLiteral("photo");
    case AlbumLayer::Text:
        return QStringLiteral("text");
    default:
        return QStringLiteral("shape");
    }
}

// Picks the colour field that counts for the kind of layer: text uses its own colour, a shape its
// fill. A frame gives an empty string, since the preview has no single colour for a photograph.
QString layerColor(const AlbumLayer& layer)
{
    switch (layer.kind) {
    case AlbumLayer::Frame:
        return {};
    case AlbumLayer::Text:
        return layer.color;
    default:
        return layer.fill;
    }
}

} // namespace

QVariantList SocialController::designCategories() const
{
    QHash<QString, int> counts;
    const QList<social::CarouselDesign>& all = social::carouselDesigns();
    for (const social::CarouselDesign& design : all)
        ++counts[design.category];
    // The entry for all designs carries an empty value, which designs() reads as no category
    // filter, so the view can pass the value straight back.
    QVariantList list{QVariantMap{{QStringLiteral("label"), QStringLiteral("All")},
                                  {QStringLiteral("value"), QString()},
                                  {QStringLiteral("count"), int(all.size())}}};
    // Order comes from the category list, not from the hash, whose order is not fixed. A category
    // with no design is still listed, with a count of 0.
    for (const QString& category : social::designCategories())
        list << QVariantMap{{QStringLiteral("label"), category},
                            {QStringLiteral("value"), category},
                            {QStringLiteral("count"), counts.value(category)}};
    return list;
}

int SocialController::designCount() const
{
    return int(social::carouselDesigns().size());
}

// Keeps a design when every search word occurs somewhere in its name or category, in whatever
// order and case. Words match as parts, so "min tra" finds a design called Minimal in a category
// called Travel. An empty search has no words, and all_of over nothing is true, so it keeps them
// all.
QVariantList SocialController::designs(const QString& category, const QString& search)
{
    const QStringList words = search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVariantList list;
    for (const social::CarouselDesign& design : social::carouselDesigns()) {
        if (!category.isEmpty() && design.category != category) continue;
        const QString text = (design.name + QLatin1Char(' ') + design.category).toLower();
        if (std::all_of(words.cbegin(), words.cend(),
                        [&](const QString& word) { return text.contains(word); }))
            list << listedPreview(design);
    }
    return list;
}

// Converts a preview to a script value once and hands out that same value on later listings, which
// spares the engine a fresh conversion of the nested items each time the search text changes.
QVariant SocialController::listedPreview(const social::CarouselDesign& design)
{
    const QVariantMap preview = previewOf(design);
    QJSEngine* engine = qjsEngine(this);
    // Without an engine there is nothing to convert with, so the plain map is returned. Neither
    // that case nor an empty preview enters the cache.
    if (!engine || preview.isEmpty()) return preview;
    // A script value belongs to the engine that made it and cannot be used in another, so a change
    // of engine throws the converted values away. The plain maps in m_designPreviews do not depend
    // on an engine and stay.
    if (m_designEngine != engine) {
        m_designValues.clear();
        m_designEngine = engine;
    }
    auto value = m_designValues.find(design.id);
    if (value == m_designValues.end())
        value = m_designValues.insert(design.id, engine->toScriptValue(preview));
    return QVariant::fromValue(*value);
}

// Applies the design, without photographs, to a temporary portrait carousel with the design's own
// number of slides, then describes the resulting layers as fractions of the strip. The result is
// cached by design id. A failed layout returns an empty map and is not cached, so the next call
// tries again.
QVariantMap SocialController::previewOf(const social::CarouselDesign& design)
{
    const auto cached = m_designPreviews.constFind(design.id);
    if (cached != m_designPreviews.cend()) return *cached;
    const Album carousel =
        social::makeCarousel(QStringLiteral("preview"),
                             social::presetNamed(QStringLiteral("portrait")), design.slideCount());
    const Result<Album> laid = social::applyDesign(design, carousel, {});
    if (!laid.ok() || laid.value->spreads.isEmpty()) return {};
    const Album& strip = *laid.value;
    // The whole strip is the unit, not one slide: with 5 slides of 108 the width is 540, and a
    // layer at x 270 is placed at 0.5.
    const double width = strip.pageWidthMm * (strip.spread ? 2 : std::max(1, strip.slides));
    const double height = strip.pageHeightMm;
    QVariantList items;
    // Positions and sizes are divided by their own direction, but the corner radius is one length
    // for both, so it is measured against the height alone. The view has to multiply it by the
    // drawn height.
    for (const AlbumLayer& layer : strip.spreads.constFirst().layers)
        items << QVariantMap{{QStringLiteral("x"), layer.rect.x() / width},
                             {QStringLiteral("y"), layer.rect.y() / height},
                             {QStringLiteral("w"), layer.rect.width() / width},
                             {QStringLiteral("h"), layer.rect.height() / height},
                             {QStringLiteral("kind"), layerKind(layer)},
                             {QStringLiteral("rotation"), 0},
                             {QStringLiteral("round"), false},
                             {QStringLiteral("color"), layerColor(layer)},
                             {QStringLiteral("radius"), layer.cornerRadius / height}};
    const QVariantMap preview{{QStringLiteral("id"), design.id},
                              {QStringLiteral("name"), design.name},
                              {QStringLiteral("category"), design.category},
                              {QStringLiteral("slides"), design.slideCount()},
                              {QStringLiteral("photos"), design.photoCount()},
                              {QStringLiteral("aspect"), width / height},
                              {QStringLiteral("background"), design.background},
                              {QStringLiteral("items"), items}};
    m_designPreviews.insert(design.id, preview);
    return preview;
}

// Lists the framed photographs in reading order: by slide, then from top to bottom, then from left
// to right. applyDesign feeds this order to the new design, so the photographs keep their sequence
// when the layout changes.
QStringList SocialController::carouselPhotos(const Album& album)
{
    struct Placed {
        int slide;
        double row;
        double left;
        QString asset;
    };
    if (album.spreads.isEmpty()) return {};
    QList<Placed> placed;
    for (const AlbumLayer& layer : album.spreads.constFirst().layers)
        if (layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty())
            // Tops rounded to the half millimetre share a row.
            placed << Placed{social::slideOf(album, layer), std::round(layer.rect.y() * 2) / 2,
                             layer.rect.x(), layer.asset};
    // Tops of 10.1 and 10.2 both round to 10.0 and are ordered by their left edge, while 10.3
    // rounds to 10.5 and starts a later row. Comparing rounded values, not testing for nearness,
    // keeps the ordering consistent, as a sort requires. Equal entries stay in layer order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.slide != b.slide) return a.slide < b.slide;
        if (a.row != b.row) return a.row < b.row;
        return a.left < b.left;
    });
    // A photograph framed twice appears twice, so its second frame is not lost.
    QStringList ids;
    for (const Placed& p : std::as_const(placed))
        ids << p.asset;
    return ids;
}

// Refills the open carousel with a built-in design, using its own photographs or, when it has
// none, the library selection. Photographs beyond the design's capacity are reported after the
// change, and the call still counts as done.
bool SocialController::applyDesign(const QString& id)
{
    const social::CarouselDesign* design = social::findDesign(id);
    if (!design) return fail(QStringLiteral("That design is not available."));
    const Album document = editing();
    if (!m_session || document.id.isEmpty() || document.kind != u"carousel")
        return fail(QStringLiteral("Open a carousel first."));
    // Must be read from the document before it is laid out again, since the old frames give the
    // order.
    QStringList photos = carouselPhotos(document);
    if (photos.isEmpty()) photos = selectedInLibraryOrder();
    QStringList leftOut;
    const Result<Album> laid = social::applyDesign(*design, document, photos, &leftOut);
    if (!laid.ok()) return fail(laid.status.message);
    commit(*laid.value, QStringLiteral("Apply Design"));
    emit slideRequested(0, design->slideCount());
    if (!leftOut.isEmpty()) {
        const int holds = design->photoCount();
        fail(QStringLiteral("This design holds %1 photograph%2; %3 did not fit and %4 left out.")
                 .arg(QString::number(holds), holds == 1 ? QString() : QStringLiteral("s"),
                      QString::number(leftOut.size()),
                      leftOut.size() == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    }
    return true;
}

QString SocialController::createFromDesign(const QString& designId, const QString& name,
                                           const QString& presetId)
{
    // Looked up before anything is created, so an unknown design leaves no empty carousel behind.
    const social::CarouselDesign* design = social::findDesign(designId);
    if (!design) {
        fail(QStringLiteral("That design is not available."));
        return {};
    }
    // A blank name is replaced by the design's; any other name is passed on as typed, including
    // spaces around it.
    const QString id =
        create(QStringLiteral("carousel"), name.trimmed().isEmpty() ? design->name : name, presetId,
               design->slideCount());
    // applyDesign takes no document id and works on whatever is being edited, so it has to follow
    // create. The id is returned even when the design could not be applied, because the document
    // exists by then.
    if (!id.isEmpty()) applyDesign(designId);
    return id;
}

} // namespace brevo
