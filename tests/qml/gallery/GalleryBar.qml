import QtQuick
import Brevolinta

// A top bar over its own stand-in controller, so that one scene can show the
// bar in several project states.
Item {
    id: root

    property bool hasProject: true
    property string projectName: "Wedding of Anna & Luca"
    property string saveState: "saved"
    property string saveError
    property bool canUndo: false

    implicitWidth: 900
    implicitHeight: 49

    QtObject {
        id: app

        property bool hasProject: root.hasProject
        property string projectName: root.projectName
        property string saveState: root.saveState
        property string saveError: root.saveError
        property bool canUndo: root.canUndo
        property bool canRedo: false
        property string undoText: root.canUndo ? "Undo Set Rating" : "Undo"
        property string redoText: "Redo"
        property bool sidebarCollapsed: false
        property bool darkTheme: Theme.dark
        property string themeMode: "system"

        signal projectInfoChanged
    }

    TopBar {
        width: root.width
    }

    Rectangle {
        y: 48
        width: root.width
        height: 1
        color: Theme.line
    }
}
