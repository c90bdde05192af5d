import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A dialog in the window's overlay, centred as it opens and when the window
// changes size. While it is open its top stays where it was as its content
// grows or shrinks: kept centred, a note coming or going inside it would move
// the control under the pointer by half the note's height.
Popup {
    id: popup

    // The top kept while open.
    property real heldTop: 0
    property bool held: false

    function centredTop(): real {
        return parent ? Math.round((parent.height - height) / 2) : 0;
    }

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: held ? heldTop : centredTop()
    onClosed: held = false

    // Held once the first frame after opening has laid its content out: a
    // dialog without an opening transition is opened before that.
    Connections {
        target: popup.opened && !popup.held ? popup.contentItem.Window.window : null

        function onFrameSwapped() {
            popup.heldTop = popup.y;
            popup.held = true;
        }
    }

    Connections {
        target: popup.parent

        function onHeightChanged() {
            popup.heldTop = popup.centredTop();
        }
    }
}
