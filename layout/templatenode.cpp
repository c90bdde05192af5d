#include "templatenode.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
constexpr int kMaxLevel = 9; // a node at this level is nested in nine cuts
constexpr int kMinParts = 2;
constexpr int kMaxParts = 12;
constexpr double kMaxWeight = 1000;
// Cells and cuts together: room for the most layers a template makes, with
// empty cells between them, while a text of millions stops early.
constexpr int kMaxNodes = 256;
// A refusal quotes the text in full up to this length, else the part around
// the character it names.
constexpr qsizetype kMaxQuote = 60;
constexpr qsizetype kQuoteSide = 24;

// One cursor over the text; the first failure is kept and stops the parse.
class Parser
{
  public:
    explicit Parser(const QString& text) : m_text(text) {}

    Result<TemplateNode> parse()
    {
        TemplateNode root;
        if (node(root, 0)) {
            skipBlanks();
            if (m_pos < m_text.size()) fail(QStringLiteral("Unexpected text after the layout"));
        }
        if (!m_error.isEmpty()) return Result<TemplateNode>::failure(m_error);
        return Result<TemplateNode>::success(root);
    }

  private:
    bool fail(const QString& message)
    {
        m_error = QStringLiteral("%1 (at character %2 of \"%3\")")
                      .arg(message, QString::number(m_pos + 1), quoted());
        return false;
    }

    QString quoted() const
    {
        if (m_text.size() <= kMaxQuote) return m_text;
        const qsizetype from = std::max<qsizetype>(0, m_pos - kQuoteSide);
        const qsizetype to = std::min(m_text.size(), m_pos + kQuoteSide);
        const QChar more(0x2026);
        return (from > 0 ? QString(more) : QString()) + m_text.mid(from, to - from) +
               (to < m_text.size() ? QString(more) : QString());
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    QChar current() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    bool node(TemplateNode& out, int level)
    {
        skipBlanks();
        if (level >= kMaxLevel) return fail(QStringLiteral("The layout is nested too deeply"));
        if (m_pos >= m_text.size()) return fail(QStringLiteral("The layout ends too early"));
        if (++m_nodes > kMaxNodes)
            return fail(QStringLiteral("A layout may have at most 256 cells and cuts"));
        const QChar c = current();
        if (c == u'P' || c == u'_') {
            out.kind = c == u'P' ? TemplateNode::Photo : TemplateNode::Empty;
            ++m_pos;
            return true;
        }
        if (c != u'H' && c != u'V') return fail(QStringLiteral("Expected P, _, H or V"));
        out.kind = TemplateNode::Cut;
        out.horizontal = c == u'H';
        ++m_pos;
        skipBlanks();
        if (current() != u'(') return fail(QStringLiteral("Expected ( after %1").arg(c));
        ++m_pos;
        for (;;) {
            double weight = 1;
            if (!readWeight(weight)) return false;
            TemplateNode part;
            if (!node(part, level + 1)) return false;
            out.weights.append(weight);
            out.parts.append(part);
            skipBlanks();
            const QChar next = current();
            if (next != u')' && next != u',') return fail(QStringLiteral("Expected , or )"));
            ++m_pos;
            if (next == u')') break;
            // Refused where the part past the last allowed one begins.
            if (out.parts.size() == kMaxParts)
                return fail(QStringLiteral("A cut may have at most twelve parts"));
        }
        if (out.parts.size() < kMinParts)
            return fail(QStringLiteral("A cut needs at least two parts"));
        return true;
    }

    // An optional weight and its ":"; weight stays 1 when there is none.
    bool readWeight(double& weight)
    {
        skipBlanks();
        const qsizetype start = m_pos;
        QString run;
        qsizetype end = start;
        while (end < m_text.size() && (m_text.at(end).isDigit() || m_text.at(end) == u'.')) {
            const QChar ch = m_text.at(end);
            // Digits of other scripts read as their ASCII value.
            run.append(ch == u'.' ? ch : QChar(u'0' + ch.digitValue()));
            ++end;
        }
        // A text ending where a part should start reads as a weight without ":".
        if (end >= m_text.size()) return fail(QStringLiteral("A weight must be followed by :"));
        if (run.isEmpty()) return true;
        if (m_text.at(end) != u':') return fail(QStringLiteral("A weight must be followed by :"));
        bool ok = false;
        const double value = run.toDouble(&ok);
        if (!ok || !(value > 0) || value > kMaxWeight)
            return fail(QStringLiteral("A weight must be a number above 0"));
        weight = value;
        m_pos = end + 1;
        return true;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_nodes = 0;
    QString m_error;
};

QString weightText(double weight)
{
    // Three decimals would print a tiny weight as "0", which does not read back.
    if (weight > 0 && weight < 0.0005)
        return QString::number(weight, 'f', QLocale::FloatingPointShortest);
    QString text = QString::number(weight, 'f', 3);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}
} // namespace

int TemplateNode::photoCount() const
{
    if (kind == Photo) return 1;
    int count = 0;
    for (const TemplateNode& part : parts)
        count += part.photoCount();
    return count;
}

int TemplateNode::depth() const
{
    if (kind != Cut) return 0;
    int deepest = 0;
    for (const TemplateNode& part : parts)
        deepest = std::max(deepest, part.depth());
    return 1 + deepest;
}

TemplateNode TemplateNode::mirrored() const
{
    TemplateNode copy = *this;
    for (TemplateNode& part : copy.parts)
        part = part.mirrored();
    if (copy.kind == Cut && copy.horizontal) {
        std::reverse(copy.parts.begin(), copy.parts.end());
        std::reverse(copy.weights.begin(), copy.weights.end());
    }
    return copy;
}

QString TemplateNode::toText() const
{
    if (kind == Photo) return QStringLiteral("P");
    if (kind == Empty) return QStringLiteral("_");
    QString text = horizontal ? QStringLiteral("H(") : QStringLiteral("V(");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) text += u',';
        if (i < weights.size() && weights[i] != 1) text += weightText(weights[i]) + u':';
        text += parts[i].toText();
    }
    return text + u')';
}

Result<TemplateNode> TemplateNode::fromText(const QString& text)
{
    return Parser(text).parse();
}

} // namespace brevo
