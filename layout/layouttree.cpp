/*
 * Divides a rectangle among photographs by trees of cuts: it builds the trees, names their shapes
 * and turns a tree into one rectangle per photograph. trees() supplies distinct candidates,
 * enumerated below seven photographs and drawn at random from seven on, and tells them apart by
 * signature. Placing takes two walks in the same preorder: measure() records the aspect and end of
 * each subtree, then placeMeasured() shares out lengths from those records. Leaves index into the
 * caller's aspects and rects, so rects must have its full size before a tree is placed.
 */
#include "detail/layouttree.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace brevo
{

LayoutNode LayoutNode::leaf(int index)
{
    LayoutNode node;
    node.index = index;
    return node;
}

// A horizontal cut sets its children side by side from left to right; any other stacks them from
// top to bottom.
LayoutNode LayoutNode::cut(bool horizontal, std::vector<LayoutNode> children)
{
    LayoutNode node;
    node.horizontal = horizontal;
    node.children = std::move(children);
    return node;
}

namespace layouttree
{

namespace
{

// An index outside the vector is tolerated: such a leaf measures as aspect 0 and gets no
// rectangle.
bool covers(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Lifts nested cuts of the same direction into one list, so H(.,H(.,.)) and H(H(.,.),.) both read
// H(.,.,.). They divide the area alike apart from the way gaps are taken off at each level.
void appendParts(const LayoutNode& node, bool horizontal, QString& text)
{
    for (const LayoutNode& child : node.children) {
        if (!child.isLeaf() && child.horizontal == horizontal) {
            appendParts(child, horizontal, text);
            continue;
        }
        if (!text.endsWith(QLatin1Char('('))) text += QLatin1Char(',');
        text += signature(child);
    }
}

// Every tree of two-way cuts, in enumeration order and with repeats.
std::vector<LayoutNode> enumerated(int first, int count)
{
    // count must be at least 1. Three photographs give 8 trees, of which 6 differ in signature;
    // six already give 1344, so the number soon grows too large to list.
    if (count == 1) return {LayoutNode::leaf(first)};
    std::vector<LayoutNode> all;
    for (int d = 1; d < count; ++d) {
        const std::vector<LayoutNode> lefts = enumerated(first, d);
        const std::vector<LayoutNode> rights = enumerated(first + d, count - d);
        for (const LayoutNode& left : lefts) {
            for (const LayoutNode& right : rights) {
                all.push_back(LayoutNode::cut(true, {left, right}));
                all.push_back(LayoutNode::cut(false, {left, right}));
            }
        }
    }
    return all;
}

// A random tree in preorder, without the allocations of LayoutNode: a cut
// keeps the photographs of its first part and whether it is a row.
struct Drawn {
    int count = 1;
    int firstPart = 0;
    bool row = false;
};

// Reads exactly 2 (count − 1) numbers from random.
void drawTree(int count, const quint32*& random, std::vector<Drawn>& out)
{
    if (count == 1) {
        out.push_back({});
        return;
    }
    const int half = count / 2;
    const int spread = std::max(1, count / 3);
    const quint64 r1 = *random++;
    // Scales the 32-bit number to 0 … 2 × spread by a 64-bit product, which cannot overflow. Ten
    // photographs have half 5 and spread 3, so the first part gets 2 to 8 of them.
    int k = half - spread + static_cast<int>((quint64(2 * spread + 1) * r1) >> 32);
    // Small counts can reach 0 or count, as 2 does with its range 0 … 2. Without the clamp one
    // part would be as large as the whole and the recursion would not end.
    k = k <= 0 ? 1 : std::min(k, count - 1);
    const bool row = *random++ < 0x80000000u;
    // The cut is stored before its parts, which gives the preorder that after() and nodeOf() rely
    // on. random is a reference, so the second part reads on where the first stopped.
    out.push_back({count, k, row});
    drawTree(k, random, out);
    drawTree(count - k, random, out);
}

// Position after the subtree that starts at at: a tree of c photographs has 2c − 1 nodes.
std::size_t after(const std::vector<Drawn>& tree, std::size_t at)
{
    return at + 2 * static_cast<std::size_t>(tree[at].count) - 1;
}

void appendDrawn(const std::vector<Drawn>& tree, std::size_t at, std::string& text);

void appendDrawnParts(const std::vector<Drawn>& tree, std::size_t at, bool row, std::string& text)
{
    for (std::size_t child = at + 1, end = after(tree, at); child < end;
         child = after(tree, child)) {
        if (tree[child].count > 1 && tree[child].row == row) {
            appendDrawnParts(tree, child, row, text);
            continue;
        }
        if (text.back() != '(') text += ',';
        appendDrawn(tree, child, text);
    }
}

// The same text as signature() gives for the tree.
void appendDrawn(const std::vector<Drawn>& tree, std::size_t at, std::string& text)
{
    if (tree[at].count == 1) {
        text += '.';
        return;
    }
    text += tree[at].row ? "H(" : "V(";
    appendDrawnParts(tree, at, tree[at].row, text);
    text += ')';
}

LayoutNode nodeOf(const std::vector<Drawn>& tree, std::size_t at, int first)
{
    if (tree[at].count == 1) return LayoutNode::leaf(first);
    const std::size_t second = after(tree, at + 1);
    return LayoutNode::cut(tree[at].row, {nodeOf(tree, at + 1, first),
                                          nodeOf(tree, second, first + tree[at].firstPart)});
}

// Up to limit distinct trees from 3 × limit random draws; only the distinct
// ones become LayoutNode values.
std::vector<LayoutNode> randomTrees(int first, int count, int limit, QRandomGenerator& generator,
                                    std::vector<QString>* signatures)
{
    std::vector<LayoutNode> distinct;
    std::unordered_set<std::string> seen;
    std::vector<quint32> random(2 * static_cast<std::size_t>(count - 1));
    std::vector<Drawn> tree;
    tree.reserve(2 * static_cast<std::size_t>(count));
    std::string text;
    for (int i = 0; i < 3 * limit; ++i) {
        // Each round uses up the same amount of random numbers, even once the limit is reached, so
        // what the generator gives later does not depend on how many repeats turned up. Seven
        // photographs and a limit of 400 take 1200 × 12 numbers.
        generator.fillRange(random.data(), static_cast<qsizetype>(random.size()));
        if (static_cast<int>(distinct.size()) >= limit) continue;
        const quint32* next = random.data();
        tree.clear();
        drawTree(count, next, tree);
        text.clear();
        appendDrawn(tree, 0, text);
        if (!seen.insert(text).second) continue;
        distinct.push_back(nodeOf(tree, 0, first));
        if (signatures)
            signatures->push_back(QString::fromLatin1(text.data(), qsizetype(text.size())));
    }
    return distinct;
}

// The aspect of every node in preorder and where its subtree ends, worked out
// as aspect() does, so that placing a tree measures each part once instead of
// once per level above it.
struct Measured {
    double aspect = 0;
    std::size_t end = 0;
};

double measure(const LayoutNode& node, const std::vector<double>& aspects,
               std::vector<Measured>& measured)
{
    // The slot is taken before the children add theirs, to keep preorder, and is addressed by
    // index because growth may move the vector.
    const std::size_t at = measured.size();
    measured.emplace_back();
    double value = 0;
    if (node.isLeaf()) {
        value = covers(node.index, aspects.size()) ? aspects[node.index] : 0.0;
    } else {
        double sum = 0;
        for (const LayoutNode& child : node.children) {
            const double a = measure(child, aspects, measured);
            // Parts in a row share a height, so their aspects add; parts in a stack share a width,
            // so the reciprocals add. Two photographs of 1.5 give 3.0 side by side and 0.75
            // stacked. Gaps are not counted.
            sum += node.horizontal ? a : 1.0 / a;
        }
        value = node.horizontal ? sum : 1.0 / sum;
    }
    measured[at] = {value, measured.size()};
    return value;
}

// at must be the position of node in measured, and measured must come from the same tree.
void placeMeasured(const LayoutNode& node, const QRectF& rect, double spacing,
                   const std::vector<Measured>& measured, std::size_t at,
                   std::vector<QRectF>& rects)
{
    if (node.isLeaf()) {
        if (covers(node.index, rects.size())) rects[node.index] = rect;
        return;
    }
    // A part without a usable aspect gets no length rather than all of it.
    auto weightOf = [&](double a) {
        const double w = node.horizontal ? a : (a > 0 ? 1.0 / a : 0.0);
        return std::isfinite(w) && w > 0 ? w : 0.0;
    };
    const auto k = static_cast<double>(node.children.size());
    const double extent = node.horizontal ? rect.width() : rect.height();
    // Gaps wider than the extent leave length 0 instead of a negative one. A row 102 wide with gap
    // 2 and aspects 1.5 and 1.0 shares out 100 as 60 and 40, and the second part starts at 62.
    const double length = std::max(0.0, extent - (k - 1) * spacing);
    double total = 0;
    for (std::size_t child = at + 1; child < measured[at].end; child = measured[child].end)
        total += weightOf(measured[child].aspect);
    double position = node.horizontal ? rect.x() : rect.y();
    std::size_t child = at + 1;
    for (const LayoutNode& part : node.children) {
        const double share = total > 0 ? weightOf(measured[child].aspect) / total * length : 0.0;
        const QRectF box = node.horizontal ? QRectF(position, rect.y(), share, rect.height())
                                           : QRectF(rect.x(), position, rect.width(), share);
        placeMeasured(part, box, spacing, measured, child, rects);
        position += share + spacing;
        child = measured[child].end;
    }
}

} // namespace

double aspect(const LayoutNode& node, const std::vector<double>& aspects)
{
    std::vector<Measured> measured;
    return measure(node, aspects, measured);
}

// Stretches the tree over the whole of rect, so photographs lose their shape where rect has
// another aspect than the tree.
void place(const LayoutNode& node, const QRectF& rect, double spacing,
           const std::vector<double>& aspects, std::vector<QRectF>& rects)
{
    std::vector<Measured> measured;
    measure(node, aspects, measured);
    placeMeasured(node, rect, spacing, measured, 0, rects);
}

QRectF placeCentred(const LayoutNode& node, const QRectF& area, double spacing,
                    const std::vector<double>& aspects, std::vector<QRectF>& rects)
{
    std::vector<Measured> measured;
    const double a = measure(node, aspects, measured);
    QRectF box = area;
    if (std::isfinite(a) && a > 0) {
        // The largest box of the tree's aspect that fits: in an area of 300 × 200 an aspect of 2
        // gives 300 × 150, with 25 free above and below.
        const double w = std::min(area.height() * a, area.width());
        const double h = w / a;
        box = QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
    }
    placeMeasured(node, box, spacing, measured, 0, rects);
    return box;
}

// Describes the shape alone, without leaf indices, so trees over different runs of photographs can
// have equal signatures.
QString signature(const LayoutNode& node)
{
    if (node.isLeaf()) return QStringLiteral(".");
    QString text = node.horizontal ? QStringLiteral("H(") : QStringLiteral("V(");
    appendParts(node, node.horizontal, text);
    text += QLatin1Char(')');
    return text;
}

std::vector<LayoutNode> trees(int first, int count, int limit, QRandomGenerator& generator,
                              std::vector<QString>* signatures)
{
    if (signatures) signatures->clear();
    if (count <= 0) return {};
    // limit has no effect on shorter runs, which yield all their distinct trees.
    if (count >= 7)
        return limit <= 0 ? std::vector<LayoutNode>{}
                          : randomTrees(first, count, limit, generator, signatures);
    std::vector<LayoutNode> distinct;
    QSet<QString> seen;
    for (LayoutNode& tree : enumerated(first, count)) {
        QString key = signature(tree);
        if (seen.contains(key)) continue;
        seen.insert(key);
        distinct.push_back(std::move(tree));
        if (signatures) signatures->push_back(std::move(key));
    }
    return distinct;
}

LayoutNode grid(int first, int count, int columns)
{
    if (count < 1) return {};
    columns = std::clamp(columns, 1, count);
    std::vector<LayoutNode> rows;
    for (int start = 0; start < count; start += columns) {
        const int length = std::min(columns, count - start);
        // A lone photograph becomes a plain leaf and so fills its row. Seven squares in three
        // columns give rows of aspect 3, 3 and 1, and the last then gets three fifths of the
        // height that is shared out.
        if (length == 1) {
            rows.push_back(LayoutNode::leaf(first + start));
            continue;
        }
        std::vector<LayoutNode> leaves;
        for (int i = 0; i < length; ++i)
            leaves.push_back(LayoutNode::leaf(first + start + i));
        rows.push_back(LayoutNode::cut(true, std::move(leaves)));
    }
    if (rows.size() == 1) return rows.front();
    return LayoutNode::cut(false, std::move(rows));
}

} // namespace layouttree
} // namespace brevo
