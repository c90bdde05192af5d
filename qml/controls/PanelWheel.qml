import QtQuick

// The wheel of an item that sits in a scrolled panel: a plain turn goes on
// to the panel, so scrolling it past the item never changes the item; only
// Ctrl+wheel reaches the item.
WheelHandler {
    target: null
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    acceptedModifiers: Qt.ControlModifier
}
