import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The histogram of the developed picture with its clipping warnings, the
// colour under the pointer and a RAW file's capture summary, over the row of
// capture facts with the "Original Photo" box. Dragging across the histogram
// moves the tone value that governs the part of it under the pointer.
Column {
    id: block

    required property PanelState panel
    readonly property var histogram: app.editor.histogram ?? ({})
    // The clipping warnings, laid over the box's top corners.
    property alias corners: box.data

    Item {
        id: box

        objectName: "histogramBox"
        width: block.width
        height: block.panel.histogramOpen ? 118 : 0
        visible: block.panel.histogramOpen
        clip: true

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: point => histogramMenu.popup(point.position.x, point.position.y)
        }

        Rectangle {
            x: 8
            y: 8
            width: box.width - 16
            height: box.height - 12
            radius: 2
            color: Theme.edWell
            border.width: 1
            border.color: Theme.edBlack
        }

        Canvas {
            id: histogramCanvas

            // The count drawn at full height: one channel or the luminance by
            // its own tallest level, the three channels together by one scale.
            function chosenTop(map: var, mode: string): real {
                let top = 1;
                if (mode === "luma") {
                    top = map.lMax ?? 1;
                } else if (mode === "red" || mode === "green" || mode === "blue") {
                    const counts = map[mode[0]] ?? [];
                    for (let i = 3; i <= 252 && i < counts.length; ++i)
                        top = Math.max(top, counts[i]);
                } else {
                    top = map.max ?? 1;
                }
                return Math.max(1, top);
            }

            function fill(ctx: var, counts: var, top: real, color: string) {
                ctx.fillStyle = color;
                ctx.beginPath();
                ctx.moveTo(0, height);
                for (let i = 0; i < 256; ++i)
                    ctx.lineTo(i / 255 * width, height - Math.min(1, Math.sqrt((counts[i] ?? 0) / top)) * height);
                ctx.lineTo(width, height);
                ctx.closePath();
                ctx.fill();
            }

            objectName: "histogramCanvas"
            // Drawn with the scene, not on a thread of its own: Qt's canvas
            // thread can still be drawing for a window that is being deleted.
            x: 24
            y: 20
            width: box.width - 48
            height: box.height - 40
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                const map = block.histogram;
                if (!block.panel.on || !map.r)
                    return;
                const mode = block.panel.histogramMode;
                const top = chosenTop(map, mode);
                ctx.globalCompositeOperation = "lighter";
                switch (mode) {
                case "luma":
                    fill(ctx, map.l ?? [], top, "rgba(225,225,230,0.80)");
                    break;
                case "red":
                    fill(ctx, map.r, top, "rgba(220,70,70,0.80)");
                    break;
                case "green":
                    fill(ctx, map.g ?? [], top, "rgba(60,190,90,0.80)");
                    break;
                case "blue":
                    fill(ctx, map.b ?? [], top, "rgba(70,110,235,0.80)");
                    break;
                default:
                    fill(ctx, map.r, top, "rgba(220,70,70,0.60)");
                    fill(ctx, map.g ?? [], top, "rgba(60,190,90,0.60)");
                    fill(ctx, map.b ?? [], top, "rgba(70,110,235,0.60)");
                }
            }
            onVisibleChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()

            Connections {
                target: app.editor

                function onPreviewChanged() {
                    histogramCanvas.requestPaint();
                }
            }

            Connections {
                target: block.panel

                function onHistogramModeChanged() {
                    histogramCanvas.requestPaint();
                }

                function onOnChanged() {
                    histogramCanvas.requestPaint();
                }
            }
        }

        Item {
            id: zones

            readonly property var names: ["blacks", "shadows", "exposure", "highlights", "whites"]
            readonly property var labels: ["Blacks", "Shadows", "Exposure", "Highlights", "Whites"]
            readonly property var ranges: [100, 100, 5, 100, 100]
            property int hover: -1
            property int dragging: -1
            property real baseValue: 0
            property real pressX: 0

            function zoneAt(x: real): int {
                return Math.max(0, Math.min(4, Math.floor(x / width * 5)));
            }

            function valueText(zone: int): string {
                const value = block.panel.v[names[zone]];
                if (value === undefined)
                    return "";
                return zone === 2 ? Numbers.fixed(value, 2) : String(Math.round(value));
            }

            objectName: "histogramZones"
            x: histogramCanvas.x
            y: histogramCanvas.y
            width: histogramCanvas.width
            height: histogramCanvas.height

            Rectangle {
                visible: zones.hover >= 0 && block.panel.on
                x: zones.hover * zones.width / 5
                width: zones.width / 5
                height: zones.height
                radius: 4
                color: zones.dragging >= 0 ? "#33ffffff" : "#1fffffff"
            }

            Text {
                objectName: "zoneLabel"
                visible: zones.hover >= 0 && block.panel.on
                x: Math.max(0, Math.min(zones.width - width, (zones.hover + 0.5) * zones.width / 5 - width / 2))
                y: zones.height - 2 - height
                text: zones.hover >= 0 ? zones.labels[zones.hover] + " " + zones.valueText(zones.hover) : ""
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Theme.edTextBright
            }

            MouseArea {
                objectName: "histogramDrag"
                anchors.fill: parent
                enabled: block.panel.on
                hoverEnabled: true
                cursorShape: Qt.SizeHorCursor
                onPressed: mouse => {
                    const zone = zones.zoneAt(mouse.x);
                    zones.dragging = zone;
                    zones.hover = zone;
                    zones.baseValue = block.panel.v[zones.names[zone]] ?? 0;
                    zones.pressX = mouse.x;
                }
                onPositionChanged: mouse => {
                    if (zones.dragging < 0) {
                        zones.hover = zones.zoneAt(mouse.x);
                        return;
                    }
                    const range = zones.ranges[zones.dragging];
                    const next = zones.baseValue + (mouse.x - zones.pressX) / (zones.width / 2) * range;
                    app.editor.setValue(zones.names[zones.dragging], Math.max(-range, Math.min(range, next)));
                }
                onReleased: {
                    if (zones.dragging >= 0)
                        app.editor.commit(zones.labels[zones.dragging]);
                    zones.dragging = -1;
                }
                onEntered: {
                    if (zones.dragging < 0)
                        zones.hover = zones.zoneAt(mouseX);
                }
                onExited: {
                    if (zones.dragging < 0)
                        zones.hover = -1;
                }
                onDoubleClicked: mouse => {
                    // The second press began a drag from the old value: a move
                    // before the release must not bring that value back.
                    zones.dragging = -1;
                    const zone = zones.zoneAt(mouse.x);
                    app.editor.setValue(zones.names[zone], 0);
                    app.editor.commit(zones.labels[zone]);
                }
            }
        }

        Row {
            objectName: "colorReadout"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            spacing: 10
            visible: block.panel.on && block.panel.readout.r !== undefined

            Repeater {
                model: [{ key: "r", color: "#e8736b" }, { key: "g", color: "#6fd08c" }, { key: "b", color: "#6a9bff" }]

                Text {
                    required property var modelData
                    readonly property var value: block.panel.readout[modelData.key]

                    text: modelData.key.toUpperCase() + " " + (value === undefined ? "" : Numbers.fixed(value, 1))
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Medium
                    color: modelData.color
                }
            }

            Text {
                text: "%"
                font.pixelSize: Theme.fontSmall
                color: Theme.edText
            }
        }

        Text {
            anchors.centerIn: parent
            visible: !block.panel.on
            text: "Histogram"
            font.pixelSize: Theme.fontSmall
            color: Theme.edText
        }

        Text {
            objectName: "rawSummary"
            anchors.horizontalCenter: parent.horizontalCenter
            y: box.height - 30
            visible: block.panel.on && text !== ""
            text: app.editor.rawInfo?.summary ?? ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSmall
            color: Theme.edText
        }

        CMenu {
            id: histogramMenu

            objectName: "histogramMenu"
            minimumWidth: 170

            Repeater {
                model: [{ id: "rgb", label: "RGB" }, { id: "luma", label: "Luminosity" }, { id: "red", label: "Red" },
                    { id: "green", label: "Green" }, { id: "blue", label: "Blue" }]

                CMenuItem {
                    required property var modelData

                    text: modelData.label
                    checkable: true
                    checked: block.panel.histogramMode === modelData.id
                    onTriggered: block.panel.histogramMode = modelData.id
                }
            }
        }
    }

    Item {
        id: shotRow

        readonly property var shot: app.editor.shotInfo ?? ({})

        objectName: "shotInfoRow"
        width: block.width
        height: block.panel.histogramOpen ? 40 : 0
        visible: block.panel.histogramOpen
        clip: true

        Row {
            x: 10
            y: 2
            width: parent.width - 20

            Repeater {
                model: ["iso", "focal", "aperture", "shutter"]

                Text {
                    required property string modelData
                    required property int index

                    objectName: "shot_" + modelData
                    width: parent.width / 4
                    horizontalAlignment: index === 0 ? Text.AlignLeft : index === 3 ? Text.AlignRight : Text.AlignHCenter
                    text: shotRow.shot[modelData] ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    color: Theme.edText
                }
            }
        }

        AbstractButton {
            id: original

            readonly property bool ticked: app.editor.compareMode === "before"

            objectName: "originalPhoto"
            x: 8
            y: 18
            height: 18
            leftPadding: 4
            rightPadding: 4
            enabled: block.panel.on
            opacity: enabled ? 1 : 0.45
            onClicked: app.editor.compareMode = ticked ? "after" : "before"

            contentItem: Row {
                spacing: 5

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.edText

                    Rectangle {
                        anchors.centerIn: parent
                        width: 6
                        height: 6
                        visible: original.ticked
                        color: Theme.edTextBright
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Original Photo"
                    font.pixelSize: 9
                    color: Theme.edText
                }
            }

            background: null
        }
    }
}
