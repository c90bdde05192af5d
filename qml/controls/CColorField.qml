import QtQuick
import Brevolinta

// A colour choice: twelve swatches, and a field for any other "#rrggbb" code.
// It reports the choice with `chosen` and leaves `value` to its host.
Item {
    id: control

    property string value: "#ffffff"
    readonly property var swatches: ["#ffffff", "#f4efe6", "#d8d4cc", "#9a9a96", "#4a4a4a", "#1c1c1c", "#000000", "#c8a46c", "#8a6424", "#7a2f2a", "#2f4a3a", "#2a3d5a"]

    signal chosen(string color)

    function finish() {
        const typed = code.text.trim();
        if (/^#[0-9a-fA-F]{6}$/.test(typed) && typed.toLowerCase() !== control.value.toLowerCase())
            control.chosen(typed.toLowerCase());
        // Handed in for a save, the code is still being typed.
        if (!code.handingIn)
            code.text = Qt.binding(() => control.value);
    }

    // One line of swatches unless the host gives another width.
    implicitWidth: swatches.length * 25 - 5
    implicitHeight: column.height

    Column {
        id: column

        width: control.width
        spacing: 6

        Flow {
            width: column.width
            spacing: 5

            Repeater {
                model: control.swatches

                Rectangle {
                    required property string modelData
                    readonly property bool current: modelData === control.value.toLowerCase()

                    objectName: "swatch_" + modelData
                    width: 20
                    height: 20
                    radius: 4
                    color: modelData
                    border.width: current ? 2 : 1
                    border.color: current ? Theme.accent : Theme.lineStrong

                    TapHandler {
                        onTapped: control.chosen(parent.modelData)
                    }
                }
            }
        }

        Row {
            spacing: 6

            Rectangle {
                objectName: "colorSample"
                width: 26
                height: 26
                radius: 4
                color: control.value
                border.width: 1
                border.color: Theme.lineStrong
            }

            CTextField {
                id: code

                objectName: "colorInput"
                width: 96
                implicitHeight: 26
                text: control.value
                onEditingFinished: control.finish()
            }
        }
    }
}
