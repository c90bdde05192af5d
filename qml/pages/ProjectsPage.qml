import QtQuick
import QtQuick.Layouts
import Brevolinta

// The open project's facts and the commands that act on it as a whole, above
// the recent projects. Each command is one call of `app`, which reports back.
Item {
    id: page

    component Key: Text {
        color: Theme.textFaint
        font.pixelSize: Theme.fontBody
    }

    component Value: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontBody
        elide: Text.ElideMiddle
    }

    signal newProjectRequested
    signal openRequested
    signal saveAsRequested
    signal projectOpened

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.padLarge
        anchors.rightMargin: Theme.padLarge
        anchors.topMargin: Theme.padLarge
        spacing: 22

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                text: "Projects"
                color: Theme.text
                font.pixelSize: Theme.fontDisplay
                font.weight: Font.DemiBold
            }

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "newButton"
                text: "New Project"
                iconName: "plus"
                primary: true
                onClicked: page.newProjectRequested()
            }

            CButton {
                objectName: "openButton"
                text: "Open Project…"
                iconName: "folder"
                onClicked: page.openRequested()
            }
        }

        Rectangle {
            objectName: "projectCard"
            Layout.fillWidth: true
            Layout.preferredHeight: facts.height + 32
            visible: app.hasProject
            radius: Theme.radiusLarge
            color: Theme.panel
            border.width: 1
            border.color: Theme.line

            Column {
                id: facts

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 14

                Text {
                    text: "OPEN PROJECT"
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                }

                Text {
                    objectName: "cardName"
                    width: parent.width
                    text: app.projectName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontHeading
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }

                GridLayout {
                    width: parent.width
                    columns: 2
                    columnSpacing: 18
                    rowSpacing: 6

                    Key {
                        text: "Album size"
                    }

                    Value {
                        objectName: "albumSizeValue"
                        text: app.albumSummary
                    }

                    Key {
                        text: "Photographs"
                    }

                    Value {
                        objectName: "photosValue"
                        text: app.photos.totalCount + (app.photos.missingCount > 0 ? "  (" + app.photos.missingCount
                                                                                + " missing)" : "")
                        color: app.photos.missingCount > 0 ? Theme.danger : Theme.text
                    }

                    Key {
                        text: "Created"
                    }

                    Value {
                        objectName: "createdValue"
                        text: app.projectCreated
                    }

                    Key {
                        text: "Last saved"
                    }

                    Value {
                        objectName: "savedValue"
                        text: app.projectModified
                    }

                    Key {
                        text: "File"
                    }

                    Value {
                        objectName: "fileValue"
                        text: app.projectPath
                    }
                }

                Flow {
                    objectName: "commands"
                    width: parent.width
                    spacing: 8

                    CButton {
                        objectName: "saveButton"
                        text: "Save"
                        enabled: app.saveState !== "saved"
                        onClicked: app.save()
                    }

                    CButton {
                        objectName: "saveAsButton"
                        text: "Save As…"
                        tip: "Continue working in a copy at a new location (Ctrl+Shift+S)"
                        onClicked: page.saveAsRequested()
                    }

                    CButton {
                        objectName: "duplicateButton"
                        text: "Duplicate"
                        iconName: "copy"
                        tip: "Write an independent copy next to this project"
                        onClicked: app.duplicateProject()
                    }

                    CButton {
                        objectName: "backupButton"
                        text: "Back Up Now"
                        iconName: "shield"
                        tip: "Write a snapshot to the backups folder"
                        onClicked: app.backupProject()
                    }

                    CButton {
                        objectName: "showBackupsButton"
                        text: "Show Backups"
                        onClicked: app.revealBackups()
                    }

                    CButton {
                        objectName: "revealButton"
                        text: "Show in File Manager"
                        iconName: "reveal"
                        onClicked: app.revealInFinder(app.projectPath)
                    }

                    CButton {
                        objectName: "closeButton"
                        text: "Close Project"
                        tip: "Saves, then closes"
                        onClicked: app.closeProject()
                    }
                }
            }
        }

        ProjectGrid {
            Layout.fillWidth: true
            Layout.fillHeight: true
            onProjectOpened: page.projectOpened()
            onNewProjectRequested: page.newProjectRequested()
            onOpenRequested: page.openRequested()
        }
    }
}
