#pragma once

#include "album.h"

#include <QList>
#include <QSize>
#include <QString>

namespace brevo
{

struct StoredPrintProfile;
struct StoredPrintSize;

// One sheet size; the shorter side is always the width, orientation comes from the album.
struct PrintSize {
    QString id;
    QString label;
    QString group;
    double widthMm = 0;
    double heightMm = 0;
    bool builtin = false;

    bool operator==(const PrintSize&) const = default;
};

// The print settings of one lab or product.
struct PrintProfile {
    QString id;
    QString name;
    int dpi = 300;
    double bleedMm = 3;
    double safeMm = 6;
    double gutterMm = 10;
    int warnDpi = 240; // effective photo resolution below which preflight warns
    int minDpi = 150;  // ... and below which it reports an error
    bool builtin = false;

    bool operator==(const PrintProfile&) const = default;
};

// Built-in sheet sizes and lab profiles, and what applying them does to an album.
// Pure functions: callable from any thread.
namespace print
{

QList<PrintSize> builtinSizes();
QList<PrintProfile> builtinProfiles();
PrintProfile defaultProfile();

// The unit a size is named in ("in", "cm" or "mm"; a user's own size is kept
// in millimetres), and whether it opens with the long side across, as a
// "Landscape" album row does.
QString nominalUnit(const PrintSize& size);
bool opensLandscape(const PrintSize& size);

Album withSize(const Album& album, const PrintSize& size, bool landscape, bool spread);
Album withProfile(const Album& album, const PrintProfile& profile);

// Empty when a user's profile or size may be saved, else the reason.
QString problemWith(const PrintProfile& profile);
QString problemWith(const PrintSize& size);

// The user's own rows as the catalog stores them, and back.
PrintSize fromStored(const StoredPrintSize& row);
PrintProfile fromStored(const StoredPrintProfile& row);
StoredPrintSize toStored(const PrintSize& size);
StoredPrintProfile toStored(const PrintProfile& profile);

// One page (never a spread's doubled width) in pixels at the album's dpi.
QSize pagePixels(const Album& album, bool withBleed);

} // namespace print
} // namespace brevo
