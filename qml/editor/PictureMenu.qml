import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The picture's context menu: compare views, the editor's tools, settings
// between photographs, turning and stepping, the album and export. Its hints
// only name the page's keys.
CMenu {
    id: menu

    required property Item page
    required property var copyDialog
    readonly property var editor: app.editor
    readonly property bool noTool: editor.tool === "none"
    readonly property bool several: app.photos.selectedCount > 1

    objectName: "pictureMenu"
    // Wide enough for the longest row beside its key hint spelled out.
    minimumWidth: 320

    CMenuItem {
        objectName: "pictureShowOriginal"
        text: menu.editor.compareMode === "before" ? "Show Edited" : "Show Original"
        hint: "\\"
        enabled: menu.noTool
        onTriggered: menu.editor.compareMode = menu.editor.compareMode === "before" ? "after" : "before"
    }

    CMenuItem {
        text: menu.editor.compareMode === "reference" ? "Leave Reference View" : "Reference View"
        hint: "Shift+R"
        enabled: menu.noTool
        onTriggered: menu.editor.toggleReference()
    }

    CMenuItem {
        text: "Use This Photograph as the Reference"
        enabled: menu.noTool
        onTriggered: menu.editor.toggleReference(true)
    }

    CMenuItem {
        objectName: "pictureSplit"
        text: "Split View"
        checkable: true
        checked: menu.editor.compareMode === "split"
        enabled: menu.noTool
        // The tick follows the controller, not the click.
        onTriggered: {
            menu.editor.compareMode = menu.editor.compareMode === "split" ? "after" : "split";
            checked = Qt.binding(() => menu.editor.compareMode === "split");
        }
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Crop & Straighten"
        hint: "R"
        onTriggered: menu.editor.tool = "crop"
    }

    CMenuItem {
        text: "Remove Objects"
        hint: "Q"
        onTriggered: menu.editor.tool = "remove"
    }

    CMenuItem {
        text: "Masking"
        hint: "M"
        onTriggered: menu.editor.tool = "mask"
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Copy Settings…"
        hint: "Ctrl+Shift+C"
        enabled: menu.editor.hasPhoto
        onTriggered: menu.copyDialog.openFor("copy")
    }

    CMenuItem {
        text: "Match Total Exposures"
        hint: "Ctrl+Alt+Shift+M"
        enabled: menu.editor.hasPhoto && menu.several && !menu.editor.busy
        onTriggered: menu.editor.matchExposures()
    }

    CMenuItem {
        text: "Sync Settings…"
        hint: "Ctrl+Alt+S"
        enabled: menu.editor.hasPhoto && menu.several
        onTriggered: menu.copyDialog.openFor("sync")
    }

    CMenuItem {
        text: "Paste Settings"
        hint: "Ctrl+Shift+V"
        enabled: menu.editor.canPaste
        onTriggered: menu.editor.pasteSettings()
    }

    CMenuItem {
        text: "Reset All Adjustments"
        enabled: menu.editor.edited
        onTriggered: menu.editor.resetAll()
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Rotate Left"
        hint: "["
        onTriggered: app.rotateSelection(-90)
    }

    CMenuItem {
        text: "Rotate Right"
        hint: "]"
        onTriggered: app.rotateSelection(90)
    }

    CMenuItem {
        text: "Previous Photo"
        hint: "←"
        onTriggered: app.photos.step(-1)
    }

    CMenuItem {
        text: "Next Photo"
        hint: "→"
        onTriggered: app.photos.step(1)
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Use in Album"
        onTriggered: menu.page.albumRequested()
    }

    CMenuItem {
        text: "Export…"
        hint: "Ctrl+E"
        enabled: !menu.editor.photoExport.exporting
        onTriggered: menu.page.exportRequested(menu.page.exportFormat)
    }
}
