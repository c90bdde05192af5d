#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QSaveFile;

namespace brevo::files
{

// One file to write whole: where, and all of its new bytes.
struct Replacement {
    QString path;
    QByteArray bytes;
};

// Makes a completely written file take its target's place; QSaveFile::commit unless a test
// needs a failure there.
using CommitFunction = std::function<bool(QSaveFile& file)>;

// Writes every file completely before any takes its target's place, then lets them take it in
// order. When one cannot, those already in place get their previous bytes back (or go again
// when they were new), so files that belong together never mix versions. False when anything
// was left unwritten.
bool replaceTogether(const QList<Replacement>& files, const CommitFunction& commit = {});

} // namespace brevo::files
