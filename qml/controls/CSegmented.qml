import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// Mutually exclusive choices in one track. It shows `value` and reports a
// pick by `chosen`; the user of the control writes the value back.
Rectangle {
    id: root

    property var options: []
    property var value
    property color accent: Theme.accent
    property color textOnAccent: Theme.onAccent
    property color trackColor: Theme.raised
    property int labelPadding: 24
    property int fontSize: Theme.fontBody

    signal chosen(var value)

    implicitWidth: row.width + 4
    implicitHeight: 30
    radius: Theme.radius
    color: trackColor
    border.width: 1
    border.color: Theme.line

    Row {
        id: row

        anchors.centerIn: parent

        Repeater {
            model: root.options

            AbstractButton {
                id: segment

                required property var modelData
                // Strict: the bool false never matches the text "false".
                readonly property bool current: root.value === modelData.value

                objectName: "segment_" + modelData.label
                implicitWidth: label.implicitWidth + root.labelPadding
                implicitHeight: 26
                hoverEnabled: true
                onClicked: root.chosen(modelData.value)

                contentItem: Text {
                    id: label

                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: root.fontSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: segment.current ? root.textOnAccent : segment.hovered ? Theme.text : Theme.textMuted
                }

                background: Rectangle {
                    radius: Theme.radius - 2
                    color: segment.current ? root.accent : "transparent"

                    Behavior on color {
                        ColorAnimation {
                            duration: Theme.durationSegment
                        }
                    }
                }
            }
        }
    }
}
