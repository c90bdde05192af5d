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

// Large blocks from malloc (pictures, LibRaw's buffers, Qt's images) are
// fresh mappings the kernel fills 4 KiB at a time on first touch, which in a
// virtual machine costs more than the work on a 24 MP photograph. glibc backs
// them with huge pages when its tunable asks, where the kernel gives them only
// on request; tunables are read as a process starts, so this starts the
// program again, once, with it set, and the started program puts back the
// user's own tunables for the programs it opens. True in the started program;
// false where there is nothing to gain. Call first in main, before any thread
// exists.
bool restartWithHugePages(char** argv);
// The GLIBC_TUNABLES value with the huge page tunable added; empty when it
// names that tunable already (the user's choice stands).
QByteArray withHugePages(const QByteArray& tunables);
} // namespace memory

} // namespace brevo
