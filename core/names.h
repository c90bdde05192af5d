#pragma once

#include <QChar>
#include <QString>

#include <limits>

namespace brevo::names
{
constexpr qsizetype kLength = 80;
// For names that keep their whole length.
constexpr qsizetype kWhole = std::numeric_limits<qsizetype>::max();

// The joiner and non-joiner, which Persian and Indic words and joined emoji
// are spelt with.
inline bool isJoiner(QChar c)
{
    return c.unicode() == 0x200C || c.unicode() == 0x200D;
}

// A name as the program keeps it (a look, pack, snapshot, project, bin, tag
// or document): control characters (NUL, ESC, line breaks) and runs of white
// space become one space, format characters (such as the marks that turn
// text right to left, or hide it) go, but for a joiner or non-joiner between
// two characters that show; the ends are trimmed and the rest is cut to
// length without splitting a character.
inline QString cleaned(const QString& text, qsizetype length = kLength)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond the first plane is judged whole, by both halves.
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Format) {
            if (pair) ++i;
            // Kept for now; one left with nothing shown beside it goes below.
            if (isJoiner(c)) name.append(c);
            continue;
        }
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            name.append(QLatin1Char(' '));
            continue;
        }
        name.append(c);
        if (pair) name.append(text.at(++i));
    }
    const auto shows = [&](qsizetype at) {
        return at >= 0 && at < name.size() && !isJoiner(name.at(at)) && !name.at(at).isSpace();
    };
    for (qsizetype i = name.size() - 1; i >= 0; --i)
        if (isJoiner(name.at(i)) && !(shows(i - 1) && shows(i + 1))) name.remove(i, 1);
    name = name.simplified();
    if (name.size() <= length) return name;
    qsizetype end = length;
    if (end > 0 && name.at(end - 1).isHighSurrogate()) --end;
    while (end > 0 && isJoiner(name.at(end - 1)))
        --end;
    return name.left(end).trimmed();
}
} // namespace brevo::names
