import QtQuick
import Brevolinta

// The photo editor workspace. A stand-in until the page is built: it declares
// what the window connects to and shows only its name.
Item {
    id: page

    property bool active: false
    property bool navigationShown: false

    signal navigationRequested
    signal albumRequested
    signal libraryRequested
    signal exportRequested(string format)
    signal exportPresetRequested(string presetId)
    signal importPresetRequested

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Photo Editor"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }

    // Focus mode hides the window's chrome; this brings it back.
    CIconButton {
        objectName: "navigationButton"
        x: Theme.gap
        y: Theme.gap
        iconName: "sidebar"
        active: page.navigationShown
        tip: "Show navigation"
        onClicked: page.navigationRequested()
    }
}
