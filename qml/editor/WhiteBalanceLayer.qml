import QtQuick
import Brevolinta

// The armed white-balance picker on the picture's rectangle: a click makes
// the colour there neutral and disarms it.
MouseArea {
    required property QtObject panel

    objectName: "whiteBalanceLayer"
    acceptedButtons: Qt.LeftButton
    cursorShape: Qt.CrossCursor
    onClicked: mouse => {
        app.editor.pickWhiteBalance(mouse.x / width, mouse.y / height);
        panel.picking = false;
    }
}
