import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The library's large preview: the current photograph as large as the view
// allows, its name, place and marks, stepping buttons and a filmstrip. It
// holds no state: `info` is the current photograph's description.
Rectangle {
    id: loupe

    property var info: null
    readonly property bool has: info !== null && info !== undefined

    signal closeRequested

    color: Theme.photoWell

    Column {
        anchors.fill: parent

        Item {
            id: stage

            objectName: "loupeStage"
            width: parent.width
            height: parent.height - 1 - strip.height

            Item {
                id: area

                anchors.fill: parent
                anchors.margins: 18
                // Below the name and the Grid button, which would else lie over the photograph.
                anchors.topMargin: Math.max(header.y + header.height, gridButton.y + gridButton.height) + 8

                Image {
                    id: picture

                    readonly property int turn: loupe.has ? loupe.info.userRotation || 0 : 0
                    readonly property bool sideways: turn % 180 !== 0

                    objectName: "loupePicture"
                    anchors.centerIn: parent
                    width: sideways ? parent.height : parent.width
                    height: sideways ? parent.width : parent.height
                    rotation: turn
                    visible: loupe.has && !!loupe.info.thumb
                    source: loupe.has ? loupe.info.thumb || "" : ""
                    sourceSize: Qt.size(2048, 2048)
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    smooth: true
                    mipmap: true
                }

                // A photograph whose picture cannot be made is one the editor
                // cannot open either: the same card says so, and why.
                NoPictureCard {
                    objectName: "loupeProblem"
                    anchors.centerIn: parent
                    visible: loupe.has && !!loupe.info.thumb && picture.status === Image.Error
                    failed: true
                    detail: visible ? app.thumbnailProblem(loupe.info.thumb, picture.sourceSize.width) : ""
                }

                Column {
                    objectName: "loupeMessage"
                    anchors.centerIn: parent
                    spacing: 8
                    visible: loupe.has && !loupe.info.thumb

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 44
                        stroke: 1.1
                        name: loupe.has && loupe.info.missing ? "warning" : "photo"
                        color: loupe.has && loupe.info.missing ? Theme.danger : Theme.textFaint
                    }

                    Text {
                        objectName: "loupeMessageText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: loupe.has && loupe.info.missing ? "File not found" : "This file could not be decoded"
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                    }
                }
            }

            CIconButton {
                objectName: "previousButton"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "left"
                tip: "Previous (←)"
                enabled: app.photos.currentIndex > 0
                onClicked: app.photos.step(-1)
            }

            CIconButton {
                objectName: "nextButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "right"
                tip: "Next (→)"
                enabled: app.photos.currentIndex < app.photos.count - 1
                onClicked: app.photos.step(1)
            }

            CButton {
                id: gridButton

                objectName: "gridButton"
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 10
                text: "Grid"
                iconName: "library"
                tip: "Back to the grid (Space or Esc)"
                onClicked: loupe.closeRequested()
            }

            Row {
                id: header

                objectName: "loupeHeader"
                x: 14
                y: 14
                spacing: 10
                visible: loupe.has

                Text {
                    objectName: "loupeName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: loupe.has ? loupe.info.fileName || "" : ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                }

                Text {
                    objectName: "loupePosition"
                    anchors.verticalCenter: parent.verticalCenter
                    text: (app.photos.currentIndex + 1) + " of " + app.photos.count
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }

                RatingStars {
                    objectName: "loupeStars"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 14
                    value: loupe.has ? loupe.info.stars || 0 : 0
                    onChosen: stars => app.setStars(stars)
                }

                Rectangle {
                    objectName: "loupeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: loupe.has && !!loupe.info.colorLabel
                    width: 10
                    height: 10
                    radius: 5
                    color: Theme.labelColor(loupe.has ? loupe.info.colorLabel || "" : "")
                }

                Icon {
                    objectName: "loupeFlag"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: loupe.has && !!loupe.info.flag
                    size: 14
                    name: loupe.has && loupe.info.flag === -1 ? "close" : "flag"
                    color: loupe.has && loupe.info.flag === -1 ? Theme.danger : Theme.accent
                    filled: loupe.has && loupe.info.flag === 1
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.line
        }

        Filmstrip {
            id: strip

            width: parent.width
            height: implicitHeight
            live: loupe.visible
        }
    }
}
