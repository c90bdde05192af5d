/*
 * Turns a QJsonValue tree into JSON text as UTF-8 bytes with no spaces or line breaks. A recursive
 * walk appends to one shared buffer, so output order is visiting order and nothing already written
 * is revised. Object members come out sorted by key, so equal values give identical bytes.
 */
#include "jsonwrite.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace brevo::json {

namespace {
void writeString(QByteArray& out, const QString& s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, the bytes of a non-ASCII character are negative and would pass the
        // test below 0x20; unsigned, they are copied through unescaped.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void writeNumber(QByteArray& out, double d)
{
    // JSON has no spelling for NaN or the infinities.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // Negative zero also equals 0, so it is written as 0 and not -0.
    if (d == 0) {
        out += '0';
        return;
    }
    // Uses the fewest digits that read back as the same double: 0.1 stays 0.1.
    out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

// Calls itself for each element and member, so stack use grows with nesting depth.
void write(QByteArray& out, const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        writeNumber(out, v.toDouble());
        break;
    case QJsonValue::String:
        writeString(out, v.toString());
        break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue& e : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            write(out, e);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        QStringList keys = o.keys();
        // Compares UTF-16 code units, independent of locale: "Z" (0x5A) goes before "a" (0x61).
        std::sort(keys.begin(), keys.end());
        out += '{';
        bool first = true;
        for (const QString& k : keys) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, k);
            out += ':';
            write(out, o.value(k));
        }
        out += '}';
        break;
    }
    }
}
} // namespace

// The top value need not be an object or array; an undefined one gives null.
QByteArray compact(const QJsonValue& value)
{
    QByteArray out;
    write(out, value);
    return out;
}

} // namespace brevo::json
