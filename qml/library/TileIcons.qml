pragma Singleton
import QtQuick
import Brevolinta
import "../controls/iconpaths.js" as IconPaths

// The addresses of the library tile's badges, made once for every tile: each
// tile reads them without building strings, so making tiles while the grid
// scrolls leaves the script heap little to collect. A badge with its marks is
// one picture, so that every tile's badges come from one texture and draw
// together.
QtObject {
    id: icons

    readonly property string star: IconPaths.iconId("star", 10, 1.3, Theme.accent, true)
    readonly property string pick: icons.circle(Theme.accent, IconPaths.iconId("flag", 11, 1.8, Theme.accent, true))
    readonly property string reject: icons.circle(Theme.danger, IconPaths.iconId("close", 11, 1.8, Theme.danger, false))
    readonly property string edited: icons.circle(Theme.lineStrong, IconPaths.iconId("sliders", 11, 1.8, Theme.accent, false))
    readonly property string recipeUnread: icons.circle(Theme.danger, IconPaths.iconId("warning", 11, 1.8, Theme.danger, false))
    // The rating pill with 1 to 5 lit stars of 10 px, 1 px apart, 5 px in.
    readonly property var pills: [1, 2, 3, 4, 5].map(n => IconPaths.badge(64, 18, 9, Theme.raisedVeil, "transparent", 0, n, 11, 10, 5, 4, icons.star))
    // Keyed by label name, without inherited keys a stored label could name.
    readonly property var dots: {
        const out = Object.create(null);
        for (const name of Object.keys(Theme.labelColors))
            out[name] = IconPaths.badge(12, 12, 6, Theme.labelColor(name), Theme.raised, 1.5, 0, 0, 0, 0, 0, icons.star);
        return out;
    }

    // A raised circle of 20 px with a 1 px border and an 11 px icon in its
    // middle, on whole pixels as a centred item is placed.
    function circle(border, icon) {
        return IconPaths.badge(20, 20, 10, Theme.raised, border, 1, 1, 0, 11, 4, 4, icon);
    }
}
