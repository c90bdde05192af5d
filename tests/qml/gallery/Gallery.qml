import QtQuick
import QtQuick.Layouts
import Brevolinta

// Every control of the module on one sheet, for screenshots.
Rectangle {
    id: root

    property bool darkMode: true

    width: 1600
    height: 1000
    color: Theme.window

    // Pop-ups open once the window exists.
    Timer {
        running: true
        interval: 100
        onTriggered: {
            openCombo.popup.open();
            menu.popup(0, 0);
        }
    }

    Binding {
        target: Theme
        property: "dark"
        value: root.darkMode
    }

    Row {
        anchors.fill: parent

        Sidebar {
            height: parent.height
            current: "carousel"
        }

        Sidebar {
            height: parent.height
            current: "settings"
            collapsed: true
            hasProject: true
        }

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.line
        }

        Item {
            width: parent.width - 212 - 56 - 1
            height: parent.height

            Grid {
                id: icons

                x: Theme.pad
                y: Theme.pad
                columns: 10
                columnSpacing: 4
                rowSpacing: 4

                Repeater {
                    model: Object.keys(iconProbe.paths)

                    Column {
                        required property string modelData
                        required property int index

                        width: 62
                        spacing: 2

                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: parent.modelData
                            size: 24
                            filled: parent.modelData === "star" && parent.index % 2 === 0
                        }

                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: parent.modelData
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSmall - 2
                            color: Theme.textMuted
                        }
                    }
                }
            }

            Icon {
                id: iconProbe

                visible: false
            }

            Row {
                x: icons.x + icons.width + 24
                y: Theme.pad
                spacing: 10

                Repeater {
                    model: [12, 16, 24, 36]

                    Icon {
                        required property int modelData

                        name: "settings"
                        size: modelData
                        color: Theme.accent
                    }
                }

                Icon {
                    name: "star"
                    size: 36
                    filled: true
                    color: Theme.warning
                }

                Icon {
                    name: "warning"
                    size: 36
                    color: Theme.danger
                }
            }

            ColumnLayout {
                x: Theme.pad
                y: icons.y + icons.height + 24
                width: 620
                spacing: 14

                RowLayout {
                    spacing: Theme.gap

                    CButton {
                        text: "Import Photographs…"
                        iconName: "import"
                    }

                    CButton {
                        text: "Export"
                        primary: true
                    }

                    CButton {
                        text: "Delete"
                        danger: true
                        iconName: "trash"
                    }

                    CButton {
                        text: "Disabled"
                        enabled: false
                    }

                    CButton {
                        iconName: "more"
                        tip: "More"
                    }
                }

                RowLayout {
                    spacing: Theme.gap

                    CButton {
                        implicitHeight: 26
                        leftPadding: 8
                        rightPadding: 8
                        font.pixelSize: Theme.fontSmall
                        text: "<b>Small</b> & plain"
                    }

                    CIconButton {
                        iconName: "sidebar"
                    }

                    CIconButton {
                        iconName: "undo"
                    }

                    CIconButton {
                        iconName: "cursor"
                        active: true
                    }

                    CIconButton {
                        iconName: "redo"
                        enabled: false
                    }

                    CSegmented {
                        options: [{ label: "Dark", value: "dark" }, { label: "Light", value: "light" }, { label: "System", value: "system" }]
                        value: "light"
                    }

                    CSegmented {
                        options: [{ label: "Paint", value: false }, { label: "Erase", value: true }]
                        value: true
                        labelPadding: 18
                        fontSize: 11
                        accent: Theme.edActive
                        textOnAccent: Theme.edTextBright
                        trackColor: Theme.edBar
                    }
                }

                RowLayout {
                    spacing: Theme.gap

                    CTextField {
                        Layout.preferredWidth: 190
                        iconName: "search"
                        placeholderText: "Search projects"
                    }

                    CTextField {
                        id: focusedField

                        Layout.preferredWidth: 190
                        text: "<i>Wedding</i> 2024"
                        Component.onCompleted: forceActiveFocus()
                    }

                    CTextField {
                        Layout.preferredWidth: 120
                        implicitHeight: 24
                        iconName: "tag"
                        placeholderText: "Add a tag"
                    }
                }

                RowLayout {
                    spacing: Theme.gap

                    CComboBox {
                        id: openCombo

                        model: [{ label: "All photographs", value: "" }, { label: "Picks", value: "pick" }, { label: "<b>Rejects</b>", value: "reject" }, { label: "Unflagged photographs with a long name", value: "unflagged" }]
                        selectedValue: "pick"
                    }

                    CComboBox {
                        implicitWidth: 110
                        model: [{ label: "<b>html</b>", value: 1 }]
                    }

                    SaCombo {
                        id: saCombo

                        model: [{ label: "All photos", value: "all" }, { label: "Unused", value: "unused" }, { label: "Used", value: "used" }]
                        selectedValue: "unused"
                    }

                    Text {
                        text: "<b>not bold</b> · ★ — …"
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                    }
                }
            }

            Item {
                id: menuAnchor

                x: 660
                y: 330
                width: 1
                height: 1

                CMenu {
                    id: menu

                    CMenuItem {
                        text: "Show Grid"
                        checkable: true
                        checked: true
                        hint: "Ctrl+'"
                    }

                    CMenuItem {
                        text: "Show Guides"
                        checkable: true
                    }

                    CMenuSeparator {}

                    CMenuItem {
                        text: "Paste Settings"
                        hint: "Ctrl+Shift+V"
                        enabled: false
                    }

                    CMenuItem {
                        text: "<b>Bin</b> & a very long name that does not fit in the row"
                        hint: "Ctrl+I"
                        highlighted: true
                    }

                    CMenuItem {
                        text: "Delete"
                        hint: "⌫"
                    }
                }
            }

            Row {
                x: Theme.pad
                y: 640
                spacing: 12

                Rectangle {
                    width: 560
                    height: 320
                    color: "#ffffff"

                    SamplePhoto {
                        x: 12
                        y: 12
                        width: 330
                        height: 296
                        key: "abc"
                        slot: 0
                    }

                    SamplePhoto {
                        x: 354
                        y: 12
                        width: 194
                        height: 142
                        key: "abc"
                        slot: 1
                        radius: 8
                    }

                    SamplePhoto {
                        x: 354
                        y: 166
                        width: 92
                        height: 142
                        key: "abc"
                        slot: 2
                    }

                    SamplePhoto {
                        x: 456
                        y: 166
                        width: 92
                        height: 92
                        key: "abc"
                        slot: 3
                        radius: 46
                    }
                }

                Item {
                    width: 720 * 0.6
                    height: 400 * 0.6

                    SplashContent {
                        scale: 0.6
                        transformOrigin: Item.TopLeft
                        version: "0.2.16"
                        running: false
                    }
                }
            }
        }
    }
}
