/*
 * Holds the carousel designs as constant tables and turns them into DesignRow values. The main
 * table is flat: each line belongs to the nearest fitting line above it, so designRows rebuilds
 * the nesting of row, slide block and slot simply by appending to the last element at each level.
 * The single posts have a shorter table of their own, and each becomes a row with one block.
 * Colours stay as names such as ink and accent here, since the palette is joined on in
 * buildDesigns and the names are resolved in applyDesign.
 */
#include "detail/carouseldesign.h"

namespace brevo::social
{

namespace
{
// Row, Block and the slot kinds form three levels, and the order of the table lines is what ties
// them together. designRows has a case for each kind and no default, so a new kind needs a case
// there or its lines are dropped.
enum LineKind : int { Row, Block, Text, Bar };
// Bits that combine with |: kItalic | kSerif is 6, and designRows tests each bit by itself, so 6
// gives no bold, but italic and serif. A further style needs the next free power of two, 8.
enum Style : int { kBold = 1, kItalic = 2, kSerif = 4 };

// One line of the design table: a row (text the name, extra the category), a
// block of the row above (text the layout, extra its fill), or a text slot or
// accent bar of the block above (extra the colour).
struct Line {
    // The table names its fields and leaves out those that keep the defaults set here, so changing
    // a default changes every line that omits the field. Designated initialisers must also follow
    // the order of declaration, so moving a field means reordering the lines that use it.
    LineKind kind = Row;
    // Bars leave this out, and designRows does not read it for them. In a text slot it may hold
    // {n} and {N}, which applyDesign fills with the slide's number and the number of slides.
    const char* text = "";
    // Its meaning depends on kind. For a row it must be one of the names in kCategories. For a
    // block, empty means that applyDesign adds no fill and the design's background stays; the dark
    // closing slides use ink here and set their text in bg. For a slot it is ink, bg or accent.
    const char* extra = "";
    // How many slides the block covers, 1 or 2; applyDesign clamps to that range, while slideCount
    // adds the value as written. Panorama Flow has three blocks of span 2 and so makes six slides.
    int span = 1;
    // Handed on to the block's template as marginIsBleed. The lines that set it all have a lone P
    // as their layout.
    bool bleed = false;
    // Left, top, width and height, in that order, as fractions from 0 to 1. A left of 0.08 with a
    // width of 0.84 ends at 0.92 and so leaves the same 0.08 free on the right; a box moved
    // sideways needs its width adjusted to keep that balance.
    double box[4] = {0, 0, 0, 0};
    // The text's size as a share of one slide's width, before applyDesign multiplies it by 1.25
    // and clamps it. Headings here lie around 0.11 to 0.24 and small lines around 0.05 to 0.08. A
    // bar leaves it at 0, as it has no text to size.
    double scale = 0;
    // Read for text slots only; the table uses left, center and right.
    const char* align = "left";
    // A sum of Style bits; 0 is plain upright text in the layer's default font.
    int style = 0;
};

// Sample texts are placeholders the user types over.
// clang-format off
constexpr Line kLines[] = {
    {.kind = Row, .text = "Story Arc", .extra = "Story"},
    {.kind = Block, .text = "V(5:P,2:_)"},
    {.kind = Text, .text = "Your story title", .extra = "ink", .box = {0.08, 0.715, 0.84, 0.13}, .scale = 0.2, .align = "center", .style = kBold},
    {.kind = Text, .text = "A line to make them swipe  →", .extra = "ink", .box = {0.08, 0.86, 0.84, 0.06}, .scale = 0.07, .align = "center", .style = kItalic},
    {.kind = Block, .text = "H(P,P)"},
    {.kind = Block, .text = "V(2:P,1:H(P,P))"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "V(H(P,P),H(P,P))"},
    {.kind = Block, .text = "V(3:P,1:_)", .extra = "ink"},
    {.kind = Text, .text = "Thank you for reading", .extra = "bg", .box = {0.08, 0.76, 0.84, 0.14}, .scale = 0.14, .align = "center", .style = kBold},
    {.kind = Text, .text = "@yourname", .extra = "bg", .box = {0.08, 0.89, 0.84, 0.05}, .scale = 0.07, .align = "center", .style = kItalic},
    {.kind = Row, .text = "Photo Dump", .extra = "Photo Dump"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "V(H(P,P),H(P,P))"},
    {.kind = Block, .text = "V(P,P)"},
    {.kind = Block, .text = "H(2:P,1:V(P,P))"},
    {.kind = Block, .text = "V(P,P,P)"},
    {.kind = Block, .text = "V(H(P,P,P),H(P,P,P),H(P,P,P))"},
    {.kind = Block, .text = "V(1.618:P,1:P)"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Row, .text = "Travel Journal", .extra = "Travel"},
    {.kind = Block, .text = "V(5:P,2:_)"},
    {.kind = Text, .text = "Destination", .extra = "ink", .box = {0.08, 0.715, 0.84, 0.13}, .scale = 0.21, .align = "center", .style = kSerif},
    {.kind = Text, .text = "COUNTRY  ·  YEAR", .extra = "ink", .box = {0.08, 0.86, 0.84, 0.05}, .scale = 0.065, .align = "center", .style = 0},
    {.kind = Block, .text = "P", .span = 2, .bleed = true},
    {.kind = Block, .text = "V(1:_,6:P,1:_)"},
    {.kind = Text, .text = "Day 1  —  where we woke up", .extra = "ink", .box = {0.08, 0.885, 0.84, 0.06}, .scale = 0.07, .align = "center", .style = kItalic | kSerif},
    {.kind = Block, .text = "H(P,P)"},
    {.kind = Block, .text = "V(2:P,1:H(P,P))"},
    {.kind = Block, .text = "V(4:P,1:_)"},
    {.kind = Text, .text = "Until next time", .extra = "ink", .box = {0.08, 0.81, 0.84, 0.1}, .scale = 0.13, .align = "center", .style = kItalic | kSerif},
    {.kind = Row, .text = "Product Showcase", .extra = "Showcase"},
    {.kind = Block, .text = "V(4:P,1:_)"},
    {.kind = Text, .text = "Product name", .extra = "ink", .box = {0.08, 0.8, 0.84, 0.09}, .scale = 0.17, .align = "center", .style = kBold},
    {.kind = Text, .text = "New  ·  Available now", .extra = "ink", .box = {0.08, 0.895, 0.84, 0.05}, .scale = 0.065, .align = "center", .style = 0},
    {.kind = Block, .text = "V(H(P,P),H(P,P))"},
    {.kind = Block, .text = "_"},
    {.kind = Text, .text = "Why you will love it", .extra = "ink", .box = {0.1, 0.18, 0.8, 0.1}, .scale = 0.17, .align = "left", .style = kBold},
    {.kind = Bar, .extra = "accent", .box = {0.1, 0.31, 0.12, 0.005}},
    {.kind = Text, .text = "Made to last", .extra = "ink", .box = {0.1, 0.36, 0.8, 0.07}, .scale = 0.1, .align = "center", .style = 0},
    {.kind = Text, .text = "Designed with care", .extra = "ink", .box = {0.1, 0.46, 0.8, 0.07}, .scale = 0.1, .align = "center", .style = 0},
    {.kind = Text, .text = "Ready when you are", .extra = "ink", .box = {0.1, 0.56, 0.8, 0.07}, .scale = 0.1, .align = "center", .style = 0},
    {.kind = Block, .text = "H(2:P,1:V(P,P))"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "_", .extra = "ink"},
    {.kind = Text, .text = "Shop now", .extra = "bg", .box = {0.1, 0.38, 0.8, 0.12}, .scale = 0.24, .align = "center", .style = kBold},
    {.kind = Text, .text = "Link in bio", .extra = "bg", .box = {0.1, 0.53, 0.8, 0.06}, .scale = 0.08, .align = "center", .style = kItalic},
    {.kind = Row, .text = "Step by Step", .extra = "Tutorial"},
    {.kind = Block, .text = "V(3:P,1:_)"},
    {.kind = Text, .text = "How to …", .extra = "ink", .box = {0.08, 0.745, 0.84, 0.13}, .scale = 0.2, .align = "left", .style = kBold},
    {.kind = Text, .text = "Swipe for the steps  →", .extra = "ink", .box = {0.08, 0.88, 0.84, 0.05}, .scale = 0.07, .align = "left", .style = kItalic},
    {.kind = Block, .text = "V(3:P,1:_)"},
    {.kind = Text, .text = "01", .extra = "accent", .box = {0.08, 0.755, 0.2, 0.12}, .scale = 0.28, .align = "left", .style = kBold},
    {.kind = Text, .text = "First, get ready", .extra = "ink", .box = {0.28, 0.775, 0.64, 0.12}, .scale = 0.09, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:P,1:_)"},
    {.kind = Text, .text = "02", .extra = "accent", .box = {0.08, 0.755, 0.2, 0.12}, .scale = 0.28, .align = "left", .style = kBold},
    {.kind = Text, .text = "Then, start here", .extra = "ink", .box = {0.28, 0.775, 0.64, 0.12}, .scale = 0.09, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:P,1:_)"},
    {.kind = Text, .text = "03", .extra = "accent", .box = {0.08, 0.755, 0.2, 0.12}, .scale = 0.28, .align = "left", .style = kBold},
    {.kind = Text, .text = "Keep going", .extra = "ink", .box = {0.28, 0.775, 0.64, 0.12}, .scale = 0.09, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:P,1:_)"},
    {.kind = Text, .text = "04", .extra = "accent", .box = {0.08, 0.755, 0.2, 0.12}, .scale = 0.28, .align = "left", .style = kBold},
    {.kind = Text, .text = "Finish up", .extra = "ink", .box = {0.28, 0.775, 0.64, 0.12}, .scale = 0.09, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:H(P,P),1:_)"},
    {.kind = Text, .text = "All done. Save it for later.", .extra = "ink", .box = {0.08, 0.76, 0.84, 0.12}, .scale = 0.11, .align = "center", .style = kBold},
    {.kind = Row, .text = "Before and After", .extra = "Tutorial"},
    {.kind = Block, .text = "V(5:P,2:_)"},
    {.kind = Text, .text = "Before & after", .extra = "ink", .box = {0.08, 0.725, 0.84, 0.13}, .scale = 0.19, .align = "center", .style = kBold},
    {.kind = Text, .text = "Swipe to see the change  →", .extra = "ink", .box = {0.08, 0.865, 0.84, 0.05}, .scale = 0.065, .align = "center", .style = kItalic},
    {.kind = Block, .text = "V(1:_,6:P,1:_,6:P,1:_)"},
    {.kind = Text, .text = "BEFORE", .extra = "ink", .box = {0.08, 0.02, 0.84, 0.05}, .scale = 0.06, .align = "left", .style = kBold},
    {.kind = Text, .text = "AFTER", .extra = "accent", .box = {0.08, 0.485, 0.84, 0.05}, .scale = 0.06, .align = "left", .style = kBold},
    {.kind = Block, .text = "V(1:_,8:H(P,P),1:_)"},
    {.kind = Text, .text = "BEFORE", .extra = "ink", .box = {0.07, 0.06, 0.4, 0.05}, .scale = 0.06, .align = "left", .style = kBold},
    {.kind = Text, .text = "AFTER", .extra = "accent", .box = {0.53, 0.06, 0.4, 0.05}, .scale = 0.06, .align = "left", .style = kBold},
    {.kind = Block, .text = "V(4:P,1:_)"},
    {.kind = Text, .text = "The result", .extra = "ink", .box = {0.08, 0.81, 0.84, 0.1}, .scale = 0.15, .align = "center", .style = kBold},
    {.kind = Row, .text = "Quote and Photo", .extra = "Quotes"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "_"},
    {.kind = Text, .text = "“A line worth remembering goes here.”", .extra = "ink", .box = {0.1, 0.3, 0.8, 0.3}, .scale = 0.16, .align = "center", .style = kItalic | kSerif},
    {.kind = Bar, .extra = "accent", .box = {0.44, 0.68, 0.12, 0.004}},
    {.kind = Text, .text = "NAME", .extra = "ink", .box = {0.1, 0.71, 0.8, 0.05}, .scale = 0.06, .align = "center", .style = kBold},
    {.kind = Block, .text = "V(4:P,1:_)"},
    {.kind = Text, .text = "A caption for this photograph", .extra = "ink", .box = {0.08, 0.81, 0.84, 0.08}, .scale = 0.075, .align = "center", .style = kItalic | kSerif},
    {.kind = Block, .text = "_", .extra = "ink"},
    {.kind = Text, .text = "“Another thought, kept short.”", .extra = "bg", .box = {0.1, 0.3, 0.8, 0.3}, .scale = 0.16, .align = "center", .style = kItalic | kSerif},
    {.kind = Bar, .extra = "accent", .box = {0.44, 0.68, 0.12, 0.004}},
    {.kind = Text, .text = "NAME", .extra = "bg", .box = {0.1, 0.71, 0.8, 0.05}, .scale = 0.06, .align = "center", .style = kBold},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "V(3:P,1:_)"},
    {.kind = Text, .text = "Thank you", .extra = "ink", .box = {0.08, 0.77, 0.84, 0.12}, .scale = 0.17, .align = "center", .style = kItalic | kSerif},
    {.kind = Row, .text = "Minimal Gallery", .extra = "Minimal"},
    {.kind = Block, .text = "V(1:_,6:P,1:_)"},
    {.kind = Text, .text = "{n} / {N}", .extra = "ink", .box = {0.08, 0.89, 0.4, 0.04}, .scale = 0.05, .align = "left", .style = 0},
    {.kind = Text, .text = "TITLE", .extra = "ink", .box = {0.52, 0.89, 0.4, 0.04}, .scale = 0.05, .align = "right", .style = kBold},
    {.kind = Block, .text = "V(1:_,1:H(1:_,1:P,1:_),1:_)"},
    {.kind = Text, .text = "{n} / {N}", .extra = "ink", .box = {0.08, 0.89, 0.4, 0.04}, .scale = 0.05, .align = "left", .style = 0},
    {.kind = Block, .text = "V(12:H(1:_,4:V(P,P),1:_),1:_)"},
    {.kind = Text, .text = "{n} / {N}", .extra = "ink", .box = {0.08, 0.915, 0.4, 0.035}, .scale = 0.05, .align = "left", .style = 0},
    {.kind = Block, .text = "V(1:_,3:H(P,P),1:_)"},
    {.kind = Text, .text = "{n} / {N}", .extra = "ink", .box = {0.08, 0.89, 0.4, 0.04}, .scale = 0.05, .align = "left", .style = 0},
    {.kind = Block, .text = "V(1:_,6:P,1:_)"},
    {.kind = Text, .text = "{n} / {N}", .extra = "ink", .box = {0.08, 0.89, 0.4, 0.04}, .scale = 0.05, .align = "left", .style = 0},
    {.kind = Text, .text = "THE END", .extra = "ink", .box = {0.52, 0.89, 0.4, 0.04}, .scale = 0.05, .align = "right", .style = kBold},
    {.kind = Row, .text = "Panorama Flow", .extra = "Panorama"},
    {.kind = Block, .text = "P", .span = 2, .bleed = true},
    {.kind = Block, .text = "V(1:_,3:P,1:_)", .span = 2},
    {.kind = Text, .text = "One picture, two slides", .extra = "ink", .box = {0.06, 0.8, 0.88, 0.06}, .scale = 0.05, .align = "center", .style = kItalic},
    {.kind = Block, .text = "V(3:P,1:H(P,P,P,P))", .span = 2},
    {.kind = Row, .text = "Event Recap", .extra = "Events"},
    {.kind = Block, .text = "V(5:P,2:_)"},
    {.kind = Text, .text = "Names & names", .extra = "ink", .box = {0.08, 0.715, 0.84, 0.13}, .scale = 0.2, .align = "center", .style = kItalic | kSerif},
    {.kind = Text, .text = "DATE  ·  PLACE", .extra = "ink", .box = {0.08, 0.86, 0.84, 0.05}, .scale = 0.065, .align = "center", .style = 0},
    {.kind = Block, .text = "H(2:P,1:V(P,P))"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "V(P,P)"},
    {.kind = Block, .text = "V(2:P,1:H(P,P,P,P))", .span = 2},
    {.kind = Block, .text = "V(H(P,P),H(P,P))"},
    {.kind = Block, .text = "V(4:P,1:_)"},
    {.kind = Text, .text = "Thank you for being there", .extra = "ink", .box = {0.08, 0.81, 0.84, 0.1}, .scale = 0.12, .align = "center", .style = kItalic | kSerif},
    {.kind = Row, .text = "Portfolio", .extra = "Showcase"},
    {.kind = Block, .text = "V(5:P,2:_)"},
    {.kind = Text, .text = "Selected work", .extra = "ink", .box = {0.08, 0.715, 0.84, 0.13}, .scale = 0.2, .align = "left", .style = kBold},
    {.kind = Text, .text = "Your name  ·  Year", .extra = "ink", .box = {0.08, 0.86, 0.84, 0.05}, .scale = 0.065, .align = "left", .style = 0},
    {.kind = Block, .text = "H(2:P,1:V(P,P))"},
    {.kind = Block, .text = "V(2:P,1:H(P,P))"},
    {.kind = Block, .text = "V(P,P,P)"},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "V(1.618:P,1:P)"},
    {.kind = Block, .text = "V(2:P,1:_)"},
    {.kind = Text, .text = "About", .extra = "ink", .box = {0.1, 0.675, 0.8, 0.09}, .scale = 0.15, .align = "left", .style = kBold},
    {.kind = Text, .text = "A few lines about you and what you do. hello@example.com", .extra = "ink", .box = {0.1, 0.77, 0.8, 0.13}, .scale = 0.07, .align = "left", .style = 0},
    {.kind = Row, .text = "Magazine", .extra = "Editorial"},
    {.kind = Block, .text = "V(5:P,2:_)"},
    {.kind = Text, .text = "THE EDIT", .extra = "ink", .box = {0.08, 0.715, 0.84, 0.14}, .scale = 0.24, .align = "center", .style = kBold | kSerif},
    {.kind = Text, .text = "ISSUE 01  ·  THIS SEASON", .extra = "ink", .box = {0.08, 0.87, 0.84, 0.05}, .scale = 0.06, .align = "center", .style = 0},
    {.kind = Block, .text = "V(3:P,2:_)"},
    {.kind = Text, .text = "Heading", .extra = "ink", .box = {0.1, 0.615, 0.8, 0.07}, .scale = 0.13, .align = "left", .style = kBold | kSerif},
    {.kind = Bar, .extra = "accent", .box = {0.1, 0.705, 0.1, 0.004}},
    {.kind = Text, .text = "Write the story of these photographs here. A few lines in a quiet voice work best.", .extra = "ink", .box = {0.1, 0.73, 0.8, 0.2}, .scale = 0.06, .align = "left", .style = kSerif},
    {.kind = Block, .text = "H(2:P,1:V(P,P))"},
    {.kind = Block, .text = "V(2:P,3:_)"},
    {.kind = Text, .text = "Another page", .extra = "ink", .box = {0.1, 0.66, 0.8, 0.07}, .scale = 0.13, .align = "left", .style = kBold | kSerif},
    {.kind = Bar, .extra = "accent", .box = {0.1, 0.75, 0.1, 0.004}},
    {.kind = Text, .text = "Words set over a quiet background, in the manner of a magazine.", .extra = "ink", .box = {0.1, 0.77, 0.8, 0.17}, .scale = 0.06, .align = "left", .style = kSerif},
    {.kind = Block, .text = "P", .bleed = true},
    {.kind = Block, .text = "V(4:P,1:_)"},
    {.kind = Text, .text = "To be continued", .extra = "ink", .box = {0.08, 0.81, 0.84, 0.1}, .scale = 0.12, .align = "center", .style = kItalic | kSerif},
    {.kind = Row, .text = "Listicle", .extra = "Tutorial"},
    {.kind = Block, .text = "V(3:P,2:_)"},
    {.kind = Text, .text = "5 things to know", .extra = "ink", .box = {0.08, 0.62, 0.84, 0.15}, .scale = 0.19, .align = "left", .style = kBold},
    {.kind = Text, .text = "Swipe  →", .extra = "ink", .box = {0.08, 0.8, 0.84, 0.06}, .scale = 0.08, .align = "left", .style = kItalic},
    {.kind = Block, .text = "V(3:P,2:_)"},
    {.kind = Text, .text = "1", .extra = "accent", .box = {0.08, 0.62, 0.2, 0.12}, .scale = 0.3, .align = "left", .style = kBold},
    {.kind = Text, .text = "The first thing, in a sentence or two.", .extra = "ink", .box = {0.08, 0.76, 0.84, 0.16}, .scale = 0.08, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:P,2:_)"},
    {.kind = Text, .text = "2", .extra = "accent", .box = {0.08, 0.62, 0.2, 0.12}, .scale = 0.3, .align = "left", .style = kBold},
    {.kind = Text, .text = "The second thing, in a sentence or two.", .extra = "ink", .box = {0.08, 0.76, 0.84, 0.16}, .scale = 0.08, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:P,2:_)"},
    {.kind = Text, .text = "3", .extra = "accent", .box = {0.08, 0.62, 0.2, 0.12}, .scale = 0.3, .align = "left", .style = kBold},
    {.kind = Text, .text = "The third thing, in a sentence or two.", .extra = "ink", .box = {0.08, 0.76, 0.84, 0.16}, .scale = 0.08, .align = "left", .style = 0},
    {.kind = Block, .text = "V(3:P,2:_)"},
    {.kind = Text, .text = "Save this for later", .extra = "ink", .box = {0.08, 0.62, 0.84, 0.12}, .scale = 0.15, .align = "left", .style = kBold},
    {.kind = Text, .text = "and share it with someone", .extra = "ink", .box = {0.08, 0.76, 0.84, 0.08}, .scale = 0.08, .align = "left", .style = kItalic},
};

