#pragma once

#include "cropsettings.h"
#include "healstroke.h"
#include "masklayer.h"
#include "tonecurve.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace brevo
{

// One band of the colour mixer; each value within -100 … 100.
struct HslBand {
    double hue = 0;
    double saturation = 0;
    double luminance = 0;
};

// The complete, non-destructive development recipe of one photograph. The 51
// scalars are described by one settings table (name, range, default, stage,
// group) that every operation walks; there is no code per setting.
struct DevelopSettings {
    // Scalars; their defaults come from the settings table.
    double blackWhite, exposure, contrast, highlights, shadows, whites, blacks;
    double temperature, tint, vibrance, saturation;
    double defringePurple, defringeGreen, texture, clarity, dehaze;
    double sharpening, sharpenRadius, noiseLuminance, noiseColor;
    double vignette, vignetteMidpoint, vignetteFeather, grain, grainSize, grainRoughness;
    double paraHighlights, paraLights, paraDarks, paraShadows;
    double cgShadowHue, cgShadowSat, cgShadowLum, cgMidHue, cgMidSat, cgMidLum;
    double cgHighHue, cgHighSat, cgHighLum, cgGlobalHue, cgGlobalSat, cgGlobalLum;
    double cgBlending, cgBalance;
    double calShadowTint, calRedHue, calRedSat, calGreenHue, calGreenSat, calBlueHue, calBlueSat;

    QString profile; // empty (standard) or one of profileIds
    QList<HealStroke> heal;
    QList<MaskLayer> masks;
    ToneCurve curveRgb, curveRed, curveGreen, curveBlue;
    std::array<HslBand, 8> mixer{}; // in bandNames order
    CropSettings crop;

    DevelopSettings();

    static QStringList bandNames();
    static QStringList basicNames();
    static QStringList profileIds();
    static QStringList settingGroups();
    static QStringList lookGroups();
    static QString groupOf(const QString& name);

    double value(const QString& name) const;
    // Clamps to the setting's range; a value that is not finite becomes its default.
    bool setValue(const QString& name, double value);

    bool effectsAreDefault() const;
    bool colorIsDefault() const;
    bool isDefault() const;

    DevelopSettings colorOnly() const;
    DevelopSettings withGroupsFrom(const DevelopSettings& other, const QStringList& groups) const;
    DevelopSettings withChangeApplied(const DevelopSettings& before,
                                      const DevelopSettings& after) const;
    DevelopSettings scaledLook(double amount) const;
    DevelopSettings withGeometryOf(const DevelopSettings& other) const;

    // Stored form: sparse JSON of format version 1; no bytes for a neutral recipe.
    QJsonObject toJson() const;
    static DevelopSettings fromJson(const QJsonObject& object, bool* ok = nullptr);
    QByteArray toBytes() const;
    static DevelopSettings fromBytes(const QByteArray& bytes, bool* ok = nullptr);

    bool operator==(const DevelopSettings& other) const;
};

} // namespace brevo
