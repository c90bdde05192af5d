import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The window's header: sidebar toggle, the project's name (renamed in place),
// its save state, undo and redo, and a menu of import, save, theme and
// settings. Everything it shows comes from `app`; it keeps no data.
Rectangle {
    id: bar

    signal importRequested
    signal settingsRequested

    // Leaving the field, Return and a save all apply the name; the field
    // keeps the keyboard but for Return, and a save leaves the typing as it is.
    function finishRename() {
        const typed = nameField.text;
        if (typed.trim() !== "" && project.ctl)
            project.ctl.projectName = typed;
        if (!nameField.handingIn)
            nameField.text = project.name;
    }

    function cancelRename() {
        nameField.text = project.name;
        nameField.focus = false;
    }

    implicitHeight: 48
    color: Theme.panel

    // What the bar reads of `app`, with the values of "no project" while
    // there is no controller.
    QtObject {
        id: project

        readonly property QtObject ctl: typeof app !== "undefined" && app ? app : null
        readonly property bool open: ctl ? ctl.hasProject : false
        readonly property string name: ctl ? ctl.projectName : ""
        readonly property string saveState: ctl ? ctl.saveState : "none"
        readonly property string saveError: ctl ? ctl.saveError : ""
        readonly property bool sidebarCollapsed: ctl ? ctl.sidebarCollapsed : false
        readonly property bool darkTheme: ctl ? ctl.darkTheme : true
    }

    Connections {
        target: project.ctl
        ignoreUnknownSignals: true

        function onProjectInfoChanged() {
            if (!nameField.holding && !nameField.handingIn)
                nameField.text = project.name;
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 12
        spacing: 8

        CIconButton {
            objectName: "sidebarButton"
            iconName: "sidebar"
            tip: project.sidebarCollapsed ? "Show sidebar labels (Ctrl+\\)" : "Collapse sidebar (Ctrl+\\)"
            onClicked: {
                if (project.ctl)
                    project.ctl.sidebarCollapsed = !project.sidebarCollapsed;
            }
        }

        CTextField {
            id: nameField

            objectName: "projectNameField"
            Layout.preferredWidth: Math.min(360, Math.max(120, contentWidth + 24))
            Layout.preferredHeight: 30
            visible: project.open
            leftPadding: 8
            rightPadding: 8
            font.pixelSize: 14
            font.weight: Font.DemiBold
            hoverEnabled: true
            ToolTip.visible: hovered && !activeFocus
            ToolTip.delay: Theme.toolTipDelayField
            ToolTip.text: "Rename project"
            onEditingFinished: bar.finishRename()
            onAccepted: focus = false
            Keys.onEscapePressed: bar.cancelRename()
            // Set, not bound: typing must not be overwritten by changes made
            // elsewhere, so the text follows `projectInfoChanged` explicitly.
            Component.onCompleted: text = project.name

            background: Rectangle {
                radius: Theme.radius
                color: nameField.activeFocus ? Theme.raised : nameField.hovered ? Theme.hover : "transparent"
                border.width: nameField.activeFocus ? 1 : 0
                border.color: Theme.accent
            }
        }

        Text {
            objectName: "noProjectText"
            visible: !project.open
            text: "No project open"
            font.pixelSize: Theme.fontBody
            color: Theme.textFaint
        }

        Row {
            id: saveRow

            readonly property bool failed: project.saveState === "error"
            readonly property bool saved: project.saveState === "saved"

            objectName: "saveState"
            visible: project.open
            spacing: 6

            Rectangle {
                objectName: "saveDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: saveRow.failed ? Theme.danger : saveRow.saved ? Theme.success : Theme.warning
            }

            Text {
                objectName: "saveLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 320)
                text: saveRow.failed ? "Save failed \u2014 " + project.saveError : saveRow.saved ? "Saved" : "Unsaved changes"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSmall
                color: saveRow.failed ? Theme.danger : Theme.textMuted
            }
        }

        Item {
            Layout.fillWidth: true
        }

        CIconButton {
            objectName: "undoButton"
            visible: project.open
            enabled: project.ctl ? project.ctl.canUndo : false
            iconName: "undo"
            tip: (project.ctl ? project.ctl.undoText : "Undo") + " (Ctrl+Z)"
            onClicked: project.ctl.undo()
        }

        CIconButton {
            objectName: "redoButton"
            visible: project.open
            enabled: project.ctl ? project.ctl.canRedo : false
            iconName: "redo"
            tip: (project.ctl ? project.ctl.redoText : "Redo") + " (Ctrl+Shift+Z)"
            onClicked: project.ctl.redo()
        }

        CIconButton {
            id: moreButton

            objectName: "moreButton"
            iconName: "more"
            tip: "Import, save, theme and settings"
            onClicked: moreMenu.visible ? moreMenu.close() : moreMenu.open()

            CMenu {
                id: moreMenu

                objectName: "moreMenu"
                x: moreButton.width - width
                minimumWidth: 230

                CMenuItem {
                    objectName: "importItem"
                    visible: project.open
                    height: visible ? implicitHeight : 0
                    text: "Import Photographs…"
                    hint: "Ctrl+I"
                    onTriggered: bar.importRequested()
                }

                CMenuItem {
                    objectName: "saveItem"
                    visible: project.open
                    height: visible ? implicitHeight : 0
                    enabled: project.saveState !== "saved"
                    text: "Save Now"
                    hint: "Ctrl+S"
                    onTriggered: project.ctl.save()
                }

                CMenuSeparator {
                    visible: project.open
                    height: visible ? implicitHeight : 0
                }

                CMenuItem {
                    objectName: "themeItem"
                    text: project.darkTheme ? "Light Theme" : "Dark Theme"
                    onTriggered: {
                        if (project.ctl)
                            project.ctl.themeMode = project.darkTheme ? "light" : "dark";
                    }
                }

                CMenuItem {
                    objectName: "settingsItem"
                    text: "Settings…"
                    hint: "Ctrl+,"
                    onTriggered: bar.settingsRequested()
                }
            }
        }
    }
}
