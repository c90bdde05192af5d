import QtQuick
import Brevolinta
import "iconpaths.js" as IconPaths

// A named line icon drawn from SVG path data on a 24-unit grid. The lines keep
// `stroke` px at any size. The picture comes from the "icon" image provider,
// drawn once per look and shared by every icon of that look: a tile alone shows
// eight, and a canvas each would cost a texture and a paint per icon.
Item {
    id: root

    property string name
    property color color: Theme.text
    property real size: 18
    property real stroke: 1.6
    property bool filled: false
    // One table shared by every icon.
    readonly property var paths: IconPaths.paths
    readonly property string pathData: IconPaths.pathFor(name)
    // Line width in grid units, so that it is `stroke` px after scaling.
    readonly property real strokeUnits: size > 0 ? stroke * 24 / size : 0

    implicitWidth: size
    implicitHeight: size

    Image {
        objectName: "iconImage"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: root.size
        height: root.size
        visible: source != ""
        source: IconPaths.address(root.name, root.size, root.stroke, root.color, root.filled)
        sourceSize: Qt.size(Math.ceil(root.size), Math.ceil(root.size))
        cache: true
        smooth: true
    }
}
