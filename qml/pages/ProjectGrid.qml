import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The recent projects as cards under a heading with their count, a search and
// a sort. The model filters and sorts itself and is shared by both pages, so a
// search or sort set here is in force on the other page too.
Column {
    id: grid

    readonly property int columns: Math.max(1, Math.floor(view.width / 250))

    signal projectOpened
    signal newProjectRequested
    signal openRequested

    spacing: 12

    Row {
        id: heading

        width: grid.width
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Recent projects"
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }

        Text {
            id: countText

            objectName: "countText"
            anchors.verticalCenter: parent.verticalCenter
            visible: app.recents.totalCount > 0
            text: app.recents.count === app.recents.totalCount ? String(app.recents.totalCount)
                                                               : app.recents.count + " of " + app.recents.totalCount
            color: Theme.textFaint
            font.pixelSize: Theme.fontBody
        }

        Item {
            height: 1
            width: Math.max(0, heading.width - x - search.width - sort.width - 2 * heading.spacing)
        }

        CTextField {
            id: search

            objectName: "searchField"
            width: 220
            iconName: "search"
            placeholderText: "Search projects"
            appliesAsTyped: true
            onTextChanged: app.recents.filterText = text
        }

        CComboBox {
            id: sort

            objectName: "sortCombo"
            width: 170
            model: [
                { label: "Recently opened", value: "opened" },
                { label: "Recently modified", value: "modified" },
                { label: "Name", value: "name" }
            ]
            selectedValue: app.recents.sortKey
            onActivated: app.recents.sortKey = currentValue
        }
    }

    GridView {
        id: view

        objectName: "projectView"
        width: grid.width
        height: grid.height - heading.height - grid.spacing
        visible: app.recents.count > 0
        model: app.recents
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: Math.floor(width / grid.columns)
        cellHeight: 232

        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            required property string path
            required property string name
            required property string modified
            required property int photoCount
            required property string sizeLabel
            required property string cover
            required property bool exists

            width: view.cellWidth
            height: view.cellHeight

            ProjectCard {
                width: parent.width - 14
                height: parent.height - 14
                path: parent.path
                name: parent.name
                modified: parent.modified
                photoCount: parent.photoCount
                sizeLabel: parent.sizeLabel
                cover: parent.cover
                exists: parent.exists
                onOpened: grid.projectOpened()
            }
        }
    }

    Item {
        objectName: "emptyState"
        width: grid.width
        height: view.height
        visible: app.recents.count === 0

        Column {
            anchors.centerIn: parent
            spacing: 14

            Icon {
                objectName: "emptyIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                name: app.recents.totalCount === 0 ? "album" : "search"
                size: 40
                stroke: 1.1
                color: Theme.textFaint
            }

            Text {
                objectName: "emptyTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: app.recents.totalCount === 0 ? "No projects yet"
                                                   : "No project matches “" + app.recents.filterText + "”"
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontTitle
            }

            Text {
                objectName: "emptyHint"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: app.recents.totalCount === 0
                text: "Create a project to start importing photographs."
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
            }

            Row {
                objectName: "emptyButtons"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: app.recents.totalCount === 0
                spacing: 8

                CButton {
                    objectName: "emptyNewButton"
                    text: "New Project"
                    iconName: "plus"
                    primary: true
                    onClicked: grid.newProjectRequested()
                }

                CButton {
                    objectName: "emptyOpenButton"
                    text: "Open Project…"
                    iconName: "folder"
                    onClicked: grid.openRequested()
                }
            }
        }
    }
}
