import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A dialog in the window's overlay, centred as it opens and when the window
// changes size. While it is open its top, or its bottom, stays where it was
// as its content grows or shrinks: kept centred, a note coming or going
// inside it would move the control under the pointer by half the note's
// height.
Popup {
    id: popup

    // Its notes come above the buttons that bring them, so the bottom is
    // kept rather than the top.
    property bool holdsBottom: false
    // The edge kept while open, the top or the bottom.
    property real heldEdge: 0
    property bool held: false

    function centredTop(): real {
        return parent ? Math.round((parent.height - height) / 2) : 0;
    }

    // The edge as the popup stands centred.
    function hold() {
        heldEdge = centredTop() + (holdsBottom ? height : 0);
    }

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: !held ? centredTop() : holdsBottom ? heldEdge - height : heldEdge
    onAboutToShow: held = false
    onClosed: held = false

    // Held once the first frame after opening has laid its content out: a
    // dialog without an opening transition is opened before that.
    Connections {
        target: popup.opened && !popup.held ? popup.contentItem.Window.window : null

        // Queued from the render thread: the popup may have closed since.
        function onFrameSwapped() {
            if (!popup.opened || popup.held)
                return;
            popup.hold();
            popup.held = true;
        }
    }

    Connections {
        target: popup.parent

        function onHeightChanged() {
            if (popup.held)
                popup.hold();
        }
    }
}
