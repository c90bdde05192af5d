import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The combo box of the interface.
ComboBase {
    id: control

    implicitWidth: 150
    implicitHeight: 30
    leftPadding: 10
    rightPadding: 26
    font.pixelSize: Theme.fontBody
    boxFill: hovered ? Theme.hover : Theme.raised
    boxBorder: activeFocus || popup.visible ? Theme.accent : Theme.line
    colorDuration: Theme.durationControl
    entryHeight: 28
    entryPadding: 10
    entryRadius: 4
    entryDuration: Theme.durationHighlight
    popupGap: 4
    popupWidth: width
    popupPadding: 4
    popupMaxHeight: 320
    popup.transformOrigin: Popup.Top

    indicator: Canvas {
        readonly property color stroke: Theme.textMuted

        x: control.width - width - 9
        y: (control.height - height) / 2
        width: 9
        height: 6
        onStrokeChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = 1.5;
            ctx.strokeStyle = stroke;
            ctx.beginPath();
            ctx.moveTo(1, 1);
            ctx.lineTo(width / 2, height - 1);
            ctx.lineTo(width - 1, 1);
            ctx.stroke();
        }
    }

    popup.enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.durationPopupIn
        }

        NumberAnimation {
            property: "scale"
            from: 0.97
            to: 1
            duration: Theme.durationPopupGrow
            easing.type: Easing.OutCubic
        }
    }

    popup.exit: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: Theme.durationPopupOut
        }
    }
}
