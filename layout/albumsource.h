#pragma once

#include "album.h"
#include "albumassetref.h"

namespace brevo
{

// The open album as the designer holds it, for folders that must not link the
// designer (print reads it to preflight and export). Implemented by the album
// controller and handed over by the application controller; GUI thread only.
class AlbumSource
{
  public:
    virtual ~AlbumSource() = default;

    // The document being designed; its id is empty when no project is open.
    virtual const Album& album() const = 0;
    // What painting, preflight and export need of each photograph album uses.
    virtual AlbumAssetMap assetsFor(const Album& album) const = 0;
    // Index of the spread being edited; 0 when the album has no spreads.
    virtual int currentSpread() const = 0;

  protected:
    AlbumSource() = default;
    AlbumSource(const AlbumSource&) = default;
    AlbumSource& operator=(const AlbumSource&) = default;
};

} // namespace brevo
