import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One numeric adjustment: caption, track and value text. It reports the
// gesture (`moved` while it lasts, `committed` when it ends) and leaves the
// value to its host. The stacked layout puts caption and value above a full
// track; the editor row is one line with the caption in a column on the left.
Item {
    id: control

    property string label
    property real value: 0
    property real from: -100
    property real to: 100
    property real step: 1
    property int decimals: 0
    property real defaultValue: 0
    property color accent: Theme.accent
    property string suffix
    property string valueText
    property bool signed: true
    property color labelColor: Theme.textMuted
    property color valueColor: Theme.text
    property color valueIdleColor: Theme.textFaint
    // Editor row: a caption colour that replaces the row's own while it is not
    // transparent (a row lights its caption while the slider keys drive it).
    property color rowLabelColor: "transparent"
    property var trackColors: []
    property bool editorRow: false
    readonly property real rowLabelRight: 0.265 * width
    readonly property real rowTrackX: 0.29 * width
    readonly property real rowTrackWidth: 0.43 * width
    readonly property real rowValueRight: 0.885 * width
    readonly property bool atDefault: value === defaultValue
    readonly property bool shaded: trackColors.length >= 2

    signal moved(real value)
    signal committed

    function rowNumber(v: real): string {
        const sign = !control.signed || v === 0 ? "" : v > 0 ? "+ " : "\u2013 ";
        return sign + Numbers.fixed(Math.abs(v), control.decimals) + control.suffix;
    }

    function stackedNumber(v: real): string {
        return (control.signed && v > 0 ? "+" : "") + Numbers.fixed(v, control.decimals) + control.suffix;
    }

    function reset() {
        if (control.atDefault)
            return;
        control.moved(control.defaultValue);
        control.committed();
    }

    implicitWidth: 240
    implicitHeight: editorRow ? 21 : 38

    Text {
        id: caption

        objectName: "sliderLabel"
        x: control.editorRow ? control.rowLabelRight - width : 0
        y: control.editorRow ? (control.height - height) / 2 : 0
        text: control.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSmall
        color: !control.editorRow ? control.labelColor
             : control.rowLabelColor.a > 0 ? control.rowLabelColor
             : control.atDefault ? Theme.edText : Theme.edTextBright
        ToolTip.visible: resetArea.containsMouse
        ToolTip.delay: Theme.toolTipDelayHint
        ToolTip.text: "Double-click to reset"

        MouseArea {
            id: resetArea

            anchors.fill: parent
            hoverEnabled: true
            onDoubleClicked: control.reset()
        }
    }

    Text {
        objectName: "sliderValue"
        x: (control.editorRow ? control.rowValueRight : control.width) - width
        y: control.editorRow ? (control.height - height) / 2 : 0
        text: control.valueText !== "" ? control.valueText
            : control.editorRow ? control.rowNumber(control.value) : control.stackedNumber(control.value)
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSmall
        color: control.editorRow ? (control.atDefault ? Theme.edText : Theme.edTextBright)
                                 : (control.atDefault ? control.valueIdleColor : control.valueColor)
    }

    Slider {
        id: slider

        objectName: "sliderTrack"
        x: control.editorRow ? control.rowTrackX : 0
        y: control.editorRow ? 0 : control.height - height
        width: control.editorRow ? control.rowTrackWidth : control.width
        height: control.editorRow ? control.height : 20
        padding: 0
        from: control.from
        to: control.to
        stepSize: control.step
        snapMode: Slider.SnapAlways
        hoverEnabled: true
        onMoved: control.moved(value)
        // Pointer releases and the release of an arrow key both end a press.
        onPressedChanged: {
            if (!pressed)
                control.committed();
        }
        // Slider ends a press at the release of any key; a shortcut typed during
        // a drag (Ctrl+S) would end it there and leave the rest uncommitted.
        Keys.onReleased: event => {
            const stepKeys = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_PageUp,
                              Qt.Key_PageDown, Qt.Key_Home, Qt.Key_End];
            event.accepted = !stepKeys.includes(event.key);
        }

        background: Item {
            Rectangle {
                objectName: "sliderBand"
                y: (parent.height - height) / 2
                width: parent.width
                height: control.shaded ? 4 : 3
                radius: height / 2
                color: control.editorRow ? Theme.edTrack : Theme.lineStrong
                gradient: control.shaded ? bandGradient : null
            }

            Rectangle {
                readonly property real origin: Math.max(0, Math.min(1, (control.defaultValue - control.from) / (control.to - control.from)))

                objectName: "sliderFill"
                visible: !control.editorRow && !control.shaded
                x: Math.min(origin, slider.visualPosition) * parent.width
                y: (parent.height - height) / 2
                width: Math.abs(origin - slider.visualPosition) * parent.width
                height: 3
                radius: 1.5
                color: control.accent
            }

            Gradient {
                id: bandGradient

                orientation: Gradient.Horizontal

                GradientStop {
                    position: 0
                    color: control.shaded ? control.trackColors[0] : "transparent"
                }

                GradientStop {
                    position: 1
                    color: control.shaded ? control.trackColors[1] : "transparent"
                }
            }
        }

        handle: Rectangle {
            objectName: "sliderHandle"
            x: slider.visualPosition * (slider.width - width)
            y: (slider.height - height) / 2
            width: control.editorRow ? (slider.pressed ? 10 : 9) : (slider.pressed ? 16 : slider.hovered ? 15 : 13)
            height: width
            radius: width / 2
            color: control.editorRow ? (slider.pressed ? Theme.edTextBright : Theme.edThumb)
                                     : (slider.pressed ? control.accent : Theme.text)
            border.width: slider.visualFocus ? 2 : 0
            border.color: control.accent

            Behavior on width {
                NumberAnimation {
                    duration: Theme.durationControl
                    easing.type: Easing.OutCubic
                }
            }
        }
    }

    // While held, the track follows the pointer only; the host's value
    // reaches the handle when the press ends.
    Binding {
        target: slider
        property: "value"
        value: control.value
        when: !slider.pressed
        restoreMode: Binding.RestoreNone
    }
}
