import QtQuick
import Brevolinta

// The small combo box of the album designer, in the designer greys.
ComboBase {
    id: control

    implicitWidth: 120
    implicitHeight: 22
    leftPadding: 8
    rightPadding: 22
    font.pixelSize: Theme.fontSmall
    boxFill: down || popup.visible ? Theme.saControlOn : Theme.saControl
    boxBorder: Theme.lineStrong
    boxRadius: 4
    entryHeight: 24
    entryPadding: 8
    popupGap: 2
    popupWidth: Math.max(width, 170)
    popupPadding: 3
    popupMaxHeight: 300
    popupRadius: 4

    indicator: Canvas {
        readonly property color stroke: Theme.text

        x: control.width - width - 7
        y: (control.height - height) / 2
        width: 8
        height: 10
        onStrokeChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = 1.3;
            ctx.strokeStyle = stroke;
            ctx.beginPath();
            ctx.moveTo(1, 4);
            ctx.lineTo(4, 1);
            ctx.lineTo(7, 4);
            ctx.moveTo(1, 6);
            ctx.lineTo(4, 9);
            ctx.lineTo(7, 6);
            ctx.stroke();
        }
    }
}
