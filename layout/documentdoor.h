#pragma once

#include "album.h"
#include "albumsource.h"
#include "foundation.h"

#include <QString>

namespace brevo
{

// The open album, collage or carousel with its one door for changes: every
// controller builds its change from the designer's working copy, with what is
// typed and pending in it handed in first, and stores it back through here, so
// that no change throws away another. Implemented by the album controller.
class DocumentDoor : public AlbumSource
{
  public:
    // Ends the typing and the gesture under way in the document and stores the
    // step pending on its working copy; returns the working copy, the value a
    // change is built from.
    virtual const Album& beginChange() = 0;
    // Makes album, a new state of the document built from beginChange(), the
    // working copy and stores it as one undo step under label.
    virtual Status change(const Album& album, const QString& label) = 0;
    // Takes in the records of the photographs the document places whose
    // files changed on disk: run by the document's file watch and before an
    // export, since reading the document never writes.
    virtual void lookAtChangedFiles() = 0;

  protected:
    DocumentDoor() = default;
    DocumentDoor(const DocumentDoor&) = default;
    DocumentDoor& operator=(const DocumentDoor&) = default;
};

} // namespace brevo
