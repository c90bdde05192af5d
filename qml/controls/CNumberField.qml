import QtQuick
import Brevolinta

// A typed number with an optional caption and unit. It reports a finished,
// clamped number that differs from `value` and otherwise shows `value` again.
Row {
    id: control

    property string label
    property real value: 0
    property int decimals: 1
    property real minimum: -100000
    property real maximum: 100000
    property string suffix
    property real fieldWidth: 64

    signal edited(real value)

    function shown(): string {
        return Numbers.fixed(control.value, control.decimals);
    }

    function finish() {
        const typed = Numbers.parse(input.text);
        if (!isNaN(typed)) {
            const clamped = Math.max(control.minimum, Math.min(control.maximum, typed));
            if (Math.abs(clamped - control.value) > 1e-9)
                control.edited(clamped);
        }
        // Handed in for a save, the number is still being typed.
        if (!input.handingIn)
            input.text = Qt.binding(control.shown);
    }

    spacing: 6

    Text {
        objectName: "numberLabel"
        height: input.height
        visible: control.label !== ""
        text: control.label
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.fontSmall
        color: Theme.textMuted
    }

    CTextField {
        id: input

        objectName: "numberInput"
        width: control.fieldWidth
        implicitHeight: 26
        horizontalAlignment: TextInput.AlignRight
        text: control.shown()
        onEditingFinished: control.finish()
    }

    Text {
        objectName: "numberSuffix"
        height: input.height
        visible: control.suffix !== ""
        text: control.suffix
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.fontSmall
        color: Theme.textFaint
    }
}
