import QtQuick

// The designer's keyboard commands, each a window-wide shortcut that lives as
// long as the page; only its enabled condition decides whether it fires, and
// every condition holds only on the page in view. Qt fires neither of two
// enabled shortcuts sharing a key, so where one key is declared twice the
// conditions exclude each other. While a modal dialog is open Qt holds every
// shortcut outside it back.
Item {
    id: keys

    required property Item page
    required property Item strip
    // The canvas the zoom keys act on.
    required property var canvas
    readonly property var album: app.album

    // A locked album's frames belong to its layout: the key empties them.
    function deleteSelected() {
        if (page.locked && album.layer && album.layer.type === "frame")
            album.clearPhoto();
        else
            album.deleteSelection();
    }

    // Photographs picked in the photo list first, then the slide or spread in view.
    function deleteInView() {
        if (app.photos.selectedCount > 0)
            app.removeSelectedPhotos();
        else if (page.mode === "carousel")
            app.social.deleteSlide(strip.slide);
        else
            album.deleteSpread();
    }

    readonly property bool canZoom: page.active && !page.locked && page.hasDocument

    Shortcut {
        sequences: ["Up", "Left"]
        enabled: keys.page.layoutKeys
        onActivated: app.templates.stepLayout(-1)
    }

    Shortcut {
        sequence: "Up"
        enabled: keys.page.slideKeys
        onActivated: app.social.stepSlideLayout(keys.strip.slide, -1)
    }

    Shortcut {
        sequence: "Down"
        enabled: keys.page.slideKeys
        onActivated: app.social.stepSlideLayout(keys.strip.slide, 1)
    }

    Shortcut {
        sequences: ["Down", "Right"]
        enabled: keys.page.layoutKeys
        onActivated: app.templates.stepLayout(1)
    }

    Shortcut {
        sequences: ["Backspace", "Delete"]
        enabled: keys.page.keys && keys.album.selectionCount > 0
        onActivated: keys.deleteSelected()
    }

    Shortcut {
        objectName: "deleteWhatIsInView"
        sequences: ["Backspace", "Delete"]
        enabled: keys.page.keys && keys.page.hasDocument && keys.album.selectionCount === 0
        onActivated: keys.deleteInView()
    }

    Shortcut {
        sequence: "Escape"
        enabled: keys.page.active
        onActivated: keys.album.clearSelection()
    }

    Shortcut {
        sequence: "Ctrl+D"
        enabled: keys.page.keys
        onActivated: keys.album.duplicateSelection()
    }

    Shortcut {
        sequence: "Ctrl+A"
        enabled: keys.page.keys
        onActivated: keys.album.selectAll()
    }

    Shortcut {
        sequence: "Ctrl+]"
        enabled: keys.page.keys
        onActivated: keys.album.order("forward")
    }

    Shortcut {
        sequence: "Ctrl+["
        enabled: keys.page.keys
        onActivated: keys.album.order("backward")
    }

    Shortcut {
        sequence: "Left"
        enabled: keys.page.keys && !keys.page.layoutKeys
        onActivated: keys.album.nudge(-1, 0)
    }

    Shortcut {
        sequence: "Right"
        enabled: keys.page.keys && !keys.page.layoutKeys
        onActivated: keys.album.nudge(1, 0)
    }

    Shortcut {
        sequence: "Up"
        enabled: keys.page.keys && !keys.page.layoutKeys && !keys.page.slideKeys
        onActivated: keys.album.nudge(0, -1)
    }

    Shortcut {
        sequence: "Down"
        enabled: keys.page.keys && !keys.page.layoutKeys && !keys.page.slideKeys
        onActivated: keys.album.nudge(0, 1)
    }

    Shortcut {
        sequence: "Shift+Left"
        enabled: keys.page.keys
        onActivated: keys.album.nudge(-10, 0)
    }

    Shortcut {
        sequence: "Shift+Right"
        enabled: keys.page.keys
        onActivated: keys.album.nudge(10, 0)
    }

    Shortcut {
        sequence: "Shift+Up"
        enabled: keys.page.keys
        onActivated: keys.album.nudge(0, -10)
    }

    Shortcut {
        sequence: "Shift+Down"
        enabled: keys.page.keys
        onActivated: keys.album.nudge(0, 10)
    }

    Shortcut {
        sequences: ["Ctrl+=", "Ctrl++"]
        enabled: keys.canZoom
        onActivated: keys.canvas.zoomBy(1.25)
    }

    Shortcut {
        sequence: "Ctrl+-"
        enabled: keys.canZoom
        onActivated: keys.canvas.zoomBy(0.8)
    }

    Shortcut {
        sequence: "Ctrl+0"
        enabled: keys.canZoom
        onActivated: keys.canvas.resetView()
    }

    Shortcut {
        sequence: "Ctrl+1"
        enabled: keys.canZoom
        onActivated: keys.canvas.zoomToPercent(100)
    }

    Shortcut {
        sequence: "PgDown"
        enabled: keys.page.keys
        onActivated: keys.album.currentSpread = keys.album.currentSpread + 1
    }

    Shortcut {
        sequence: "PgUp"
        enabled: keys.page.keys
        onActivated: keys.album.currentSpread = keys.album.currentSpread - 1
    }
}
