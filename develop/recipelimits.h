#pragma once

#include <QtGlobal>

// What a stored recipe holds at most; reading one drops whatever lies beyond,
// so the editor keeps what it adds within the same bounds, and the stages read
// no more of a recipe set in code.
namespace brevo::recipe
{

constexpr qsizetype kMaxHealStrokes = 128;
constexpr qsizetype kMaxPathPoints = 4000;
constexpr qsizetype kMaxMasks = 16;
constexpr qsizetype kMaxParts = 12;
constexpr qsizetype kMaxBrushStrokes = 256;
constexpr qsizetype kMaxPictureBytes = 1048576;

} // namespace brevo::recipe
