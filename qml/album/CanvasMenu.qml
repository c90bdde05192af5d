import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The canvas's right-click menu. The canvas has made the layer under the
// pointer the selection before it opens, so its entries follow the selection;
// the layout-driven album offers no layer commands, the carousel no spread ones.
CMenu {
    id: menu

    property bool locked: false
    property bool social: false

    readonly property bool anyLayer: app.album.selectionCount > 0
    // Read once: the map is made anew at every step of a gesture.
    readonly property var layer: anyLayer ? app.album.layer : ({})
    readonly property bool onFrame: layer.type === "frame"
    readonly property bool hasPhoto: onFrame && (layer.assetId || "") !== ""

    signal editPhotoRequested(string assetId)
    signal fillRequested
    signal freeEditRequested(bool on)

    minimumWidth: 240

    CMenuItem {
        objectName: "editPhotoItem"
        text: "Edit Photo…"
        visible: menu.hasPhoto
        height: visible ? implicitHeight : 0
        onTriggered: menu.editPhotoRequested(app.album.layer.assetId)
    }

    CMenuItem {
        objectName: "removePhotoItem"
        text: "Remove Photograph"
        visible: menu.hasPhoto
        height: visible ? implicitHeight : 0
        onTriggered: app.album.clearPhoto()
    }

    CMenuSeparator {
        visible: menu.hasPhoto
        height: visible ? implicitHeight : 0
    }

    CMenuItem {
        objectName: "duplicateItem"
        text: "Duplicate"
        hint: "Ctrl+D"
        visible: !menu.locked && menu.anyLayer
        height: visible ? implicitHeight : 0
        onTriggered: app.album.duplicateSelection()
    }

    CMenuItem {
        objectName: "frontItem"
        text: "Bring to Front"
        visible: !menu.locked && menu.anyLayer
        height: visible ? implicitHeight : 0
        onTriggered: app.album.order("front")
    }

    CMenuItem {
        objectName: "backItem"
        text: "Send to Back"
        visible: !menu.locked && menu.anyLayer
        height: visible ? implicitHeight : 0
        onTriggered: app.album.order("back")
    }

    CMenuItem {
        objectName: "deleteItem"
        text: "Delete"
        hint: "Del"
        visible: !menu.locked && menu.anyLayer
        height: visible ? implicitHeight : 0
        onTriggered: app.album.deleteSelection()
    }

    CMenuSeparator {
        visible: !menu.locked && menu.anyLayer
        height: visible ? implicitHeight : 0
    }

    CMenuItem {
        objectName: "addFrameItem"
        text: "Add Photo Frame"
        visible: !menu.locked
        height: visible ? implicitHeight : 0
        onTriggered: app.album.addFrame()
    }

    CMenuItem {
        objectName: "addTextItem"
        text: "Add Text"
        visible: !menu.locked
        height: visible ? implicitHeight : 0
        onTriggered: app.album.addText()
    }

    CMenuItem {
        objectName: "fillItem"
        text: "Fill Empty Frames"
        enabled: app.photos.selectedCount > 0
        onTriggered: menu.fillRequested()
    }

    CMenuItem {
        objectName: "shuffleItem"
        text: "Shuffle Layout"
        visible: !menu.social
        height: visible ? implicitHeight : 0
        onTriggered: app.autoBuild.shuffleSpread()
    }

    CMenuSeparator {
        visible: !menu.social
        height: visible ? implicitHeight : 0
    }

    CMenuItem {
        objectName: "editFreelyItem"
        text: "Edit This Spread Freely"
        visible: !menu.social && menu.locked
        height: visible ? implicitHeight : 0
        onTriggered: menu.freeEditRequested(true)
    }

    CMenuItem {
        objectName: "doneFreelyItem"
        text: "Done Editing Freely"
        visible: !menu.social && !menu.locked
        height: visible ? implicitHeight : 0
        onTriggered: {
            menu.freeEditRequested(false);
            app.album.clearSelection();
        }
    }

    CMenuItem {
        objectName: "duplicateSpreadItem"
        text: "Duplicate Spread"
        visible: !menu.social
        height: visible ? implicitHeight : 0
        onTriggered: app.album.duplicateSpread()
    }

    CMenuItem {
        objectName: "addSpreadItem"
        text: "Add Spread"
        visible: !menu.social
        height: visible ? implicitHeight : 0
        onTriggered: app.album.addSpread()
    }
}
