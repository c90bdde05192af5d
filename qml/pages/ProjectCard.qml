import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One recent project: cover, name, facts and when it changed. A click opens
// it; the hover buttons and the menu show its file or drop it from the list.
Rectangle {
    id: card

    required property string path
    required property string name
    required property string modified
    required property int photoCount
    required property string sizeLabel
    required property string cover
    required property bool exists
    readonly property bool isCurrent: app.hasProject && app.projectPath === path
    readonly property string factsText: !exists ? "Project file not found"
                                                : (photoCount === 1 ? "1 photo" : photoCount + " photos")
                                                  + (sizeLabel.length > 0 ? "  ·  " + sizeLabel : "")

    signal opened

    function open() {
        if (card.exists && app.openProject(card.path))
            card.opened();
    }

    radius: Theme.radiusLarge
    color: Theme.raised
    border.width: 1
    border.color: isCurrent ? Theme.accent : hover.hovered ? Theme.lineStrong : Theme.line

    HoverHandler {
        id: hover
    }

    // Below the hover buttons, so a press on one of them never reaches it.
    MouseArea {
        objectName: "cardArea"

        property point pressedAt

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => pressedAt = Qt.point(mouse.x, mouse.y)
        onClicked: mouse => {
            // A press that moved away is a drag, not a choice.
            const drag = Application.styleHints.startDragDistance;
            if (Math.abs(mouse.x - pressedAt.x) > drag || Math.abs(mouse.y - pressedAt.y) > drag)
                return;
            if (mouse.button === Qt.RightButton)
                menu.popup(mouse.x, mouse.y);
            else
                card.open();
        }
    }

    Rectangle {
        objectName: "coverWell"
        x: 6
        y: 6
        width: card.width - 12
        height: card.height - 84
        radius: 5
        color: Theme.photoWell
        clip: true

        Image {
            objectName: "coverImage"
            anchors.fill: parent
            visible: card.cover.length > 0
            source: card.cover
            sourceSize: Qt.size(640, 640)
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            opacity: card.exists ? 1 : 0.35
        }

        Icon {
            objectName: "coverIcon"
            anchors.centerIn: parent
            visible: card.cover.length === 0
            name: card.exists ? "album" : "warning"
            color: card.exists ? Theme.textFaint : Theme.danger
            size: 34
            stroke: 1.2
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 3

        Text {
            objectName: "nameText"
            width: parent.width
            text: card.name
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        Text {
            objectName: "factsText"
            width: parent.width
            text: card.factsText
            textFormat: Text.PlainText
            color: card.exists ? Theme.textMuted : Theme.danger
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }

        Text {
            objectName: "statusText"
            width: parent.width
            text: card.isCurrent ? "Open now" : "Modified " + card.modified
            textFormat: Text.PlainText
            color: card.isCurrent ? Theme.accent : Theme.textFaint
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    Row {
        objectName: "hoverButtons"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        spacing: 4
        visible: hover.hovered

        Rectangle {
            width: 30
            height: 30
            radius: Theme.radius
            color: Theme.raised
            visible: card.exists

            CIconButton {
                objectName: "revealButton"
                anchors.fill: parent
                iconName: "reveal"
                tip: "Show in File Manager"
                onClicked: app.revealInFinder(card.path)
            }
        }

        Rectangle {
            width: 30
            height: 30
            radius: Theme.radius
            color: Theme.raised

            CIconButton {
                objectName: "removeButton"
                anchors.fill: parent
                iconName: "close"
                tip: "Remove from this list (the project file is kept)"
                onClicked: app.removeRecent(card.path)
            }
        }
    }

    CMenu {
        id: menu

        objectName: "projectCardMenu"
        minimumWidth: 230

        CMenuItem {
            objectName: "menuOpen"
            text: "Open"
            enabled: card.exists
            onTriggered: card.open()
        }

        CMenuItem {
            objectName: "menuReveal"
            text: "Show in File Manager"
            enabled: card.exists
            onTriggered: app.revealInFinder(card.path)
        }

        CMenuSeparator {}

        CMenuItem {
            objectName: "menuRemove"
            text: "Remove from This List"
            onTriggered: app.removeRecent(card.path)
        }
    }
}
