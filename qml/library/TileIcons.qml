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

    readonly property string star: IconPaths.address("star", 10, 1.3, Theme.accent, true)
    readonly property string pick: icons.circle(Theme.raised, Theme.accent, 1, IconPaths.address("flag", 11, 1.8, Theme.accent, true))
    readonly property string reject: icons.circle(Theme.raised, Theme.danger, 1, IconPaths.address("close", 11, 1.8, Theme.danger, false))
    readonly property string edited: icons.circle(Theme.raised, Theme.lineStrong, 1, IconPaths.address("sliders", 11, 1.8, Theme.accent, false))
    // The rating pill with 1 to 5 lit stars of 10 px, 1 px apart, 5 px in.
    readonly property var pills: [1, 2, 3, 4, 5].map(n => icons.badge(64, 18, 9, Theme.raisedVeil, "transparent", 0, n, 11, 10, 5, 4, icons.star))
    // Keyed by label name, without inherited keys a stored label could name.
    readonly property var dots: {
        const out = Object.create(null);
        for (const name of Object.keys(Theme.labelColors))
            out[name] = icons.badge(12, 12, 6, Theme.labelColor(name), Theme.raised, 1.5, 0, 0, 0, 0, 0, icons.star);
        return out;
    }

    function hex(color) {
        return String(Qt.color(color)).slice(1);
    }

    // A rounded badge with its border inside its edge and `count` icons over it.
    function badge(w, h, radius, fill, border, borderWidth, count, step, size, x, y, icon) {
        return "image://icon/badge/" + w + "x" + h + "/" + radius + "/" + hex(fill) + "/" + hex(border) + "/" + borderWidth + "/" + count + "/" + step + "/" + size + "/" + x + "/" + y + "/" + icon.slice("image://icon/".length);
    }

    // A circle of 20 px with an 11 px icon in its middle, on whole pixels as
    // a centred item is placed.
    function circle(fill, border, borderWidth, icon) {
        return badge(20, 20, 10, fill, border, borderWidth, 1, 0, 11, 4, 4, icon);
    }
}
