import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A wide button of the editor panel's footer.
AbstractButton {
    id: wideButton

    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: wideButton.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.edFont
        color: Theme.edTextBright
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 3
        border.width: 1
        border.color: "#6a6a6a"
        color: wideButton.down ? "#444444" : wideButton.hovered ? "#5a5a5a" : "#4f4f4f"
    }
}
