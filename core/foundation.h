#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace brevo {

// The outcome of an operation that changes or opens something. Success has an
// empty message; a failure always carries a text for the user.
struct Status {
    bool ok = true;
    QString message;

    static Status success() { return {}; }
    static Status failure(const QString& message) { return {false, message}; }
};

// The outcome of a read: the value is present exactly when the status is ok.
template <typename T>
struct Result {
    std::optional<T> value;
    Status status;

    static Result success(T v)
    {
        Result r;
        r.value.emplace(std::move(v));
        return r;
    }
    static Result failure(const QString& message)
    {
        Result r;
        r.status = Status::failure(message);
        return r;
    }
    static Result failure(const Status& s)
    {
        Result r;
        r.status = s;
        return r;
    }
    bool ok() const { return status.ok; }
};

enum class Unit : int { Mm = 0, Cm = 1, In = 2, Px = 3 };

QString newId();
QDateTime nowUtc();
QString toIso(const QDateTime& time);
QDateTime fromIso(const QString& text);
QString toLocalPath(const QString& pathOrUrl);
QString humanSize(qint64 bytes);

Unit unitFromString(const QString& text);
QString unitToString(Unit unit);
double toMillimeters(double value, Unit unit, int dpi);
double fromMillimeters(double millimeters, Unit unit, int dpi);
int millimetersToPixels(double millimeters, int dpi);

// The nearest integer, halves away from zero.
inline long long roundHalfAway(double v) { return static_cast<long long>(v < 0 ? v - 0.5 : v + 0.5); }

namespace memory {
quint64 physical();
QString describe(quint64 bytes);
QString refusal(quint64 needed, const QString& what, double share);
// Tests pin the memory size; 0 goes back to reading the machine.
void setPhysicalOverride(quint64 bytes);
} // namespace memory

} // namespace brevo
