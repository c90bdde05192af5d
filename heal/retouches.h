#pragma once

#include "heal.h"
#include "imagebuffer.h"

#include <QList>
#include <QString>

#include <memory>

namespace brevo::heal
{

// The retouch of the photograph at path by strokes, made at the photograph's
// own size on the first request and kept, by the file's identity and the
// strokes, for the renders after it: the editor's canvas, thumbnails and
// exports of the recipe show one fill. Kept on disk too where keepFillsIn
// names a folder, so that a later start shows the same fill without making it.
// With ownSize, the photograph at its own size there is used, or, when there
// is none and one is read, left there for the caller to keep. Null, the photograph unread, when no stroke
// synthesises (needsRetouch); null when the photograph cannot be read or
// memory runs out. Runs on the calling thread, which must not be the interface's.
std::shared_ptr<const Retouch> sharedRetouch(const QString& path, const QList<HealStroke>& strokes,
                                             std::shared_ptr<const ImageBuffer>* ownSize = nullptr);

// How many retouches this process has made rather than found kept, in memory
// or on disk (heal::keepFillsIn).
quint64 retouchesMade();

// Forgets every retouch kept in memory.
void forgetRetouches();

} // namespace brevo::heal
