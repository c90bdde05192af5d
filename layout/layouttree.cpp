#include "layouttree.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace brevo
{

LayoutNode LayoutNode::leaf(int index)
{
    LayoutNode node;
    node.index = index;
    return node;
}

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

bool covers(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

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

// Draws exactly 2 (count − 1) numbers.
LayoutNode randomTree(int first, int count, QRandomGenerator& generator)
{
    if (count == 1) return LayoutNode::leaf(first);
    const int half = count / 2;
    const int spread = std::max(1, count / 3);
    const quint64 r1 = generator.generate();
    int k = half - spread + static_cast<int>((quint64(2 * spread + 1) * r1) >> 32);
    k = k <= 0 ? 1 : std::min(k, count - 1);
    const bool row = generator.generate() < 0x80000000u;
    LayoutNode firstPart = randomTree(first, k, generator);
    LayoutNode secondPart = randomTree(first + k, count - k, generator);
    return LayoutNode::cut(row, {std::move(firstPart), std::move(secondPart)});
}

} // namespace

double aspect(const LayoutNode& node, const std::vector<double>& aspects)
{
    if (node.isLeaf()) return covers(node.index, aspects.size()) ? aspects[node.index] : 0.0;
    double sum = 0;
    for (const LayoutNode& child : node.children) {
        const double a = aspect(child, aspects);
        sum += node.horizontal ? a : 1.0 / a;
    }
    return node.horizontal ? sum : 1.0 / sum;
}

void place(const LayoutNode& node, const QRectF& rect, double spacing,
           const std::vector<double>& aspects, std::vector<QRectF>& rects)
{
    if (node.isLeaf()) {
        if (covers(node.index, rects.size())) rects[node.index] = rect;
        return;
    }
    const auto k = static_cast<double>(node.children.size());
    const double extent = node.horizontal ? rect.width() : rect.height();
    const double length = std::max(0.0, extent - (k - 1) * spacing);
    std::vector<double> weights;
    weights.reserve(node.children.size());
    double total = 0;
    for (const LayoutNode& child : node.children) {
        const double a = aspect(child, aspects);
        // A part without a usable aspect gets no length rather than all of it.
        const double w = node.horizontal ? a : (a > 0 ? 1.0 / a : 0.0);
        weights.push_back(std::isfinite(w) && w > 0 ? w : 0.0);
        total += weights.back();
    }
    double position = node.horizontal ? rect.x() : rect.y();
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const double share = total > 0 ? weights[i] / total * length : 0.0;
        const QRectF part = node.horizontal ? QRectF(position, rect.y(), share, rect.height())
                                            : QRectF(rect.x(), position, rect.width(), share);
        place(node.children[i], part, spacing, aspects, rects);
        position += share + spacing;
    }
}

QString signature(const LayoutNode& node)
{
    if (node.isLeaf()) return QStringLiteral(".");
    QString text = node.horizontal ? QStringLiteral("H(") : QStringLiteral("V(");
    appendParts(node, node.horizontal, text);
    text += QLatin1Char(')');
    return text;
}

std::vector<LayoutNode> trees(int first, int count, int limit, QRandomGenerator& generator)
{
    if (count <= 0) return {};
    const bool exhaustive = count < 7;
    if (!exhaustive && limit <= 0) return {};
    std::vector<LayoutNode> drawn;
    if (exhaustive) {
        drawn = enumerated(first, count);
    } else {
        drawn.reserve(3 * static_cast<std::size_t>(limit));
        for (int i = 0; i < 3 * limit; ++i)
            drawn.push_back(randomTree(first, count, generator));
    }
    std::vector<LayoutNode> distinct;
    QSet<QString> seen;
    for (LayoutNode& tree : drawn) {
        if (!exhaustive && static_cast<int>(distinct.size()) >= limit) break;
        const QString key = signature(tree);
        if (seen.contains(key)) continue;
        seen.insert(key);
        distinct.push_back(std::move(tree));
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
