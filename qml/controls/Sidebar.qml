import QtQuick
import QtQuick.Layouts
import Brevolinta

// The strip of workspace places at the window's left edge. It only reports
// taps; the window decides where to go and binds `current` and `collapsed`.
Rectangle {
    id: root

    property string current: "home"
    property bool collapsed: false
    // Bound by the main window; read from the controller when there is one.
    property bool hasProject: typeof app !== "undefined" && app ? app.hasProject : false
    readonly property var built: [
        { page: "home", icon: "home", label: "Home" },
        { page: "library", icon: "library", label: "Library", needsProject: true },
        { page: "editor", icon: "sliders", label: "Photo Editor", needsProject: true },
        { page: "album", icon: "album", label: "Album", needsProject: true },
        { page: "social", icon: "carousel", label: "Carousel", needsProject: true },
        { page: "templates", icon: "template", label: "Templates" },
        { page: "history", icon: "history", label: "Export History", needsProject: true },
        { page: "projects", icon: "folder", label: "Projects" }
    ]

    signal navigate(string target)

    implicitWidth: collapsed ? 56 : 212
    width: implicitWidth
    color: Theme.panel
    clip: true

    Behavior on implicitWidth {
        NumberAnimation {
            duration: Theme.durationQuick
            easing.type: Easing.OutCubic
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 2

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 40

            Image {
                objectName: "sidebarLogo"
                x: root.collapsed ? (parent.width - width) / 2 : 6
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                source: "splash-logo.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }

            Text {
                x: 42
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.collapsed
                text: "Brevolinta"
                color: Theme.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                font.letterSpacing: 0.4
            }
        }

        Repeater {
            model: root.built

            NavItem {
                required property var modelData

                objectName: "nav_" + modelData.page
                Layout.fillWidth: true
                iconName: modelData.icon
                label: modelData.label
                selected: root.current === modelData.page || (modelData.page === "social" && root.current === "carousel")
                available: !modelData.needsProject || root.hasProject
                unavailableReason: "open a project first"
                collapsed: root.collapsed
                onTriggered: root.navigate(modelData.page)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        NavItem {
            objectName: "nav_settings"
            Layout.fillWidth: true
            iconName: "settings"
            label: "Settings"
            selected: root.current === "settings"
            collapsed: root.collapsed
            onTriggered: root.navigate("settings")
        }
    }
}
