import QtQuick
import Brevolinta

// One look of the preset tree: resting on it previews the look, a tap
// applies it; export, and for the user's own presets delete, on hover.
Rectangle {
    id: row

    required property var modelData
    property int indent: 40
    readonly property bool on: !!app.editor.hasPhoto

    signal exportRequested(string presetId)

    objectName: "preset_" + modelData.id
    width: parent ? parent.width : 0
    height: 22
    color: hover.hovered ? Theme.edChipHover : "transparent"

    HoverHandler {
        id: hover

        // Only changes of the hovered state reach the controller, never moves.
        onHoveredChanged: app.editor.hoverPreset(hovered && row.on ? row.modelData.id : "")
    }

    TapHandler {
        onTapped: {
            if (!row.on)
                return;
            app.editor.applyPreset(row.modelData.id);
            app.editor.hoverPreset("");
        }
    }

    Text {
        objectName: "presetName"
        x: row.indent
        width: row.width - row.indent - 60
        anchors.verticalCenter: parent.verticalCenter
        text: row.modelData.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.fontSmall
        color: row.on ? Theme.edTextBright : Theme.edText
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        visible: hover.hovered

        CIconButton {
            objectName: "presetExport"
            width: 20
            height: 20
            iconName: "reveal"
            iconColor: Theme.edText
            tip: "Export this preset to a file"
            onClicked: row.exportRequested(row.modelData.id)
        }

        CIconButton {
            objectName: "presetDelete"
            width: 20
            height: 20
            visible: !row.modelData.builtin
            iconName: "close"
            iconColor: Theme.edText
            tip: "Delete this preset"
            onClicked: app.editor.deletePreset(row.modelData.id)
        }
    }
}
