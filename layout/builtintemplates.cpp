/*
 * Builds the built-in template catalogue from small tables of layout strings. generate parses the
 * page layouts once, then runs one pass per category that pairs them, mirrors them or adds text
 * slots, and hands each candidate to a Library. The Library gives it an id and drops it if its id
 * or geometry is already taken, so the order of the passes decides which category owns a shared
 * geometry. take then sorts the survivors into display order, and builtin keeps the finished list
 * for the life of the program.
 */
#include "builtintemplates.h"
#include "templates.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>

namespace brevo::templates
{

namespace
{

// Named page layouts; the mixable ones are paired with each other in Mixed.
struct PageLayout {
    // Key for the lookups in generate, and part of the template's id, so a rename changes ids.
    // Names must be unique in this table, or the later row replaces the earlier one in the
    // lookups.
    const char* name;
    // P is a photograph and _ an empty space; H sets its parts side by side, V stacks them. A
    // number before a colon is a share: V(2:P,1:P) makes the upper photograph twice as high as the
    // lower.
    const char* layout;
    bool mixable;
};

// "Full" has to stay the first row, because the Hero pass skips it by position.
const PageLayout kPageLayouts[] = {
    {"Full", "P", false},
    {"Two Columns", "H(P,P)", true},
    {"Two Rows", "V(P,P)", true},
    {"Large over Small", "V(2:P,1:P)", true},
    {"Small over Large", "V(1:P,2:P)", false},
    {"Wide beside Narrow", "H(2:P,1:P)", false},
    {"Three Columns", "H(P,P,P)", false},
    {"Three Rows", "V(P,P,P)", true},
    {"Large over Pair", "V(2:P,1:H(P,P))", true},
    {"Pair over Large", "V(1:H(P,P),2:P)", true},
    {"Large beside Pair", "H(2:P,1:V(P,P))", true},
    {"Four Grid", "V(H(P,P),H(P,P))", true},
    {"Staggered Four", "H(V(2:P,1:P),V(1:P,2:P))", true},
    {"Large over Three", "V(2:P,1:H(P,P,P))", true},
    {"Three over Large", "V(1:H(P,P,P),2:P)", false},
    {"Large beside Three", "H(2:P,1:V(P,P,P))", false},
    {"Pair over Three", "V(H(P,P),H(P,P,P))", false},
    {"Six Grid Tall", "V(H(P,P),H(P,P),H(P,P))", false},
    {"Six Grid Wide", "V(H(P,P,P),H(P,P,P))", false},
    {"Nine Grid", "V(H(P,P,P),H(P,P,P),H(P,P,P))", false},
    {"Inset", "V(1:_,3:H(1:_,4:P,1:_),1:_)", false},
    {"Band", "V(1:_,2:P,1:_)", false},
    {"Low Third", "V(2:_,1:H(P,P,P))", false},
    {"Golden Rows", "V(1.618:P,1:P)", true},
    {"Golden Columns", "H(1.618:P,1:P)", true},
    {"Golden Columns Reversed", "H(1:P,1.618:P)", false},
    {"Golden Trio", "H(1.618:P,1:V(P,P))", true},
    {"Golden Spiral Three", "H(1.618:P,1:V(1.618:P,1:P))", true},
    {"Golden Spiral Four", "H(1.618:P,1:V(1.618:P,1:H(1.618:P,1:P)))", true},
    {"Golden Spiral Five", "H(1.618:P,1:V(1.618:P,1:H(1.618:P,1:V(1.618:P,1:P))))", false},
    {"Triptych", "H(1:P,2:P,1:P)", true},
    {"Triptych Rows", "V(1:P,2:P,1:P)", false},
    {"Four Columns", "H(P,P,P,P)", false},
    {"Four Rows", "V(P,P,P,P)", true},
    {"Five Rows", "V(P,P,P,P,P)", false},
    {"Large over Four", "V(3:P,1:H(P,P,P,P))", true},
    {"Four over Large", "V(1:H(P,P,P,P),3:P)", false},
    {"Large beside Four", "H(3:P,1:V(P,P,P,P))", false},
    {"Pair beside Large", "H(1:V(P,P),2:P)", true},
    {"Brick Four", "V(H(2:P,1:P),H(1:P,2:P))", true},
    {"Brick Five", "V(H(2:P,1:P),H(1:P,1:P,1:P))", false},
    {"Brick Six", "V(H(2:P,1:P),H(1:P,2:P),H(2:P,1:P))", false},
    {"Mosaic Five", "H(3:V(2:P,1:H(P,P)),2:V(P,P))", true},
    {"Mosaic Six", "H(2:V(2:P,1:H(P,P)),1:V(P,P,P))", false},
    {"Mosaic Seven", "V(2:H(2:P,1:V(P,P)),1:H(P,P,P,P))", false},
    {"Mosaic Eight", "H(2:V(P,P,P),1:V(P,P),2:V(P,P,P))", false},
    {"Seven Rows", "V(H(P,P,P),H(P,P),H(P,P))", false},
    {"Eight Grid", "V(H(P,P),H(P,P),H(P,P),H(P,P))", false},
    {"Ten Grid", "V(H(P,P),H(P,P),H(P,P),H(P,P),H(P,P))", false},
    {"Twelve Grid", "V(H(P,P,P),H(P,P,P),H(P,P,P),H(P,P,P))", false},
    {"Sixteen Grid", "V(H(P,P,P,P),H(P,P,P,P),H(P,P,P,P),H(P,P,P,P))", false},
    {"Vignette", "V(1:_,1:H(1:_,1:P,1:_),1:_)", false},
    {"Inset Pair", "V(1:_,3:H(P,P),1:_)", false},
    {"Inset Trio", "V(1:_,3:H(P,P,P),1:_)", false},
    {"Inset Stack", "H(1:_,4:V(P,P),1:_)", false},
    {"Wide Window", "V(1:_,6:P,1:_)", false},
    {"Left Aligned", "H(4:P,1:_)", false},
    {"Right Aligned", "H(1:_,4:P)", false},
};

// Each entry must match a name in kPageLayouts letter for letter; an unknown one would look up as
// a default TemplateNode without any error.
const char* const kGoldenList[] = {
    "Golden Rows",         "Golden Columns",     "Golden Columns Reversed", "Golden Trio",
    "Golden Spiral Three", "Golden Spiral Four", "Golden Spiral Five",      "Triptych",
};

const char* const kMosaicList[] = {
    "Four Grid",    "Six Grid Tall",    "Six Grid Wide",   "Nine Grid",    "Seven Rows",
    "Eight Grid",   "Ten Grid",         "Twelve Grid",     "Sixteen Grid", "Brick Four",
    "Brick Five",   "Brick Six",        "Mosaic Five",     "Mosaic Six",   "Mosaic Seven",
    "Mosaic Eight", "Large over Three", "Large over Four",
};
// Limits on the photographs of both pages together, inclusive. Twelve Grid with Eight Grid makes
// 20 and stays, Twelve Grid with Nine Grid makes 21 and goes; Sixteen Grid fits only beside a
// layout of four.
constexpr int kMosaicMin = 8;
constexpr int kMosaicMax = 20;

// Layouts across the whole spread, some also offered as their mirror image.
struct SpreadLayout {
    const char* name;
    const char* layout;
    bool alsoMirrored;
};

const SpreadLayout kSpreadLayouts[] = {
    {"Panorama", "P", false},
    {"Panorama Band", "V(1:_,3:P,1:_)", false},
    {"Panorama over Strip", "V(3:P,1:H(P,P,P,P))", false},
    {"Strip over Panorama", "V(1:H(P,P,P,P),3:P)", false},
    {"Panorama over Six", "V(2:P,1:H(P,P,P,P,P,P))", false},
    {"Three across", "H(P,P,P)", false},
    {"Five across", "H(P,P,P,P,P)", false},
    {"Centre Stage", "H(1:V(P,P),2:P,1:V(P,P))", false},
    {"Centre Stage Tall", "H(1:V(P,P,P),3:P,1:V(P,P,P))", false},
    {"Wide Hero and Column", "H(3:P,1:V(P,P,P))", true},
    {"Wide Hero and Pair", "H(2.5:P,1:V(P,P))", true},
    {"Wide Hero and Grid", "H(3:P,2:V(H(P,P),H(P,P)))", true},
    {"Hero over Strip, Column", "H(3:V(3:P,1:H(P,P,P)),1:V(P,P))", true},
    {"Golden Hero and Pair", "H(1.618:P,1:V(P,P))", true},
    {"Golden Hero and Three", "H(1.618:P,1:V(P,P,P))", true},
    {"Golden Hero and Spiral", "H(1.618:P,1:V(1.618:P,1:H(1.618:P,1:P)))", true},
    {"Golden Rows Wide", "V(1.618:P,1:H(P,P,P))", false},
    {"Golden Triptych", "H(1:P,1.618:P,1:P)", false},
    {"Triptych Spread", "H(1:P,2:P,1:P)", false},
    {"Four across", "H(P,P,P,P)", false},
    {"Six across", "H(P,P,P,P,P,P)", false},
    {"Two Rows of Four", "V(H(P,P,P,P),H(P,P,P,P))", false},
    {"Two Rows of Five", "V(H(P,P,P,P,P),H(P,P,P,P,P))", false},
    {"Two Rows of Six", "V(H(P,P,P,P,P,P),H(P,P,P,P,P,P))", false},
    {"Three Rows of Four", "V(H(P,P,P,P),H(P,P,P,P),H(P,P,P,P))", false},
    {"Three Rows of Five", "V(H(P,P,P,P,P),H(P,P,P,P,P),H(P,P,P,P,P))", false},
    {"Four Rows of Four", "V(H(P,P,P,P),H(P,P,P,P),H(P,P,P,P),H(P,P,P,P))", false},
    {"Hero with Six", "H(2:P,3:V(H(P,P,P),H(P,P,P)))", true},
    {"Hero with Eight", "H(3:P,2:V(H(P,P),H(P,P),H(P,P),H(P,P)))", true},
    {"Hero and Strip Column", "H(4:P,1:V(P,P,P,P))", true},
    {"Centre Stage Wide", "H(1:V(P,P),3:P,1:V(P,P))", false},
    {"Triple Column", "H(1:V(P,P),1:V(P,P,P),1:V(P,P))", false},
    {"Cascade", "H(1:V(2:P,1:P),1:V(1:P,2:P),1:V(2:P,1:P),1:V(1:P,2:P))", false},
    {"Brick Spread", "V(H(2:P,1:P,2:P,1:P),H(1:P,2:P,1:P,2:P))", false},
    {"Mosaic Spread A", "H(2:V(2:P,1:H(P,P)),1:V(P,P,P),2:V(1:H(P,P),2:P))", false},
    {"Mosaic Spread B", "H(1:V(P,P),2:V(2:P,1:H(P,P,P)),1:V(P,P))", false},
    {"Over and Under", "V(1:H(P,P,P),2:P,1:H(P,P,P))", false},
    {"Sandwich", "V(1:H(P,P,P,P),3:P,1:H(P,P,P,P))", false},
    {"Slim Panorama", "V(2:_,3:P,2:_)", false},
    {"Window Two", "V(1:_,4:H(P,P),1:_)", false},
    {"Window Three", "V(1:_,4:H(P,P,P),1:_)", false},
    {"Window Four", "V(1:_,4:H(P,P,P,P),1:_)", false},
    {"Window Six", "V(1:_,4:H(P,P,P,P,P,P),1:_)", false},
};

// Spreads that run into the bleed: a whole-spread layout or two page layouts.
struct FullBleed {
    const char* name;
    // Null means that no block is added for this part, so a row fills either whole or both left
    // and right.
    const char* left;
    const char* right;
    const char* whole;
    double spacing;
};

const FullBleed kFullBleed[] = {
    {"Edge to Edge", nullptr, nullptr, "P", 0},
    {"Two Pages", "P", "P", nullptr, 0},
    {"Page and Grid", "P", "V(H(P,P),H(P,P))", nullptr, 2},
    {"Grid and Page", "V(H(P,P),H(P,P))", "P", nullptr, 2},
    {"Page and Rows", "P", "V(P,P,P)", nullptr, 2},
    {"Rows and Page", "V(P,P,P)", "P", nullptr, 2},
    {"Eight Tiles", nullptr, nullptr, "V(H(P,P,P,P),H(P,P,P,P))", 2},
    {"Panorama over Four", nullptr, nullptr, "V(2:P,1:H(P,P,P,P))", 2},
    {"Three Bands", nullptr, nullptr, "V(P,P,P)", 2},
    {"Hero and Column", nullptr, nullptr, "H(3:P,1:V(P,P,P))", 2},
    {"Column and Hero", nullptr, nullptr, "H(1:V(P,P,P),3:P)", 2},
    {"Mosaic", nullptr, nullptr, "H(2:V(2:P,1:H(P,P)),1:V(P,P,P),2:V(1:H(P,P),2:P))", 2},
    {"Three Columns", nullptr, nullptr, "H(P,P,P)", 0},
    {"Four Columns", nullptr, nullptr, "H(P,P,P,P)", 0},
    {"Six Tiles", nullptr, nullptr, "V(H(P,P,P),H(P,P,P))", 2},
    {"Ten Tiles", nullptr, nullptr, "V(H(P,P,P,P,P),H(P,P,P,P,P))", 2},
    {"Twelve Tiles", nullptr, nullptr, "V(H(P,P,P,P),H(P,P,P,P),H(P,P,P,P))", 2},
    {"Hero and Eight", nullptr, nullptr, "H(3:P,2:V(H(P,P),H(P,P),H(P,P),H(P,P)))", 2},
    {"Golden Hero", nullptr, nullptr, "H(1.618:P,1:V(1.618:P,1:H(1.618:P,1:P)))", 2},
    {"Page and Pair", "P", "H(P,P)", nullptr, 2},
    {"Pair and Page", "H(P,P)", "P", nullptr, 2},
    {"Page and Six", "P", "V(H(P,P),H(P,P),H(P,P))", nullptr, 2},
    {"Six and Page", "V(H(P,P),H(P,P),H(P,P))", "P", nullptr, 2},
    {"Page and Nine", "P", "V(H(P,P,P),H(P,P,P),H(P,P,P))", nullptr, 2},
    {"Page and Golden", "P", "H(1.618:P,1:V(P,P))", nullptr, 2},
    {"Golden and Page", "H(1:V(P,P),1.618:P)", "P", nullptr, 2},
};

// A text or rule slot; x is an offset from the text page's own left edge.
struct SlotRow {
    // True makes a thin filled rectangle, and the text, alignment, italics and font scale below go
    // unused, so they may be null or zero.
    bool rule;
    // Fractions of the whole spread, or of the page for a single-page template.
    double dx, y, width, height;
    const char* text;
    const char* align;
    bool italic;
    double fontScale;
};

// Title spreads: one photo page and one title page.
struct TitleSpread {
    const char* name;
    bool photoOnRight;
    const char* layout;
};

const TitleSpread kTitleSpreads[] = {
    {"Title · Full", true, "P"},
    {"Full · Title", false, "P"},
    {"Title · Inset", true, "V(1:_,3:H(1:_,4:P,1:_),1:_)"},
    {"Inset · Title", false, "V(1:_,3:H(1:_,4:P,1:_),1:_)"},
    {"Title · Four Grid", true, "V(H(P,P),H(P,P))"},
    {"Large over Pair · Title", false, "V(2:P,1:H(P,P))"},
};

const SlotRow kTitleSlots[] = {
    {false, 0, 0.40, 0.38, 0.12, "Title", "center", false, 0.075},
    {false, 0, 0.53, 0.38, 0.06, "Place and date", "center", true, 0.03},
};

const char* const kEditorialList[] = {
    "Full",       "Inset",           "Band",      "Two Columns",
    "Three Rows", "Large over Pair", "Four Grid", "Golden Rows",
};

// The QList makes the table of these initialised at run time, unlike the plain tables around it,
// so builtin must not first be called from another file's static initialiser.
struct TextStyle {
    const char* name;
    QList<SlotRow> rows;
};

// Centred rules are placed by hand around the middle of the 0.38 wide text, 0.19: 0.15 plus half
// of 0.08, or 0.17 plus half of 0.04. A new rule width needs a new offset.
const TextStyle kTextStyles[] = {
    {"Chapter",
     {{false, 0, 0.35, 0.38, 0.11, "Chapter title", "center", false, 0.07},
      {true, 0.15, 0.485, 0.08, 0.003, nullptr, nullptr, false, 0},
      {false, 0, 0.51, 0.38, 0.06, "A few words about this chapter", "center", true, 0.028}}},
    {"Story",
     {{false, 0, 0.24, 0.38, 0.08, "Heading", "left", false, 0.05},
      {true, 0, 0.345, 0.05, 0.003, nullptr, nullptr, false, 0},
      {false, 0, 0.385, 0.38, 0.28,
       "Write the story of these photographs here. A few lines in a quiet voice work best.", "left",
       false, 0.024}}},
    {"Quote",
     {{false, 0, 0.34, 0.38, 0.22, "“A line worth remembering.”", "center", true, 0.045},
      {true, 0.17, 0.585, 0.04, 0.003, nullptr, nullptr, false, 0},
      {false, 0, 0.61, 0.38, 0.05, "Name", "center", false, 0.022}}},
    {"Names",
     {{false, 0, 0.37, 0.38, 0.13, "Names", "center", false, 0.085},
      {true, 0.15, 0.535, 0.08, 0.003, nullptr, nullptr, false, 0},
      {false, 0, 0.56, 0.38, 0.05, "Place  ·  Date", "center", false, 0.026}}},
    {"Caption", {{false, 0, 0.84, 0.38, 0.06, "Caption", "left", true, 0.024}}},
};

// Single pages with one centred text under or around the photograph.
struct CaptionedPage {
    const char* name;
    const char* layout;
    SlotRow text;
    double margin;
};

// The text sits in the space that _ leaves free, so its y follows the shares. Names and Photograph
// gives the picture 5 of 7 parts, ending at about 0.71 before margins, and its text starts at
// 0.74.
const CaptionedPage kCaptionedPages[] = {
    {"Photograph with Title",
     "V(4:P,1:_)",
     {false, 0.08, 0.84, 0.84, 0.09, "Title", "center", false, 0.05},
     12},
    {"Photograph with Caption",
     "V(9:P,1:_)",
     {false, 0.08, 0.88, 0.84, 0.06, "Caption", "center", true, 0.024},
     12},
    {"Photograph with Quote",
     "V(4:P,1:_)",
     {false, 0.10, 0.80, 0.80, 0.12, "“A line worth remembering.”", "center", true, 0.034},
     12},
    {"Polaroid",
     "V(1:_,10:P,3:_)",
     {false, 0.10, 0.84, 0.80, 0.07, "Place  ·  Date", "center", true, 0.03},
     14},
    {"Names and Photograph",
     "V(5:P,2:_)",
     {false, 0.08, 0.74, 0.84, 0.11, "Names", "center", false, 0.07},
     14},
};

const SlotRow kPanoramaCaption = {false, 0.05, 0.86, 0.90, 0.07, "Caption", "center", true, 0.034};

// How many templates the passes below offer, before repeats are dropped.
constexpr qsizetype kCandidates = 1310;
// Left edges of the text on each page. With the usual width of 0.38 the left text ends at 0.44 and
// the right one at 0.94, so each keeps 0.06 from the fold and from the outer edge.
constexpr double kLeftTextX = 0.06;
constexpr double kRightTextX = 0.56;
constexpr double kMinimalMargin = 20;
constexpr double kMosaicMargin = 10;
constexpr double kMosaicSpacing = 3;
const char* const kInk = "#2a2a2a";

// The display order, which differs from the order of the passes in generate. A category spelled
// differently there would get index -1 in the sort and land ahead of all the others.
const char* const kCategories[] = {
    "Symmetric", "Hero",     "Mixed",      "Minimal", "Golden Ratio", "Mosaic",
    "Editorial", "Panorama", "Full Bleed", "Title",   "Single Page",
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The parse result is used unchecked, so a layout added to a table must be one that fromText
// accepts.
TemplateNode parsed(const char* layout)
{
    // The tables are fixed and every layout in them is valid.
    return *TemplateNode::fromText(text(layout)).value;
}

QString joined(const QString& a, const QString& b)
{
    return a + QStringLiteral(" · ") + b;
}

QString mirroredName(const QString& a)
{
    return a + QStringLiteral(", mirrored");
}

// x is the edge that the row's dx counts from: kLeftTextX or kRightTextX for a text page, 0 where
// dx is measured from the page or spread itself.
TemplateSlot slotAt(const SlotRow& row, double x)
{
    TemplateSlot slot;
    slot.box = QRectF(x + row.dx, row.y, row.width, row.height);
    if (row.rule) {
        slot.layer.kind = AlbumLayer::Shape;
        slot.layer.shape = QStringLiteral("rect");
        slot.layer.fill = text(kInk);
        slot.layer.opacity = 0.85;
        return slot;
    }
    slot.fontScale = row.fontScale;
    slot.layer.kind = AlbumLayer::Text;
    slot.layer.text = text(row.text);
    slot.layer.align = text(row.align);
    slot.layer.italic = row.italic;
    slot.layer.color = text(kInk);
    return slot;
}

// A side passed as nullopt gets no block, which is how the Minimal, Title and Editorial passes
// make blank or text pages. Margin, spacing and gutter keep the AlbumTemplate defaults unless the
// caller sets them afterwards.
AlbumTemplate spreadOf(const QString& category, const QString& name,
                       const std::optional<TemplateNode>& left,
                       const std::optional<TemplateNode>& right)
{
    AlbumTemplate t;
    t.category = category;
    t.name = name;
    t.spread = true;
    if (left) t.blocks.append({QStringLiteral("left"), *left});
    if (right) t.blocks.append({QStringLiteral("right"), *right});
    return t;
}

AlbumTemplate wholeSpread(const QString& category, const QString& name, const TemplateNode& layout)
{
    AlbumTemplate t = spreadOf(category, name, std::nullopt, std::nullopt);
    // One block covers both pages, so photographs may cross the fold and the gutter cannot be kept
    // clear.
    t.clearGutter = false;
    t.blocks.append({QStringLiteral("spread"), layout});
    return t;
}

AlbumTemplate pageOf(const QString& category, const QString& name, const TemplateNode& layout)
{
    AlbumTemplate t;
    t.category = category;
    t.name = name;
    t.spread = false;
    t.blocks.append({QStringLiteral("page"), layout});
    return t;
}

// "builtin:" and the category and name in lower case, other characters as single hyphens.
QString builtinId(const QString& category, const QString& name)
{
    // Hero with "Full · Two Columns" gives builtin:hero-full-two-columns: the space, dot and space
    // between the names become one hyphen. Lower-casing first is what lets the ASCII test look for
    // a to z alone.
    const QString source = (category + u' ' + name).toLower();
    QString out;
    for (const QChar c : source) {
        const char16_t u = c.unicode();
        const bool keep = u < 128 ? (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
                                  : c.isLetter() || c.isDigit();
        if (keep)
            out += c;
        else if (!out.endsWith(u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    return QStringLiteral("builtin:") + out;
}

// Collects candidates; the first to give a geometry or an id owns it.
class Library
{
  public:
    explicit Library(qsizetype candidates) : m_order(builtinCategories())
    {
        // Sized for all candidates, including those later dropped, so neither the list nor the
        // sets need to grow while the passes run.
        m_list.reserve(candidates);
        m_ids.reserve(candidates);
        m_keys.reserve(candidates);
    }

    void add(AlbumTemplate t)
    {
        t.builtin = true;
        t.author = QStringLiteral("Brevolinta");
        t.id = builtinId(t.category, t.name);
        // Keys are ASCII; Latin-1 keeps them at half the memory.
        QByteArray key = (t.spread ? QByteArrayLiteral("S|") : QByteArrayLiteral("P|")) +
                         geometryKey(t).toLatin1();
        // The S| or P| prefix keeps a spread and a single page apart even when their geometry keys
        // agree. Symmetric's "Golden Rows, mirrored" is dropped here although its id is new, since
        // the Golden Ratio pass has already added the same two pages.
        if (m_ids.contains(t.id) || m_keys.contains(key)) return;
        m_ids.insert(t.id);
        m_keys.insert(std::move(key));
        m_list.append(std::move(t));
    }

    // The categories in display order, each in generation order; reordered in
    // place, as the first call pays for every page of memory it touches.
    QList<AlbumTemplate> take()
    {
        // Indices are sorted instead of templates, and the sort is stable, so that templates of
        // one category keep the order in which they were added.
        QList<qsizetype> order(m_list.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return m_order.indexOf(m_list[a].category) < m_order.indexOf(m_list[b].category);
        });
        // Follow each cycle of the permutation: slot i receives template order[i].
        for (qsizetype i = 0; i < order.size(); ++i) {
            // With order {2, 0, 1} and templates a, b, c, the first cycle swaps slots 0 and 2,
            // then 2 and 1, leaving c, a, b. Setting order[at] to at marks a slot as done, so
            // later rounds of the outer loop pass over it.
            qsizetype at = i;
            while (order[at] != i) {
                std::swap(m_list[at], m_list[order[at]]);
                const qsizetype next = order[at];
                order[at] = at;
                at = next;
            }
            order[at] = at;
        }
        // Empties the library, so take is for one call, after the last add. The move has to be
        // written out because a member is not moved on return by itself.
        return std::move(m_list);
    }

  private:
    const QStringList m_order;
    QList<AlbumTemplate> m_list;
    QSet<QString> m_ids;
    QSet<QByteArray> m_keys;
};

QList<AlbumTemplate> generate()
{
    // Each layout and its mirror image parsed once; templates share them.
    QHash<QString, TemplateNode> pages, mirrors;
    for (const PageLayout& row : kPageLayouts) {
        const TemplateNode layout = parsed(row.layout);
        pages.insert(text(row.name), layout);
        mirrors.insert(text(row.name), layout.mirrored());
    }
    const auto page = [&](const char* name) { return pages.value(text(name)); };
    const auto mirror = [&](const char* name) { return mirrors.value(text(name)); };
    const TemplateNode full = parsed("P");
    const QString fullName = QStringLiteral("Full");
    const QString blank = QStringLiteral("Blank");
    // The 1310 candidates are 80 Golden Ratio, 58 Symmetric, 114 Hero, 76 Minimal, 420 Mixed, 274
    // Mosaic, 53 Panorama, 26 Full Bleed, 7 Title, 80 Editorial and 122 Single Page. New table
    // rows raise the sum; a number that is too low costs only reallocation.
    Library library(kCandidates);

    // Runs first so that golden pairs stay in this category; Symmetric, Hero and Mixed offer some
    // of the same pages later and lose them. Each of the 8 names gives 1 mirrored, 7 mixed and 2
    // full-page candidates, 80 in all.
    QString category = QStringLiteral("Golden Ratio");
    for (const char* x : kGoldenList) {
        const QString name = text(x);
        // Golden Columns beside its mirror image equals Golden Columns beside Golden Columns
        // Reversed, H(1:P,1.618:P), so the later of the two is dropped as a repeat.
        library.add(spreadOf(category, mirroredName(name), page(x), mirror(x)));
        for (const char* y : kGoldenList)
            if (y != x) library.add(spreadOf(category, joined(name, text(y)), page(x), page(y)));
        library.add(spreadOf(category, joined(fullName, name), full, page(x)));
        library.add(spreadOf(category, joined(name, fullName), page(x), full));
    }

    category = QStringLiteral("Symmetric");
    for (const PageLayout& row : kPageLayouts)
        library.add(
            spreadOf(category, mirroredName(text(row.name)), page(row.name), mirror(row.name)));

    category = QStringLiteral("Hero");
    // From the second row: the first, "Full", beside a full page is Symmetric's.
    for (const PageLayout& row : std::span(kPageLayouts).subspan(1)) {
        const QString name = text(row.name);
        library.add(spreadOf(category, joined(fullName, name), full, page(row.name)));
        // On the left page the layout is mirrored, so the same side of it faces the fold as in the
        // version on the right. H(2:P,1:P) becomes H(1:P,2:P), with the wide photograph next to
        // the fold both times.
        library.add(spreadOf(category, joined(name, fullName), mirror(row.name), full));
    }

    category = QStringLiteral("Minimal");
    for (const PageLayout& row : kPageLayouts) {
        // Crowded layouts are left out: 38 of the 58 have 4 photographs or fewer, and each of
        // those gives two spreads with one page blank.
        if (page(row.name).photoCount() > 4) continue;
        const QString name = text(row.name);
        AlbumTemplate right = spreadOf(category, joined(blank, name), std::nullopt, page(row.name));
        AlbumTemplate left =
            spreadOf(category, joined(name, blank), mirror(row.name), std::nullopt);
        right.margin = left.margin = kMinimalMargin;
        library.add(std::move(right));
        library.add(std::move(left));
    }

    category = QStringLiteral("Mixed");
    // Ordered pairs, so both A beside B and B beside A are offered: the 21 mixable layouts make 21
    // × 20 = 420 candidates. The address test keeps a layout from being paired with itself.
    for (const PageLayout& x : kPageLayouts)
        for (const PageLayout& y : kPageLayouts)
            if (x.mixable && y.mixable && &x != &y)
                library.add(spreadOf(category, joined(text(x.name), text(y.name)), page(x.name),
                                     page(y.name)));

    category = QStringLiteral("Mosaic");
    for (const char* x : kMosaicList)
        for (const char* y : kMosaicList) {
            const int photos = page(x).photoCount() + page(y).photoCount();
            // Of the 18 × 17 = 306 ordered pairs, 274 pass the limits: 28 fall out with Sixteen
            // Grid and 4 more with Twelve Grid.
            if (x == y || photos < kMosaicMin || photos > kMosaicMax) continue;
            AlbumTemplate t = spreadOf(category, joined(text(x), text(y)), page(x), page(y));
            t.margin = kMosaicMargin;
            t.spacing = kMosaicSpacing;
            library.add(std::move(t));
        }

    category = QStringLiteral("Panorama");
    for (const SpreadLayout& row : kSpreadLayouts) {
        const TemplateNode layout = parsed(row.layout);
        library.add(wholeSpread(category, text(row.name), layout));
        if (row.alsoMirrored)
            library.add(wholeSpread(category, mirroredName(text(row.name)), layout.mirrored()));
    }

    category = QStringLiteral("Full Bleed");
    for (const FullBleed& row : kFullBleed) {
        AlbumTemplate t = spreadOf(category, text(row.name), std::nullopt, std::nullopt);
        if (row.whole) t.blocks.append({QStringLiteral("spread"), parsed(row.whole)});
        if (row.left) t.blocks.append({QStringLiteral("left"), parsed(row.left)});
        if (row.right) t.blocks.append({QStringLiteral("right"), parsed(row.right)});
        t.marginIsBleed = true;
        t.spacing = row.spacing;
        t.clearGutter = false;
        library.add(std::move(t));
    }

    category = QStringLiteral("Title");
    for (const TitleSpread& row : kTitleSpreads) {
        const TemplateNode layout = parsed(row.layout);
        AlbumTemplate t = row.photoOnRight
                              ? spreadOf(category, text(row.name), std::nullopt, layout)
                              : spreadOf(category, text(row.name), layout, std::nullopt);
        // The text goes to the page without the photographs, so a photograph page on the right
        // uses the left text edge.
        for (const SlotRow& slot : kTitleSlots)
            t.slotList.append(slotAt(slot, row.photoOnRight ? kLeftTextX : kRightTextX));
        library.add(std::move(t));
    }
    {
        // The layout leaves the lowest sixth empty: the photograph ends at about 0.83 before
        // margins and the caption starts at 0.86. The offset is 0 because the caption's dx counts
        // from the spread's own edge.
        AlbumTemplate t =
            wholeSpread(category, QStringLiteral("Panorama with Caption"), parsed("V(5:P,1:_)"));
        t.slotList.append(slotAt(kPanoramaCaption, 0));
        library.add(std::move(t));
    }

    category = QStringLiteral("Editorial");
    for (const char* l : kEditorialList)
        for (const TextStyle& style : kTextStyles) {
            // The photograph page is mirrored when it stands on the left, as in the Hero pass.
            // Both versions take the same slot rows, moved from one text edge to the other; 8
            // layouts, 5 styles and 2 sides make 80 candidates.
            AlbumTemplate textRight =
                spreadOf(category, joined(text(l), text(style.name)), mirror(l), std::nullopt);
            AlbumTemplate textLeft =
                spreadOf(category, joined(text(style.name), text(l)), std::nullopt, page(l));
            for (const SlotRow& slot : style.rows) {
                textRight.slotList.append(slotAt(slot, kRightTextX));
                textLeft.slotList.append(slotAt(slot, kLeftTextX));
            }
            library.add(std::move(textRight));
            library.add(std::move(textLeft));
        }

    category = QStringLiteral("Single Page");
    for (const PageLayout& row : kPageLayouts) {
        // For a layout equal to its mirror image, such as Full, the second call adds nothing. For
        // others it claims the geometry: "Golden Columns, mirrored" comes before Golden Columns
        // Reversed, so the latter is dropped as a single page.
        library.add(pageOf(category, text(row.name), page(row.name)));
        library.add(pageOf(category, mirroredName(text(row.name)), mirror(row.name)));
    }
    {
        AlbumTemplate t = pageOf(category, QStringLiteral("Full Bleed"), full);
        t.marginIsBleed = true;
        t.spacing = 0;
        library.add(std::move(t));
    }
    for (const CaptionedPage& row : kCaptionedPages) {
        AlbumTemplate t = pageOf(category, text(row.name), parsed(row.layout));
        t.margin = row.margin;
        t.slotList.append(slotAt(row.text, 0));
        library.add(std::move(t));
    }
    return library.take();
}

} // namespace

// The first call pays for generating the catalogue; later calls return the same list. Being const
// and alive until the program exits, it can be referred to without a copy.
const QList<AlbumTemplate>& builtin()
{
    // A function-local static is built once, even by racing first callers.
    static const QList<AlbumTemplate> library = generate();
    return library;
}

QStringList builtinCategories()
{
    QStringList names;
    for (const char* name : kCategories)
        names.append(text(name));
    return names;
}

} // namespace brevo::templates
