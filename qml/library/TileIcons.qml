pragma Singleton
import QtQuick
import Brevolinta
import "../controls/iconpaths.js" as IconPaths

// The addresses of the library tile's badge icons, made once for every tile:
// each tile reads them without building strings, so making tiles while the
// grid scrolls leaves the script heap little to collect.
QtObject {
    readonly property string star: IconPaths.address("star", 10, 1.3, Theme.accent, true)
    readonly property string pick: IconPaths.address("flag", 11, 1.8, Theme.accent, true)
    readonly property string reject: IconPaths.address("close", 11, 1.8, Theme.danger, false)
    readonly property string edited: IconPaths.address("sliders", 11, 1.8, Theme.accent, false)
}
