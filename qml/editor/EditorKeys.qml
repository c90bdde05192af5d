import QtQuick

// The editor's keyboard commands, each a window-wide shortcut that lives as
// long as the page; only its enabled condition decides whether it fires.
// Where one key is declared twice, the two conditions exclude each other.
Item {
    id: keys

    required property Item page
    required property Item panel
    required property var copyDialog
    required property var exportOptions
    required property var keysSheet
    readonly property var editor: app.editor
    readonly property bool sheetOpen: keysSheet.opened || copyDialog.opened || exportOptions.opened

    // Small brushes move by a fixed step, large ones by a share of themselves.
    function brushStep(size) {
        return Math.max(0.002, 0.12 * size);
    }

    function smallerBrush(size) {
        return Math.max(0.004, size - brushStep(size));
    }

    function largerBrush(size) {
        return Math.min(0.2, size + brushStep(size));
    }

    // One mode left per press, innermost first.
    function stepBack() {
        if (page.typing)
            page.forceActiveFocus();
        else if (panel.picking)
            panel.picking = false;
        else if (panel.maskPicking)
            panel.maskPicking = false;
        else if (panel.tat !== "")
            panel.tat = "";
        else if (editor.tool !== "none")
            editor.tool = "none";
    }

    function toggleBlackWhite() {
        editor.setValue("blackWhite", (editor.values.blackWhite || 0) >= 0.5 ? 0 : 1);
        editor.commit("Treatment");
    }

    function rejectOrSwap() {
        if (editor.tool === "crop")
            panel.swapCropOrientation();
        else
            app.setFlag(-1);
    }

    function hideChrome() {
        page.chromeHidden = !page.chromeHidden;
        page.panelsHidden = page.chromeHidden;
    }

    function toggleFullScreen() {
        const window = keys.Window.window;
        if (!window)
            return;
        if (window.visibility === Window.FullScreen)
            window.showNormal();
        else
            window.showFullScreen();
    }

    function toggleSheet() {
        if (keysSheet.opened)
            keysSheet.close();
        else
            keysSheet.open();
    }

    Shortcut {
        sequences: ["Ctrl+=", "Ctrl++"]
        enabled: keys.page.keys
        onActivated: keys.editor.view.requestZoom("in", 0)
    }

    Shortcut {
        sequences: ["Ctrl+-"]
        enabled: keys.page.keys
        onActivated: keys.editor.view.requestZoom("out", 0)
    }

    Shortcut {
        sequences: ["Ctrl+0"]
        enabled: keys.page.keys
        onActivated: keys.editor.view.requestZoom("fit", 0)
    }

    Shortcut {
        sequences: ["Ctrl+1", "Ctrl+Alt+0"]
        enabled: keys.page.keys
        onActivated: keys.editor.view.requestZoom("percent", 100)
    }

    Shortcut {
        sequences: ["Z"]
        enabled: keys.page.keys
        onActivated: keys.page.setViewTool("zoom")
    }

    Shortcut {
        sequences: ["\\"]
        enabled: keys.page.keys
        onActivated: keys.editor.compareMode = keys.editor.compareMode === "before" ? "after" : "before"
    }

    Shortcut {
        sequences: ["H"]
        enabled: keys.page.keys
        onActivated: keys.page.setViewTool("hand")
    }

    Shortcut {
        sequences: ["Y"]
        enabled: keys.page.keys && keys.editor.hasPhoto && keys.editor.tool === "none"
        onActivated: keys.editor.compareMode = keys.editor.compareMode === "side" ? "after" : "side"
    }

    Shortcut {
        sequences: ["Shift+Y"]
        enabled: keys.page.keys && keys.editor.hasPhoto && keys.editor.tool === "none"
        onActivated: keys.editor.compareMode = keys.editor.compareMode === "stack" ? "after" : "stack"
    }

    Shortcut {
        sequences: ["Shift+R"]
        enabled: keys.page.keys && keys.editor.hasPhoto && keys.editor.tool === "none"
        onActivated: keys.editor.toggleReference()
    }

    Shortcut {
        sequences: ["J"]
        enabled: keys.page.keys
        onActivated: keys.editor.showClipping = !keys.editor.showClipping
    }

    Shortcut {
        sequences: ["I"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.page.infoLevel = (keys.page.infoLevel + 1) % 3
    }

    Shortcut {
        sequences: ["R"]
        enabled: keys.page.keys
        onActivated: keys.editor.tool = keys.editor.tool === "crop" ? "none" : "crop"
    }

    Shortcut {
        sequences: ["Q"]
        enabled: keys.page.keys
        onActivated: keys.editor.tool = keys.editor.tool === "remove" ? "none" : "remove"
    }

    Shortcut {
        sequences: ["M"]
        enabled: keys.page.keys
        onActivated: keys.editor.tool = keys.editor.tool === "mask" ? "none" : "mask"
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: keys.page.keys && keys.editor.tool !== "none"
        onActivated: keys.editor.tool = "none"
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: keys.page.active && !keys.sheetOpen
        onActivated: keys.stepBack()
    }

    Shortcut {
        sequences: ["A"]
        enabled: keys.page.keys && keys.editor.tool === "crop"
        onActivated: keys.panel.angleTool = !keys.panel.angleTool
    }

    Shortcut {
        sequences: ["O"]
        enabled: keys.page.keys && keys.editor.tool === "crop"
        onActivated: keys.panel.nextCropGuide()
    }

    Shortcut {
        sequences: ["Shift+O"]
        enabled: keys.page.keys && keys.editor.tool === "crop"
        onActivated: keys.panel.cropGuideFlip = (keys.panel.cropGuideFlip + 1) % 4
    }

    Shortcut {
        sequences: ["O"]
        enabled: keys.page.keys && keys.editor.tool === "mask"
        onActivated: keys.editor.masking.toggleMaskOverlay()
    }

    Shortcut {
        sequences: ["Shift+O"]
        enabled: keys.page.keys && keys.editor.hasPhoto && keys.editor.tool !== "crop"
        onActivated: keys.panel.startMask("radial")
    }

    Shortcut {
        sequences: ["W"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.toggleWhiteBalancePicker()
    }

    Shortcut {
        sequences: ["K"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.startMask("brush")
    }

    Shortcut {
        sequences: ["Shift+M"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.startMask("linear")
    }

    Shortcut {
        sequences: ["["]
        enabled: keys.page.keys && keys.page.brushActive
        onActivated: keys.panel.brushSize = keys.smallerBrush(keys.panel.brushSize)
    }

    Shortcut {
        sequences: ["]"]
        enabled: keys.page.keys && keys.page.brushActive
        onActivated: keys.panel.brushSize = keys.largerBrush(keys.panel.brushSize)
    }

    Shortcut {
        sequences: ["Shift+[", "{"]
        enabled: keys.page.keys && keys.page.brushActive
        onActivated: keys.panel.brushFeather = Math.min(1, keys.panel.brushFeather + 0.25)
    }

    Shortcut {
        sequences: ["Shift+]", "}"]
        enabled: keys.page.keys && keys.page.brushActive
        onActivated: keys.panel.brushFeather = Math.max(0, keys.panel.brushFeather - 0.25)
    }

    Shortcut {
        sequences: ["Ctrl+U"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.editor.autoTone()
    }

    Shortcut {
        sequences: ["Ctrl+Shift+U"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.editor.setWhiteBalance("auto")
    }

    Shortcut {
        sequences: ["V"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.toggleBlackWhite()
    }

    Shortcut {
        sequences: ["Ctrl+Shift+R"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.editor.resetAll()
    }

    Shortcut {
        sequences: ["Ctrl+Shift+C"]
        enabled: keys.page.active && keys.editor.hasPhoto && !keys.copyDialog.opened
        onActivated: keys.copyDialog.openFor("copy")
    }

    Shortcut {
        sequences: ["Ctrl+Alt+S"]
        enabled: keys.page.active && keys.editor.hasPhoto && !keys.copyDialog.opened
        onActivated: keys.copyDialog.openFor("sync")
    }

    Shortcut {
        sequences: ["Ctrl+Shift+V"]
        enabled: keys.page.active
        onActivated: keys.editor.pasteSettings()
    }

    Shortcut {
        sequences: ["Ctrl+Alt+V"]
        enabled: keys.page.active && keys.editor.hasPhoto
        onActivated: keys.editor.pastePrevious()
    }

    Shortcut {
        sequences: ["Ctrl+Alt+Shift+M"]
        enabled: keys.page.active && keys.editor.hasPhoto && app.photos.selectedCount > 1 && !keys.editor.busy
        onActivated: keys.editor.matchExposures()
    }

    Shortcut {
        sequences: ["Ctrl+Alt+Up"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.goToPanel(-1)
    }

    Shortcut {
        sequences: ["Ctrl+Alt+Down"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.goToPanel(1)
    }

    Shortcut {
        sequences: [","]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.nudgeSelect(-1)
    }

    Shortcut {
        sequences: ["."]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.nudgeSelect(1)
    }

    Shortcut {
        sequences: ["-"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.nudgeValue(-1, false)
    }

    Shortcut {
        sequences: ["="]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.nudgeValue(1, false)
    }

    Shortcut {
        sequences: ["Shift+-", "Shift+_", "_"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.nudgeValue(-1, true)
        // On X11 one Shift+- press also reads as "_", so two of these
        // sequences match it and Qt calls the press ambiguous.
        onActivatedAmbiguously: keys.panel.nudgeValue(-1, true)
    }

    Shortcut {
        sequences: ["Shift+=", "Shift++", "+"]
        enabled: keys.page.keys && keys.editor.hasPhoto
        onActivated: keys.panel.nudgeValue(1, true)
        onActivatedAmbiguously: keys.panel.nudgeValue(1, true)
    }

    Shortcut {
        sequences: ["Left"]
        enabled: keys.page.keys
        onActivated: app.photos.step(-1)
    }

    Shortcut {
        sequences: ["Right"]
        enabled: keys.page.keys
        onActivated: app.photos.step(1)
    }

    Shortcut {
        sequences: ["Shift+Left"]
        enabled: keys.page.keys
        onActivated: app.photos.extendStep(-1)
    }

    Shortcut {
        sequences: ["Shift+Right"]
        enabled: keys.page.keys
        onActivated: app.photos.extendStep(1)
    }

    Shortcut {
        sequences: ["Backspace", "Delete"]
        enabled: keys.page.keys && app.photos.selectedCount > 0
        onActivated: app.removeSelectedPhotos()
    }

    Shortcut {
        sequences: ["["]
        enabled: keys.page.keys && !keys.page.brushActive
        onActivated: app.rotateSelection(-90)
    }

    Shortcut {
        sequences: ["]"]
        enabled: keys.page.keys && !keys.page.brushActive
        onActivated: app.rotateSelection(90)
    }

    Shortcut {
        sequences: ["0"]
        enabled: keys.page.keys
        onActivated: app.setStars(0)
    }

    Shortcut {
        sequences: ["1"]
        enabled: keys.page.keys
        onActivated: app.setStars(1)
    }

    Shortcut {
        sequences: ["2"]
        enabled: keys.page.keys
        onActivated: app.setStars(2)
    }

    Shortcut {
        sequences: ["3"]
        enabled: keys.page.keys
        onActivated: app.setStars(3)
    }

    Shortcut {
        sequences: ["4"]
        enabled: keys.page.keys
        onActivated: app.setStars(4)
    }

    Shortcut {
        sequences: ["5"]
        enabled: keys.page.keys
        onActivated: app.setStars(5)
    }

    Shortcut {
        sequences: ["6"]
        enabled: keys.page.keys
        onActivated: app.setLabel("red")
    }

    Shortcut {
        sequences: ["7"]
        enabled: keys.page.keys
        onActivated: app.setLabel("yellow")
    }

    Shortcut {
        sequences: ["8"]
        enabled: keys.page.keys
        onActivated: app.setLabel("green")
    }

    Shortcut {
        sequences: ["9"]
        enabled: keys.page.keys
        onActivated: app.setLabel("blue")
    }

    Shortcut {
        sequences: ["P"]
        enabled: keys.page.keys
        onActivated: app.setFlag(1)
    }

    Shortcut {
        sequences: ["U"]
        enabled: keys.page.keys
        onActivated: app.setFlag(0)
    }

    Shortcut {
        sequences: ["X"]
        enabled: keys.page.keys
        onActivated: keys.rejectOrSwap()
    }

    Shortcut {
        sequences: ["Tab"]
        enabled: keys.page.keys
        onActivated: keys.page.panelsHidden = !keys.page.panelsHidden
    }

    Shortcut {
        sequences: ["Shift+Tab", "Backtab"]
        enabled: keys.page.keys
        onActivated: keys.hideChrome()
    }

    Shortcut {
        sequences: ["L"]
        enabled: keys.page.keys
        onActivated: keys.page.lightsOut = (keys.page.lightsOut + 1) % 3
    }

    Shortcut {
        sequences: ["F"]
        enabled: keys.page.keys
        onActivated: keys.toggleFullScreen()
    }

    Shortcut {
        sequences: ["G", "E"]
        enabled: keys.page.keys
        onActivated: keys.page.libraryRequested()
    }

    Shortcut {
        sequences: ["Ctrl+/", "?"]
        enabled: keys.page.keys
        onActivated: keys.toggleSheet()
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: keys.keysSheet.opened
        onActivated: keys.keysSheet.close()
    }
}
