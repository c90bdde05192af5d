import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A corner warning of the histogram, lit while pixels clip at that end;
// a click shows or hides the clipped pixels on the picture.
Canvas {
    id: triangle

    property bool atRight: false
    property bool lit: false
    property color tint: "white"
    property string name
    readonly property string tip: name + (app.editor.showClipping ? ": showing on the picture (J)" : ": click to show on the picture (J)")

    width: 14
    height: 12
    onLitChanged: requestPaint()
    onTintChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.fillStyle = lit ? tint : "#555a63";
        ctx.beginPath();
        ctx.moveTo(0, 0);
        ctx.lineTo(14, 0);
        ctx.lineTo(atRight ? 14 : 0, 12);
        ctx.closePath();
        ctx.fill();
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        ToolTip.visible: containsMouse
        ToolTip.delay: Theme.toolTipDelayIcon
        ToolTip.text: triangle.tip
        onClicked: app.editor.showClipping = !app.editor.showClipping
    }
}
