#pragma once

#include "developsettings.h"

#include <QStringView>

#include <span>

// The settings table of the development recipe: one row per scalar, in the
// order every walk uses (names list, stored form, tests, group copies, scaling).
namespace brevo::settings
{

struct ScalarRow {
    const char* name;
    double DevelopSettings::*member;
    double min;
    double max;
    double defaultValue;
    bool effects; // applied by the effects stage, else by the colour stage
    const char* group;

    double clamp(double v) const { return v < min ? min : (v > max ? max : v); }
};

std::span<const ScalarRow> scalarRows();
// The first row whose name matches exactly, or null.
const ScalarRow* findScalar(QStringView name);

} // namespace brevo::settings
