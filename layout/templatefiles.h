#pragma once

#include "albumtemplate.h"
#include "foundation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brevo::templates
{

// What a template file or pack holds.
struct FileContents {
    QString name;                   // the pack's name; empty for a template file
    QList<AlbumTemplate> templates; // in file order
    QStringList problems;           // one message per pack element that was refused
};

// Reads a template file or pack within fixed limits; a pack keeps its readable
// templates and lists the others' messages.
Result<FileContents> readFile(const QString& path);
// One template without a pack name becomes a template file, anything else a
// pack. Never writes over an existing file or folder.
Status writeFile(const QString& path, const QList<AlbumTemplate>& templates,
                 const QString& packName);

} // namespace brevo::templates
