import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One zone of colour grading: its caption, a wheel on its hue and strength
// and its lightness slider. It shows the develop values it is given and
// changes them through the editor controller.
Column {
    id: zoneColumn

    property string zone: "Shadow"
    property string caption
    property var values: ({})
    property bool on: false
    readonly property string hueName: "cg" + zone + "Hue"
    readonly property string strengthName: "cg" + zone + "Sat"
    readonly property string lightnessName: "cg" + zone + "Lum"

    spacing: 3

    Text {
        width: zoneColumn.width
        horizontalAlignment: Text.AlignHCenter
        text: zoneColumn.caption
        textFormat: Text.PlainText
        color: Theme.edText
        font.pixelSize: Theme.fontSmall
    }

    ColorWheel {
        objectName: "gradeWheel_" + zoneColumn.zone
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(zoneColumn.width, 96)
        height: width
        hue: zoneColumn.values[zoneColumn.hueName] ?? 0
        strength: zoneColumn.values[zoneColumn.strengthName] ?? 0
        enabled: zoneColumn.on
        onMoved: (h, s) => {
            app.editor.setValue(zoneColumn.hueName, h);
            app.editor.setValue(zoneColumn.strengthName, s);
        }
        onCommitted: app.editor.commit("Color Grading")
        onReset: {
            app.editor.setValue(zoneColumn.hueName, 0);
            app.editor.setValue(zoneColumn.strengthName, 0);
            app.editor.commit("Color Grading");
        }
    }

    Slider {
        id: lightness

        readonly property string tip: zoneColumn.caption + " luminance: " + Math.round(value)

        objectName: "gradeLuminance_" + zoneColumn.zone
        width: zoneColumn.width
        height: 20
        padding: 0
        from: -100
        to: 100
        stepSize: 1
        enabled: zoneColumn.on
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.delay: Theme.toolTipDelayButton
        ToolTip.text: tip
        onMoved: app.editor.setValue(zoneColumn.lightnessName, value)
        // Pointer releases and the release of an arrow key both end a press;
        // the release of a double-click returns the lightness to 0.
        onPressedChanged: {
            if (pressed)
                return;
            if (clicks.twice)
                app.editor.setValue(zoneColumn.lightnessName, 0);
            clicks.twice = false;
            app.editor.commit("Color Grading");
        }
        // As in CSlider: only a step key's release ends a press, not a shortcut's.
        Keys.onReleased: event => {
            const stepKeys = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_PageUp,
                              Qt.Key_PageDown, Qt.Key_Home, Qt.Key_End];
            event.accepted = !stepKeys.includes(event.key);
        }

        // The slider keeps the pointer to itself; a passive handler still
        // sees every press and so tells the second of a double-click.
        PointHandler {
            id: clicks

            property double lastPress: 0
            property bool twice: false

            onActiveChanged: {
                if (!active)
                    return;
                const now = Date.now();
                twice = now - lastPress < Qt.styleHints.mouseDoubleClickInterval;
                lastPress = twice ? 0 : now;
            }
        }

        background: Rectangle {
            y: (lightness.height - height) / 2
            width: lightness.width
            height: 2
            radius: 1
            color: Theme.edTrack
        }

        handle: Rectangle {
            x: lightness.visualPosition * (lightness.width - width)
            y: (lightness.height - height) / 2
            width: 9
            height: 9
            radius: 4.5
            color: lightness.pressed ? Theme.edTextBright : Theme.edThumb
        }
    }

    // While held, the slider follows the pointer only.
    Binding {
        target: lightness
        property: "value"
        value: zoneColumn.values[zoneColumn.lightnessName] ?? 0
        when: !lightness.pressed
        restoreMode: Binding.RestoreNone
    }
}