// A design of a single slide. It needs no lines for rows, blocks and slots, as the category, the
// span and the caption's place are the same for all of them and are written once in designRows.
struct SinglePost {
    const char* name;
    // Written in the same notation as a block's text, and parsed by the same
    // TemplateNode::fromText.
    const char* layout;
    // Asks for the one caption line that designRows places near the foot of the slide. It is true
    // just for the layouts that end in a _ cell, so that the text has a place of its own below the
    // photograph.
    bool caption;
};

// These rows follow those of kLines, and the stable sort in buildDesigns keeps them in this order
// within their category. Each name also goes into the design's id, so two rows must not share one:
// findDesign would only ever return the first.
constexpr SinglePost kSinglePosts[] = {
    {"Grid of Four", "V(H(P,P),H(P,P))", false},
    {"Grid of Six", "V(H(P,P),H(P,P),H(P,P))", false},
    {"Grid of Nine", "V(H(P,P,P),H(P,P,P),H(P,P,P))", false},
    {"Hero and Four", "V(2:P,1:H(P,P,P,P))", false},
    {"Mosaic of Five", "H(3:V(2:P,1:H(P,P)),2:V(P,P))", false},
    {"Mosaic of Six", "H(2:V(2:P,1:H(P,P)),1:V(P,P,P))", false},
    {"Golden Pair", "V(1.618:P,1:P)", false},
    {"Triptych", "H(1:P,2:P,1:P)", false},
    {"Polaroid", "V(1:_,10:P,3:_)", true},
    {"Photo and Caption", "V(5:P,1:_)", true},
};
// clang-format on

