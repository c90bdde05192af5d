import QtQuick

// A part of the editor panel kept in a file of its own. The part uses the
// panel's inline components, so the panel may only load it by address: a
// file the panel named as a type could not name the panel back.
Loader {
    property string file
    // The panel, handed to the part as its `panel`.
    property Item host

    width: parent ? parent.width : 0
    Component.onCompleted: setSource(Qt.resolvedUrl(file), { panel: host })
}
