#pragma once

#include <QRandomGenerator>
#include <QRectF>
#include <QString>

#include <vector>

namespace brevo
{

// A guillotine arrangement of a run of photographs: a leaf holds one
// photograph, a cut shares its rectangle among its children in a row
// (horizontal) or a column. A node is a leaf exactly when it has no children.
struct LayoutNode {
    int index = -1; // photo index for a leaf, -1 for a cut
    bool horizontal = true;
    std::vector<LayoutNode> children;

    bool isLeaf() const { return children.empty(); }
    // A leaf holding one photograph; a cut of parts in a row or a column.
    static LayoutNode leaf(int index);
    static LayoutNode cut(bool horizontal, std::vector<LayoutNode> children);
};

namespace layouttree
{

// Width ÷ height of the rectangle that holds the tree's photographs without
// cropping or gaps. A leaf whose index lies outside aspects counts as 0.
double aspect(const LayoutNode& node, const std::vector<double>& aspects);

// Writes the rectangle of every leaf into rects[index]; leaves whose index
// lies outside rects are not placed, other entries are left as they are.
void place(const LayoutNode& node, const QRectF& rect, double spacing,
           const std::vector<double>& aspects, std::vector<QRectF>& rects);

// Places the tree in the largest box of its own aspect centred in area (the
// area itself when the aspect is not usable) and returns that box.
QRectF placeCentred(const LayoutNode& node, const QRectF& area, double spacing,
                    const std::vector<double>& aspects, std::vector<QRectF>& rects);

// Canonical text form: "." for a leaf, "H(…)" for a row and "V(…)" for a
// column, a cut nested in a cut of the same orientation read as its parts.
QString signature(const LayoutNode& node);

// Distinct trees (by signature) over photographs first … first + count − 1 in
// order: all of them below 7 photographs, otherwise at most limit drawn from
// 3 × limit random trees, so the generator always advances by the same amount.
// Their signatures, when asked for, come in the same order.
std::vector<LayoutNode> trees(int first, int count, int limit, QRandomGenerator& generator,
                              std::vector<QString>* signatures = nullptr);

// Rows of columns photographs in reading order, stacked in a column; the row
// itself when there is one, an empty leaf (index −1) when count is below 1.
LayoutNode grid(int first, int count, int columns);

} // namespace layouttree
} // namespace brevo
