import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The window's seven menus and the window-wide shortcuts. Drawn inside the
// window on every platform, so the shortcuts work wherever the window runs.
// Texts, ticks and enabled states are bindings; each item only forwards to
// the window, a page, `app`, or asks the window for a dialog.
MenuBar {
    id: bar

    required property var window
    readonly property bool project: app.hasProject
    // The Album and Frame menus act on the album-mode page while it is shown.
    readonly property bool albumMenus: window.page === "album" && window.albumPage !== null && app.album.hasAlbum === true
    readonly property bool libraryView: window.inLibrary && window.lib !== null
    readonly property bool designer: window.page === "album" && window.albumPage !== null
    readonly property int spreadCount: app.album.spreadCount || 0
    readonly property int currentSpread: app.album.currentSpread || 0

    // True during the handling of a press on the window while a menu is
    // open: such a press, on a title among others, closes the menu itself.
    property bool pressing: false
    readonly property Item overlay: T.Overlay.overlay

    signal newProjectRequested
    signal openRequested
    signal saveAsRequested
    signal exportPhotosRequested
    signal relinkFolderRequested

    leftPadding: 6
    rightPadding: 6
    topPadding: 3
    bottomPadding: 4

    delegate: MenuBarItem {
        id: entry

        // Set for the moment its menu closes by a key; see below.
        property bool lettingGo: false

        objectName: "menuBarItem"
        implicitHeight: 26
        leftPadding: 10
        rightPadding: 10
        topPadding: 0
        bottomPadding: 0
        enabled: !lettingGo && menu !== null && menu.enabled
        opacity: menu !== null && menu.enabled ? 1 : 0.4

        contentItem: Text {
            text: entry.text
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Theme.fontBody
            color: Theme.text
        }

        background: Rectangle {
            radius: 4
            color: entry.down || entry.highlighted ? Theme.hover : "transparent"
        }

        // Escape closes a menu with the pointer still on its title: Qt 6.4's
        // bar then keeps that title lit and its menus open on hover, so that
        // the next click on another title closes the menu the hover opened.
        // A title that reads as disabled as its menu closes lets the bar
        // leave that state; a press on the title keeps closing the menu.
        Connections {
            target: entry.menu

            function onAboutToHide() {
                if (bar.pressing)
                    return;
                entry.lettingGo = true;
                Qt.callLater(() => entry.lettingGo = false);
            }
        }
    }

    Connections {
        target: bar.overlay

        function onPressed() {
            bar.pressing = true;
            Qt.callLater(() => bar.pressing = false);
        }
    }

    background: Rectangle {
        implicitHeight: 33
        color: Theme.panel

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.line
        }
    }

    // The keys of the keyed items, held by the bar itself rather than by the
    // actions in its closed menus: Qt then holds them back while a dialog is
    // open over the window, as it does for the pages' own keys.
    Instantiator {
        model: [
            { key: "Ctrl+N", action: newProjectAction },
            { key: "Ctrl+O", action: openProjectAction },
            { key: "Ctrl+S", action: saveAction },
            { key: "Ctrl+Shift+S", action: saveAsAction },
            { key: "Ctrl+I", action: importPhotosAction },
            { key: "Ctrl+Shift+I", action: importFolderAction },
            { key: "Ctrl+E", action: exportPhotosAction },
            { key: "Ctrl+Shift+W", action: closeProjectAction },
            { key: "Ctrl+Q", action: quitAction },
            { key: "Ctrl+Z", action: undoAction },
            { key: "Ctrl+Shift+Z", action: redoAction },
            { key: "Ctrl+A", action: selectAllAction },
            { key: "Ctrl+D", action: selectNoneAction },
            { key: "Ctrl+Shift+A", action: invertSelectionAction },
            { key: "Ctrl+Shift+B", action: autoBuildAction },
            { key: "Ctrl+L", action: matchingLayoutsAction },
            { key: "Ctrl+Shift+E", action: exportAlbumAction },
            { key: "Ctrl+Alt+1", action: goHomeAction },
            { key: "Ctrl+Alt+2", action: goLibraryAction },
            { key: "Ctrl+Alt+3", action: goEditorAction },
            { key: "Ctrl+Alt+4", action: goAlbumAction },
            { key: "Ctrl+Alt+5", action: goSocialAction },
            { key: "Ctrl+Alt+7", action: goTemplatesAction },
            { key: "Ctrl+Alt+8", action: goHistoryAction },
            { key: "Ctrl+Alt+9", action: goProjectsAction },
            { key: "Ctrl+,", action: settingsAction },
            { key: "Ctrl+\\", action: sidebarAction },
            { key: "Ctrl+Alt+N", action: navigationAction }
        ]

        delegate: Shortcut {
            required property var modelData

            sequence: modelData.key
            context: Qt.WindowShortcut
            enabled: modelData.action.enabled
            onActivated: modelData.action.trigger()
        }
    }

    CMenu {
        objectName: "fileMenu"
        title: "File"
        minimumWidth: 250

        CMenuItem {
            objectName: "newProjectItem"
            hint: "Ctrl+N"

            action: Action {
                id: newProjectAction

                text: "New Project…"
                onTriggered: bar.newProjectRequested()
            }
        }

        CMenuItem {
            objectName: "openProjectItem"
            hint: "Ctrl+O"

            action: Action {
                id: openProjectAction

                text: "Open Project…"
                onTriggered: bar.openRequested()
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "saveItem"
            hint: "Ctrl+S"

            action: Action {
                id: saveAction

                text: "Save"
                enabled: bar.project
                onTriggered: app.save()
            }
        }

        // Qt binds no Save As key on most Linux desktops, so it is spelt out.
        CMenuItem {
            objectName: "saveAsItem"
            hint: "Ctrl+Shift+S"

            action: Action {
                id: saveAsAction

                text: "Save As…"
                enabled: bar.project
                onTriggered: bar.saveAsRequested()
            }
        }

        CMenuItem {
            objectName: "duplicateProjectItem"
            text: "Duplicate Project"
            enabled: bar.project
            onTriggered: app.duplicateProject()
        }

        CMenuItem {
            objectName: "backUpItem"
            text: "Back Up Now"
            enabled: bar.project
            onTriggered: app.backupProject()
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "importPhotosItem"
            hint: "Ctrl+I"

            action: Action {
                id: importPhotosAction

                text: "Import Photographs…"
                enabled: bar.project
                onTriggered: bar.window.startImport("files")
            }
        }

        CMenuItem {
            objectName: "importFolderItem"
            hint: "Ctrl+Shift+I"

            action: Action {
                id: importFolderAction

                text: "Import Folder…"
                enabled: bar.project
                onTriggered: bar.window.startImport("folder")
            }
        }

        CMenuItem {
            objectName: "exportPhotosItem"
            // Why it is off while the export before runs.
            hint: app.editor.photoExport.exporting ? "Export running" : "Ctrl+E"

            action: Action {
                id: exportPhotosAction

                text: "Export Photographs…"
                enabled: bar.project && app.photos.selectedCount > 0 && !app.editor.photoExport.exporting
                onTriggered: bar.exportPhotosRequested()
            }
        }

        CMenuItem {
            objectName: "findMissingItem"
            text: "Find Missing Photographs…"
            enabled: bar.project && app.photos.missingCount > 0
            onTriggered: bar.relinkFolderRequested()
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "closeProjectItem"
            hint: "Ctrl+Shift+W"

            action: Action {
                id: closeProjectAction

                text: "Close Project"
                enabled: bar.project
                onTriggered: app.closeProject()
            }
        }

        CMenuSeparator {
        }

        // The window's own closing runs, so quitting commits, saves and keeps
        // the rescue copy exactly as closing it does.
        CMenuItem {
            objectName: "quitItem"
            hint: "Ctrl+Q"

            action: Action {
                id: quitAction

                text: "Quit"
                onTriggered: bar.window.close()
            }
        }
    }

    // While a text input has the keyboard, the keyed items step aside so that
    // their keys edit the text.
    CMenu {
        objectName: "editMenu"
        title: "Edit"
        minimumWidth: 250

        CMenuItem {
            objectName: "undoItem"
            hint: "Ctrl+Z"

            action: Action {
                id: undoAction

                text: app.undoText
                enabled: app.canUndo && !bar.window.typing
                onTriggered: app.undo()
            }
        }

        // Qt's first Redo key on Linux is Ctrl+Y; the top bar and macOS use
        // Ctrl+Shift+Z.
        CMenuItem {
            objectName: "redoItem"
            hint: "Ctrl+Shift+Z"

            action: Action {
                id: redoAction

                text: app.redoText
                enabled: app.canRedo && !bar.window.typing
                onTriggered: app.redo()
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "selectAllItem"
            hint: "Ctrl+A"

            action: Action {
                id: selectAllAction

                text: "Select All"
                enabled: bar.window.inLibrary && !bar.window.typing
                onTriggered: app.photos.selectAll()
            }
        }

        CMenuItem {
            objectName: "selectNoneItem"
            hint: "Ctrl+D"

            action: Action {
                id: selectNoneAction

                text: "Select None"
                enabled: bar.window.inLibrary && !bar.window.typing
                onTriggered: app.photos.clearSelection()
            }
        }

        CMenuItem {
            objectName: "invertSelectionItem"
            hint: "Ctrl+Shift+A"

            action: Action {
                id: invertSelectionAction

                text: "Invert Selection"
                enabled: bar.window.inLibrary && !bar.window.typing
                onTriggered: app.photos.invertSelection()
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "removePhotosItem"
            text: "Remove from Project"
            enabled: bar.window.inLibrary && app.photos.selectedCount > 0
            onTriggered: app.removeSelectedPhotos()
        }
    }

    // The hints name the keys that the library and editor pages handle
    // themselves; they are not shortcuts here.
    CMenu {
        objectName: "photoMenu"
        title: "Photo"
        minimumWidth: 250
        enabled: bar.window.inLibrary

        delegate: CMenuItem {
        }

        CMenu {
            objectName: "ratingMenu"
            title: "Rating"
            minimumWidth: 200

            Repeater {
                model: 6

                CMenuItem {
                    required property int index

                    objectName: "ratingItem" + index
                    text: index === 0 ? "No Rating" : "★".repeat(index)
                    hint: String(index)
                    onTriggered: app.setStars(index)
                }
            }
        }

        CMenu {
            objectName: "labelMenu"
            title: "Colour Label"
            minimumWidth: 200

            Repeater {
                model: [
                    { text: "None", label: "", hint: "" },
                    { text: "Red", label: "red", hint: "6" },
                    { text: "Yellow", label: "yellow", hint: "7" },
                    { text: "Green", label: "green", hint: "8" },
                    { text: "Blue", label: "blue", hint: "9" },
                    { text: "Purple", label: "purple", hint: "" }
                ]

                CMenuItem {
                    required property var modelData

                    objectName: "labelItem_" + (modelData.label || "none")
                    text: modelData.text
                    hint: modelData.hint
                    onTriggered: app.setLabel(modelData.label)
                }
            }
        }

        CMenu {
            objectName: "flagMenu"
            title: "Flag"
            minimumWidth: 200

            Repeater {
                model: [
                    { text: "Pick", flag: 1, hint: "P" },
                    { text: "Reject", flag: -1, hint: "X" },
                    { text: "Unflag", flag: 0, hint: "U" }
                ]

                CMenuItem {
                    required property var modelData

                    objectName: "flagItem_" + modelData.text.toLowerCase()
                    text: modelData.text
                    hint: modelData.hint
                    onTriggered: app.setFlag(modelData.flag)
                }
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "rotateLeftItem"
            text: "Rotate Left"
            hint: "["
            onTriggered: app.rotateSelection(-90)
        }

        CMenuItem {
            objectName: "rotateRightItem"
            text: "Rotate Right"
            hint: "]"
            onTriggered: app.rotateSelection(90)
        }

        CMenuSeparator {
        }

        // The stored path may be stale; the resolved one is where the file
        // was found.
        CMenuItem {
            objectName: "revealItem"
            text: "Show in File Manager"
            enabled: app.photos.currentIndex >= 0
            onTriggered: {
                const d = app.photos.describe(app.photos.currentIndex);
                app.revealInFinder(d.resolvedPath || d.path);
            }
        }
    }

    CMenu {
        objectName: "albumMenu"
        title: "Album"
        minimumWidth: 250
        enabled: bar.albumMenus

        CMenuItem {
            objectName: "autoBuildItem"
            hint: "Ctrl+Shift+B"

            action: Action {
                id: autoBuildAction

                text: "Auto Build…"
                enabled: bar.albumMenus
                onTriggered: bar.window.albumPage.openAutoAlbum()
            }
        }

        CMenuItem {
            objectName: "matchingLayoutsItem"
            hint: "Ctrl+L"

            action: Action {
                id: matchingLayoutsAction

                text: "Show Matching Layouts"
                enabled: bar.albumMenus
                onTriggered: bar.window.albumPage.layoutsOpen = !bar.window.albumPage.layoutsOpen
            }
        }

        CMenuItem {
            objectName: "browseLayoutsItem"
            text: "Browse All Layouts…"
            onTriggered: bar.window.albumPage.openLayoutLibrary()
        }

        CMenuItem {
            objectName: "nextLayoutItem"
            text: "Next Layout"
            onTriggered: app.templates.stepLayout(1)
        }

        CMenuItem {
            objectName: "previousLayoutItem"
            text: "Previous Layout"
            onTriggered: app.templates.stepLayout(-1)
        }

        CMenuItem {
            objectName: "shuffleLayoutItem"
            text: "Shuffle Layout"
            onTriggered: app.autoBuild.shuffleSpread()
        }

        CMenuItem {
            objectName: "saveLayoutItem"
            text: "Save Layout…"
            onTriggered: bar.window.albumPage.openSaveLayout()
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "addSpreadItem"
            text: "Add Empty Spread"
            onTriggered: app.album.addSpread()
        }

        CMenuItem {
            objectName: "duplicateSpreadItem"
            text: "Duplicate Spread"
            onTriggered: app.album.duplicateSpread()
        }

        CMenuItem {
            objectName: "deleteSpreadItem"
            text: "Delete Spread"
            enabled: bar.spreadCount > 1
            onTriggered: app.album.deleteSpread()
        }

        CMenuItem {
            objectName: "moveSpreadEarlierItem"
            text: "Move Spread Earlier"
            enabled: bar.currentSpread > 0
            onTriggered: app.album.moveSpread(-1)
        }

        CMenuItem {
            objectName: "moveSpreadLaterItem"
            text: "Move Spread Later"
            enabled: bar.currentSpread < bar.spreadCount - 1
            onTriggered: app.album.moveSpread(1)
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "albumSizeItem"
            text: "Album Size…"
            onTriggered: bar.window.albumPage.openSizeDialog()
        }

        CMenuItem {
            objectName: "exportAlbumItem"
            hint: app.print.exporting === true ? "Export running" : "Ctrl+Shift+E"

            action: Action {
                id: exportAlbumAction

                text: "Export…"
                enabled: bar.albumMenus && app.print.exporting !== true
                onTriggered: bar.window.albumPage.openExport(false)
            }
        }

        CMenuItem {
            objectName: "exportSpreadItem"
            text: "Export This Spread…"
            hint: app.print.exporting === true ? "Export running" : ""
            enabled: app.print.exporting !== true
            onTriggered: bar.window.albumPage.openExport(true)
        }
    }

    CMenu {
        objectName: "frameMenu"
        title: "Frame"
        minimumWidth: 230
        enabled: bar.albumMenus

        CMenuItem {
            objectName: "fillFramesItem"
            text: "Fill Empty Frames"
            enabled: app.photos.selectedCount > 0
            onTriggered: bar.window.albumPage.fillFrames()
        }

        CMenuItem {
            objectName: "removePhotoItem"
            text: "Remove Photograph"
            enabled: (app.album.layer || {}).hasPhoto === true
            onTriggered: app.album.clearPhoto()
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "addFrameItem"
            text: "Add Photo Frame"
            enabled: bar.designer && bar.window.albumPage.freeEdit
            onTriggered: app.album.addFrame()
        }

        CMenuItem {
            objectName: "addTextItem"
            text: "Add Text"
            enabled: bar.designer && bar.window.albumPage.freeEdit
            onTriggered: app.album.addText()
        }

        CMenuItem {
            objectName: "addRectangleItem"
            text: "Add Rectangle"
            enabled: bar.designer && bar.window.albumPage.freeEdit
            onTriggered: app.album.addShape("rect")
        }

        CMenuItem {
            objectName: "addEllipseItem"
            text: "Add Ellipse"
            enabled: bar.designer && bar.window.albumPage.freeEdit
            onTriggered: app.album.addShape("ellipse")
        }
    }

    CMenu {
        objectName: "viewMenu"
        title: "View"
        minimumWidth: 250

        // Written out one by one: actions that a Repeater makes get no working
        // shortcut in Qt 6.4. Ctrl+Alt+6 stays free.
        CMenuItem {
            objectName: "goItem_home"
            hint: "Ctrl+Alt+1"

            action: Action {
                id: goHomeAction

                text: "Home"
                onTriggered: bar.window.go("home")
            }
        }

        CMenuItem {
            objectName: "goItem_library"
            hint: "Ctrl+Alt+2"

            action: Action {
                id: goLibraryAction

                text: "Library"
                enabled: bar.project
                onTriggered: bar.window.go("library")
            }
        }

        CMenuItem {
            objectName: "goItem_editor"
            hint: "Ctrl+Alt+3"

            action: Action {
                id: goEditorAction

                text: "Photo Editor"
                enabled: bar.project
                onTriggered: bar.window.go("editor")
            }
        }

        CMenuItem {
            objectName: "goItem_album"
            hint: "Ctrl+Alt+4"

            action: Action {
                id: goAlbumAction

                text: "Album"
                enabled: bar.project
                onTriggered: bar.window.go("album")
            }
        }

        CMenuItem {
            objectName: "goItem_social"
            hint: "Ctrl+Alt+5"

            action: Action {
                id: goSocialAction

                text: "Carousel"
                enabled: bar.project
                onTriggered: bar.window.go("social")
            }
        }

        CMenuItem {
            objectName: "goItem_templates"
            hint: "Ctrl+Alt+7"

            action: Action {
                id: goTemplatesAction

                text: "Templates"
                onTriggered: bar.window.go("templates")
            }
        }

        CMenuItem {
            objectName: "goItem_history"
            hint: "Ctrl+Alt+8"

            action: Action {
                id: goHistoryAction

                text: "Export History"
                enabled: bar.project
                onTriggered: bar.window.go("history")
            }
        }

        CMenuItem {
            objectName: "goItem_projects"
            hint: "Ctrl+Alt+9"

            action: Action {
                id: goProjectsAction

                text: "Projects"
                onTriggered: bar.window.go("projects")
            }
        }

        // Qt binds no Preferences key outside macOS.
        CMenuItem {
            objectName: "settingsItem"
            hint: "Ctrl+,"

            action: Action {
                id: settingsAction

                text: "Settings…"
                onTriggered: bar.window.go("settings")
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "loupeItem"
            text: bar.window.lib && bar.window.lib.loupe ? "Grid" : "Large Preview"
            enabled: bar.libraryView
            onTriggered: bar.window.lib.toggleLoupe()
        }

        CMenuItem {
            objectName: "binsItem"
            text: bar.window.lib && !bar.window.lib.binsVisible ? "Show Bins" : "Hide Bins"
            enabled: bar.libraryView
            onTriggered: bar.window.lib.binsVisible = !bar.window.lib.binsVisible
        }

        CMenuItem {
            objectName: "detailsItem"
            text: bar.window.lib && !bar.window.lib.inspectorVisible ? "Show Details" : "Hide Details"
            enabled: bar.libraryView
            onTriggered: bar.window.lib.inspectorVisible = !bar.window.lib.inspectorVisible
        }

        CMenuItem {
            objectName: "sidebarItem"
            hint: "Ctrl+\\"

            action: Action {
                id: sidebarAction

                text: app.sidebarCollapsed ? "Expand Sidebar" : "Collapse Sidebar"
                onTriggered: app.sidebarCollapsed = !app.sidebarCollapsed
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "navigationItem"
            hint: "Ctrl+Alt+N"

            action: Action {
                id: navigationAction

                text: "Show Navigation"
                enabled: bar.window.page === "album" || bar.window.page === "editor"
                checkable: true
                checked: bar.window.navigationShown
                onTriggered: bar.window.navigationShown = !bar.window.navigationShown
            }
        }

        CMenuItem {
            objectName: "browserItem"
            text: "Image Browser"
            enabled: bar.designer
            checkable: true
            checked: bar.window.albumPage !== null && bar.window.albumPage.browserOpen
            onTriggered: bar.window.albumPage.browserOpen = !bar.window.albumPage.browserOpen
        }

        CMenuItem {
            objectName: "inspectorItem"
            text: "Inspector"
            enabled: bar.designer
            checkable: true
            checked: bar.window.albumPage !== null && bar.window.albumPage.panelOpen
            onTriggered: bar.window.albumPage.panelOpen = !bar.window.albumPage.panelOpen
        }

        CMenuItem {
            objectName: "freeEditItem"
            text: "Free Editing"
            enabled: bar.designer
            checkable: true
            checked: bar.window.albumPage !== null && bar.window.albumPage.freeEdit
            onTriggered: bar.window.albumPage.freeEdit = !bar.window.albumPage.freeEdit
        }

        // The canvas switches of controllers that may not offer them yet read
        // as off.
        CMenuItem {
            objectName: "bleedItem"
            text: "Show Bleed"
            enabled: bar.window.page === "album"
            checkable: true
            checked: app.album.showBleed === true
            onTriggered: app.album.showBleed = !(app.album.showBleed === true)
        }

        CMenuItem {
            objectName: "safeAreaItem"
            text: "Show Safe Area"
            enabled: bar.window.page === "album"
            checkable: true
            checked: app.album.showSafeArea === true
            onTriggered: app.album.showSafeArea = !(app.album.showSafeArea === true)
        }

        CMenuItem {
            objectName: "foldItem"
            text: "Show Fold"
            enabled: bar.window.page === "album"
            checkable: true
            checked: app.album.showGutter === true
            onTriggered: app.album.showGutter = !(app.album.showGutter === true)
        }

        CMenuItem {
            objectName: "gridItem"
            text: "Show Grid"
            enabled: bar.window.page === "album"
            checkable: true
            checked: app.album.showGrid === true
            onTriggered: app.album.showGrid = !(app.album.showGrid === true)
        }
    }

    CMenu {
        objectName: "helpMenu"
        title: "Help"
        minimumWidth: 230

        // The settings page shows the check's progress and outcome.
        CMenuItem {
            objectName: "checkUpdatesItem"
            text: "Check for Updates…"
            onTriggered: {
                app.updates.checkNow(true);
                bar.window.go("settings");
            }
        }
    }
}