QString text(const char* utf8)
{
    // The tables hold characters beyond ASCII, such as → and ·, each of which takes several bytes
    // in UTF-8. Read as Latin-1, every one of them would turn into a few wrong characters.
    return QString::fromUtf8(utf8);
}

// Makes the thin rule set between or below texts, as an ordinary slot, so that it is placed and
// coloured in the same way as they are. The reference to an array of four lets the compiler refuse
// a box of another length.
TemplateSlot accentBar(const double (&box)[4], const QString& colour)
{
    TemplateSlot slot;
    slot.box = QRectF(box[0], box[1], box[2], box[3]);
    // applyDesign reads the scale for text layers only; for a shape it just steps on to the next
    // slot.
    slot.fontScale = 0;
    slot.layer.kind = AlbumLayer::Shape;
    slot.layer.shape = QStringLiteral("rect");
    // A shape carries its colour in fill, a text in color. blockTemplate resolves both fields, so
    // a name such as accent works in either.
    slot.layer.fill = colour;
    return slot;
}
} // namespace

// Builds one text slot for the lines of the main table and for the caption of the single posts.
// The box is given as fractions and the colour may be a palette name, neither of which is resolved
// here. Inside this function text is the parameter and hides the helper of that name.
TemplateSlot designText(const QString& text, const QString& align, bool bold, bool italic,
                        bool serif, double left, double top, double width, double height,
                        double fontScale, const QString& colour)
{
    TemplateSlot slot;
    slot.box = QRectF(left, top, width, height);
    slot.fontScale = fontScale;
    slot.layer.kind = AlbumLayer::Text;
    slot.layer.text = text;
    slot.layer.align = align;
    slot.layer.bold = bold;
    slot.layer.italic = italic;
    // Without serif the font is left as a new layer has it, so plain text follows that default if
    // it changes.
    if (serif) slot.layer.font = QStringLiteral("Georgia");
    slot.layer.color = colour;
    return slot;
}

