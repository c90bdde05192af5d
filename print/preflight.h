#pragma once

#include "album.h"
#include "albumassetref.h"
#include "photoload.h"
#include "printsizes.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brevo
{

// One finding of the print checks.
struct PreflightIssue {
    enum Severity : int { Info = 0, Warning = 1, Error = 2 };

    Severity severity = Warning;
    QString code;
    int spread = -1; // 0-based; -1 for a finding about the whole album
    QString layer;   // layer id; empty for album and spread findings
    QString message;

    QString severityName() const;
    bool operator==(const PreflightIssue&) const = default;
};

// The rules that judge an album against a print profile before it goes to print.
namespace preflight
{

// Checks the given spreads (all when empty) in the given order; tests whether
// each photograph's file exists and its header can be read, and reads the
// installed fonts once.
QList<PreflightIssue> run(const Album& album, const AlbumAssetMap& assets,
                          const PrintProfile& profile, const QList<int>& spreads);

// What is known of a photograph's file; nothing while it is still being judged.
using FileChecks = std::function<std::optional<photo::FileCheck>(const QString& path)>;
// The same with the files judged by checks, for the interface's thread: a
// file not yet judged gives the findings of its size alone, and is counted
// in *unjudged.
QList<PreflightIssue> run(const Album& album, const AlbumAssetMap& assets,
                          const PrintProfile& profile, const QList<int>& spreads,
                          const FileChecks& checks, int* unjudged);

// Where the findings of a frame's photograph (its file and its resolution)
// stand in a run's list, so that a verdict that comes later changes them alone.
struct PhotoPart {
    int spread = -1;
    int layer = -1; // index in the spread's layers
    QString path;   // empty: no file to judge
    qsizetype first = 0;
    qsizetype count = 0;
    bool judged = true;
};
// The same, telling where each photograph's findings stand.
QList<PreflightIssue> run(const Album& album, const AlbumAssetMap& assets,
                          const PrintProfile& profile, const QList<int>& spreads,
                          const FileChecks& checks, int* unjudged, QList<PhotoPart>* parts);
// The findings of part's photograph alone, as a run gives them; part.judged
// says whether checks knew its file.
QList<PreflightIssue> photoFindings(const Album& album, const AlbumAssetMap& assets,
                                    const PrintProfile& profile, const FileChecks& checks,
                                    PhotoPart& part);

int count(const QList<PreflightIssue>& issues, PreflightIssue::Severity severity);
QStringList lines(const QList<PreflightIssue>& issues);
QJsonArray toJson(const QList<PreflightIssue>& issues);
QList<PreflightIssue> fromJson(const QJsonArray& array);

} // namespace preflight
} // namespace brevo
