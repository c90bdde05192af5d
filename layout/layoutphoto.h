#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace brevo
{

// The facts of one photograph that layout, grouping and automatic building use.
struct LayoutPhoto {
    QString id;
    double aspect = 1.5;   // width ÷ height as developed
    QDateTime captureTime; // invalid when the metadata has none
    QString camera;
    int rating = 0;
    int flag = 0;          // 1 picked, −1 rejected
    bool analysed = false; // sharpness, monochrome and hash hold analysis results
    double sharpness = 0;
    bool monochrome = false;
    quint64 hash = 0;
};

enum class GroupingMode : int { None = 0, Time = 1, Day = 2, Camera = 3 };

struct GroupingOptions {
    int mode = int(GroupingMode::Time);
    int gapMinutes = 20;
    bool splitMonochrome = false;
    QSet<QString> forcedBreaks;     // ids that always begin a group
    QSet<QString> suppressedBreaks; // ids at which the rules above begin none
};

} // namespace brevo
