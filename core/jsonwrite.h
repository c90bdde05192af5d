#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace brevo::json {
// Stored JSON: no white space, object members in ascending key order, numbers
// in the shortest form that reads back to the same value (50, not 50.0).
QByteArray compact(const QJsonValue& value);
inline QByteArray compact(const QJsonObject& o) { return compact(QJsonValue(o)); }
inline QByteArray compact(const QJsonArray& a) { return compact(QJsonValue(a)); }
} // namespace brevo::json
