import QtQuick
import QtQuick.Layouts
import Brevolinta

// The home page: the ways into a project, a card for the open one, the long
// work running and the recent projects. Every action is a signal the window answers.
Item {
    id: page

    readonly property bool narrow: width < 1000

    signal newProjectRequested
    signal openRequested
    signal importRequested
    signal projectOpened

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.padLarge
        anchors.rightMargin: Theme.padLarge
        anchors.topMargin: Theme.padLarge
        spacing: 22

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 80
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    text: "Brevolinta"
                    color: Theme.text
                    font.pixelSize: Theme.fontDisplay
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.2
                    elide: Text.ElideRight
                }

                Text {
                    Layout.fillWidth: true
                    text: "Your Photos. Your Story. Perfectly Designed."
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    elide: Text.ElideRight
                }
            }

            CButton {
                objectName: "newButton"
                text: "New Project"
                iconName: "plus"
                primary: true
                tip: "Create a project (Ctrl+N)"
                onClicked: page.newProjectRequested()
            }

            CButton {
                objectName: "openButton"
                text: page.narrow ? "Open…" : "Open Project…"
                iconName: "folder"
                tip: "Open a .brevobook file (Ctrl+O)"
                onClicked: page.openRequested()
            }

            CButton {
                objectName: "importButton"
                text: page.narrow ? "Import…" : "Import Photos…"
                iconName: "import"
                enabled: app.hasProject
                tip: app.hasProject ? "Import into “" + app.projectName + "” (Ctrl+I)" : "Create or open a project first"
                onClicked: page.importRequested()
            }
        }

        Rectangle {
            objectName: "projectCard"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            visible: app.hasProject
            radius: Theme.radiusLarge
            color: Theme.panel
            border.width: 1
            border.color: Theme.line

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 14

                Rectangle {
                    Layout.preferredWidth: 3
                    Layout.preferredHeight: 30
                    radius: 1.5
                    color: Theme.accent
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3

                    Text {
                        objectName: "cardName"
                        Layout.fillWidth: true
                        text: app.projectName
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "cardDetails"
                        Layout.fillWidth: true
                        text: (app.photos.totalCount === 1 ? "1 photo" : app.photos.totalCount + " photos") + "  ·  "
                              + app.albumSummary
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                }

                CButton {
                    objectName: "openLibraryButton"
                    text: "Open Library"
                    iconName: "library"
                    onClicked: page.projectOpened()
                }
            }
        }

        // The long work under way, which Close Project, Open and New ask about.
        Text {
            objectName: "runningWork"
            Layout.fillWidth: true
            visible: app.longWork.running
            text: app.longWork.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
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
