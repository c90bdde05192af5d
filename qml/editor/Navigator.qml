import QtQuick
import Brevolinta

// The left panel's "Navigator": the whole developed photograph, the outline
// of what the canvas shows, and four zoom choices for the canvas.
Section {
    id: navigator

    // A photograph is loaded: the zoom choices act.
    property bool on: false

    title: "Navigator"

    headerExtra: Repeater {
        model: [
            { label: "FIT", action: "fit", value: 0 },
            { label: "FILL", action: "fill", value: 0 },
            { label: "100%", action: "percent", value: 100 },
            { label: "300%", action: "percent", value: 300 }
        ]

        Text {
            objectName: "zoom_" + modelData.label
            text: modelData.label
            font.pixelSize: 9
            color: choiceArea.containsMouse ? Theme.edTextLit : Theme.edText
            opacity: navigator.on ? 1 : 0.4

            MouseArea {
                id: choiceArea

                anchors.fill: parent
                anchors.margins: -3
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (navigator.on)
                        app.editor.view.requestZoom(modelData.action, modelData.value);
                }
            }
        }
    }

    Item {
        width: navigator.width
        height: 170

        Rectangle {
            anchors.fill: parent
            anchors.margins: 8
            color: Theme.edWell
            border.width: 1
            border.color: Theme.edBlack
        }

        PreviewItem {
            objectName: "navigatorPreview"
            anchors.fill: parent
            anchors.margins: 14
            editor: app.editor
            alwaysAfter: true
        }
    }
}