// Builds the whole list anew on each call, 13 rows from kLines and then 10 single posts.
// buildDesigns crosses these 23 rows with 10 palettes into 230 designs and keeps the result, so
// the work is done once for that list.
QList<DesignRow> designRows()
{
    QList<DesignRow> rows;
    // The first lines show the path: Story Arc opens a row, V(5:P,2:_) opens its first slide, the
    // two texts after it join that slide's slotList, and H(P,P) then opens a second slide, which
    // has no slots.
    for (const Line& line : kLines) {
        switch (line.kind) {
        case Row:
            // The empty braces are the row's slides, which the block lines below it fill. Until
            // the first of them has come, the row has no slide that a text or bar could join.
            rows.append({text(line.text), text(line.extra), {}});
            break;
        case Block:
            // last() needs a list that is not empty, so the table must begin with a row. The
            // values go in by position: layout, span, bleed, the still empty slotList, fill.
            rows.last().slides.append(
                {text(line.text), line.span, line.bleed, {}, text(line.extra)});
            break;
        case Text:
            // Needs a block above it in the same row, for the same reason. The order of appending
            // matters later: applyDesign walks the resolved layers and looks up each text's
            // fontScale by its position in this list.
            rows.last().slides.last().slotList.append(
                designText(text(line.text), text(line.align), line.style & kBold,
                           line.style & kItalic, line.style & kSerif, line.box[0], line.box[1],
                           line.box[2], line.box[3], line.scale, text(line.extra)));
            break;
        case Bar:
            // A bar takes a position in the list like a text. On the Product Showcase slide "Why
            // you will love it" is slot 0, the bar slot 1 and "Made to last" slot 2, so bars must
            // be counted when slots are matched to layers.
            rows.last().slides.last().slotList.append(accentBar(line.box, text(line.extra)));
            break;
        }
    }
    for (const SinglePost& post : kSinglePosts) {
        // One slide, no bleed, no slots yet and no fill, so the slide shows the design's
        // background.
        DesignSlide block{text(post.layout), 1, false, {}, {}};
        // The caption is centred italic text: a left of 0.1 and a width of 0.8 leave 0.1 on each
        // side, and it runs from 0.835 to 0.905 of the height. It is added before the block is
        // copied into the row on the next step; added afterwards, it would be missing there.
        if (post.caption)
            block.slotList.append(designText(QStringLiteral("Place  \u00b7  Date"),
                                             QStringLiteral("center"), false, true, false, 0.1,
                                             0.835, 0.8, 0.07, 0.08, QStringLiteral("ink")));
        // The category must stay spelled as in kCategories, or these rows would sort to the front
        // of the list instead of the end.
        rows.append({text(post.name), QStringLiteral("Single Post"), {block}});
    }
    return rows;
}

} // namespace brevo::social
