#pragma once

#include <QtGlobal>

// What a stored recipe holds at most; reading one drops whatever lies beyond,
// so the editor keeps what it adds within the same bounds.
namespace brevo::recipe
{

constexpr qsizetype kMaxHealStrokes = 128;
constexpr qsizetype kMaxPathPoints = 4000;
constexpr qsizetype kMaxPictureBytes = 1048576;

} // namespace brevo::recipe
