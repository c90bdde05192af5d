import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt.labs.platform as Platform

// The application window: the workspaces in a stack with the sidebar, header
// and update strip around them, the menu bar, the file dialogs and the drop
// area. It owns where navigation lands; the work itself is forwarded to `app`.
ApplicationWindow {
    id: window

    // A workspace built on its first visit and kept for the life of the
    // window; it fades in on every visit.
    component LazyPage: Loader {
        id: lazy

        required property string name

        active: false
        Component.onCompleted: {
            if (window.page === name)
                active = true;
        }

        Connections {
            target: window

            function onPageChanged() {
                if (window.page !== lazy.name)
                    return;
                lazy.active = true;
                fade.restart();
            }
        }

        NumberAnimation {
            id: fade

            target: lazy
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.durationPage
            easing.type: Easing.OutCubic
        }
    }

    // A dialog opened with start() shows the folder of the last choice of
    // its kind, and an accepted choice becomes that folder.
    component KindFileDialog: CFileDialog {
        property string kind

        function start() {
            currentFolder = app.dialogFolder(kind);
            open();
        }

        onAccepted: app.rememberDialogFolder(kind, selectedFile)
    }

    component KindFolderDialog: CFolderDialog {
        property string kind

        // In folder when one is given, else where its kind last chose.
        function start(folder) {
            currentFolder = folder && folder.toString() !== "" ? folder : app.dialogFolder(kind);
            open();
        }

        onAccepted: app.rememberDialogFolder(kind, selectedFolder)
    }

    // Stack order; "social" and "collage" are further names of "carousel".
    readonly property var pageNames: ["home", "library", "editor", "album", "carousel", "templates", "history", "projects", "settings"]
    readonly property var projectPages: ["library", "editor", "album", "carousel", "history"]
    property string page: "home"
    property bool navigationShown: false
    readonly property bool focusEditor: (page === "album" || page === "editor") && app.hasProject && !navigationShown
    property bool libraryLoupe: false
    readonly property LibraryPage lib: libraryLoader.item
    readonly property AlbumPage albumPage: albumLoader.item
    readonly property bool typing: activeFocusItem !== null && activeFocusItem.cursorPosition !== undefined
    readonly property bool inLibrary: page === "library" && app.hasProject

    function go(target) {
        // Typed text belongs to the workspace it was typed in.
        app.inputs.leave();
        if (target === "social" || target === "collage")
            target = "carousel";
        if (!pageNames.includes(target))
            return;
        if (projectPages.includes(target) && !app.hasProject)
            target = "home";
        if (target === "editor" && app.photos.currentIndex < 0 && app.photos.count > 0)
            app.photos.select(0, false, false);
        page = target;
    }

    function startImport(kind) {
        if (!app.hasProject) {
            toast.show("Create or open a project before importing photographs.", true);
            return;
        }
        if (kind === "folder")
            importFolderDialog.start();
        else
            importFilesDialog.start();
    }

    // Both designers open a photograph of the document in the editor.
    function editPhoto(assetId) {
        if (app.photos.selectById(assetId))
            go("editor");
    }

    function exportTemplate(id) {
        exportTemplateDialog.templateId = id;
        exportTemplateDialog.start();
    }

    // What a drop of files and folders from another application does.
    function dropUrls(urls) {
        const texts = Array.from(urls, url => url.toString());
        if (texts.length === 0)
            return;
        if (texts.length === 1 && texts[0].toLowerCase().endsWith(".brevobook")) {
            if (app.openProject(texts[0]))
                go("library");
            return;
        }
        if (!app.hasProject) {
            toast.show("Create or open a project, then drop photographs to import them.", true);
            return;
        }
        app.importPaths(texts);
        go("library");
    }

    width: 1320
    height: 820
    minimumWidth: 940
    minimumHeight: 600
    visible: !app.splash.splashEnabled || app.splash.splashFinished
    title: app.hasProject ? app.projectName + " \u2014 Brevolinta" : "Brevolinta"
    color: Theme.window
    // A project that could not be saved keeps the window open.
    onClosing: close => close.accepted = app.closeWindow()
    onLibraryLoupeChanged: {
        if (lib)
            lib.loupe = libraryLoupe;
    }
    // Everything moves anyway: the notices' room takes its new height at
    // once, after the notices themselves have followed the change.
    onFocusEditorChanged: Qt.callLater(noticeRoom.takeNow)
    // In this order: the chrome, then the editor, then the designers.
    onPageChanged: {
        Qt.callLater(noticeRoom.takeNow);
        if (page !== "album" && page !== "editor")
            navigationShown = false;
        app.editor.active = page === "editor";
        app.album.active = page === "album" || page === "carousel";
        if (page === "album" || page === "carousel")
            app.social.enter(page);
        else if (page === "templates")
            app.social.enter("album");
    }

    menuBar: AppMenuBar {
        window: window
        visible: !window.focusEditor
        onNewProjectRequested: newProjectDialog.open()
        onOpenRequested: openDialog.start()
        onSaveAsRequested: saveAsDialog.start()
        onExportPhotosRequested: {
            exportFolderDialog.format = app.editor.photoExport.exportFormat;
            exportFolderDialog.start();
        }
        onRelinkFolderRequested: relinkFolderDialog.start()
    }

    // The album designer and the editor are always dark.
    Binding {
        target: Theme
        property: "dark"
        value: window.page === "album" || window.page === "editor" || app.darkTheme
    }

    Connections {
        target: app

        function onNotify(message, isError) {
            toast.show(message, isError);
        }

        function onProjectChanged() {
            if (!app.hasProject && window.projectPages.includes(window.page))
                window.page = "home";
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            objectName: "sidebar"
            Layout.fillHeight: true
            visible: !window.focusEditor
            current: window.page
            collapsed: app.sidebarCollapsed
            hasProject: app.hasProject
            onNavigate: target => window.go(target)
        }

        Rectangle {
            objectName: "sidebarRule"
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            visible: !window.focusEditor
            color: Theme.line
        }

        ColumnLayout {
            id: pageColumn

            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            TopBar {
                objectName: "topBar"
                Layout.fillWidth: true
                visible: !window.focusEditor
                onImportRequested: window.startImport("files")
                onSettingsRequested: window.go("settings")
            }

            Rectangle {
                objectName: "topBarRule"
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                visible: !window.focusEditor
                color: Theme.line
            }

            // The notices take their room where the pointer cannot meet a
            // control moving.
            NoticeRoom {
                id: noticeRoom

                objectName: "noticeRoom"
                pageHover: stackHover

                NoticeBar {
                    objectName: "startupNoticeBar"
                    width: parent.width
                    visible: !window.focusEditor && app.startupNotice !== ""
                    warning: app.startupNoticeWarns
                    text: app.startupNotice

                    CButton {
                        objectName: "startupNoticeDismiss"
                        text: "Dismiss"
                        onClicked: app.dismissStartupNotice()
                    }
                }

                NoticeBar {
                    objectName: "readOnlyBar"
                    width: parent.width
                    visible: !window.focusEditor && app.readOnlyNotice !== ""
                    warning: true
                    text: app.readOnlyNotice

                    CButton {
                        objectName: "readOnlySaveAs"
                        text: "Save As…"
                        onClicked: saveAsDialog.start()
                    }
                }

                NoticeBar {
                    objectName: "quitWhenDoneBar"
                    width: parent.width
                    visible: app.longWork.waiting
                    text: app.longWork.waitingNotice

                    CButton {
                        objectName: "keepOpenButton"
                        text: "Keep Open"
                        onClicked: app.longWork.keepOpen()
                    }
                }

                NoticeBar {
                    readonly property var notes: app.updates.notes || []

                    objectName: "updateBar"
                    width: parent.width
                    visible: !window.focusEditor && app.updates.available === true
                    text: "Brevolinta " + app.updates.latestVersion + " is available" + (notes.length > 0 ? ": " + notes[0] : ".")

                    CButton {
                        objectName: "whatsNewButton"
                        text: "What's New"
                        onClicked: window.go("settings")
                    }

                    CButton {
                        objectName: "downloadButton"
                        text: "Download"
                        primary: true
                        onClicked: app.updates.openDownload()
                    }

                    CButton {
                        objectName: "laterButton"
                        text: "Later"
                        onClicked: app.updates.dismiss()
                    }
                }
            }

            StackLayout {
                id: pageStack

                objectName: "pageStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: window.pageNames.indexOf(window.page)

                HoverHandler {
                    id: stackHover
                }

                DashboardPage {
                    objectName: "homePage"
                    onNewProjectRequested: newProjectDialog.open()
                    onOpenRequested: openDialog.start()
                    onImportRequested: window.startImport("files")
                    onProjectOpened: window.go("library")
                }

                LazyPage {
                    id: libraryLoader

                    objectName: "libraryLoader"
                    name: "library"

                    sourceComponent: LibraryPage {
                        objectName: "libraryPage"
                        active: window.page === "library"
                        onImportFilesRequested: window.startImport("files")
                        onImportFolderRequested: window.startImport("folder")
                        onEditRequested: window.go("editor")
                        onRelinkFolderRequested: relinkFolderDialog.start()
                        onLocateFileRequested: row => {
                            locateFileDialog.row = row;
                            locateFileDialog.start();
                        }
                        Component.onCompleted: loupe = window.libraryLoupe
                    }
                }

                LazyPage {
                    objectName: "editorLoader"
                    name: "editor"

                    sourceComponent: EditorPage {
                        objectName: "editorPage"
                        active: window.page === "editor"
                        navigationShown: window.navigationShown
                        onNavigationRequested: window.navigationShown = !window.navigationShown
                        onAlbumRequested: window.go("album")
                        onLibraryRequested: window.go("library")
                        onExportRequested: format => {
                            exportFolderDialog.format = format;
                            exportFolderDialog.start();
                        }
                        onExportPresetRequested: presetId => {
                            exportPresetDialog.presetId = presetId;
                            exportPresetDialog.start();
                        }
                        onImportPresetRequested: importPresetDialog.start()
                    }
                }

                LazyPage {
                    id: albumLoader

                    objectName: "albumLoader"
                    name: "album"

                    sourceComponent: AlbumPage {
                        objectName: "albumPage"
                        mode: "album"
                        active: window.page === "album"
                        navigationShown: window.navigationShown
                        onNavigationRequested: window.navigationShown = !window.navigationShown
                        onEditPhotoRequested: assetId => window.editPhoto(assetId)
                        onLibraryRequested: window.go("library")
                        onTemplateImportRequested: importTemplateDialog.start()
                        onTemplateExportRequested: templateId => window.exportTemplate(templateId)
                        onTemplateExportMineRequested: exportTemplatePackDialog.start()
                    }
                }

                LazyPage {
                    objectName: "carouselLoader"
                    name: "carousel"

                    sourceComponent: AlbumPage {
                        objectName: "carouselPage"
                        mode: "carousel"
                        active: window.page === "carousel"
                        onEditPhotoRequested: assetId => window.editPhoto(assetId)
                        onKindRequested: kind => window.go(kind)
                        onLibraryRequested: window.go("library")
                        onSocialExportRequested: (format, archive) => {
                            socialExportDialog.format = format;
                            socialExportDialog.archive = archive;
                            // Where this document's last export went.
                            socialExportDialog.start(app.social.lastExportFolder);
                        }
                    }
                }

                LazyPage {
                    objectName: "templatesLoader"
                    name: "templates"

                    sourceComponent: TemplatesPage {
                        objectName: "templatesPage"
                        onImportRequested: importTemplateDialog.start()
                        onExportRequested: templateId => window.exportTemplate(templateId)
                        onExportMineRequested: exportTemplatePackDialog.start()
                        onApplied: window.go("album")
                    }
                }

                LazyPage {
                    objectName: "historyLoader"
                    name: "history"

                    sourceComponent: ExportHistoryPage {}
                }

                LazyPage {
                    objectName: "projectsLoader"
                    name: "projects"

                    sourceComponent: ProjectsPage {
                        objectName: "projectsPage"
                        onNewProjectRequested: newProjectDialog.open()
                        onOpenRequested: openDialog.start()
                        onSaveAsRequested: saveAsDialog.start()
                        onProjectOpened: window.go("library")
                    }
                }

                LazyPage {
                    objectName: "settingsLoader"
                    name: "settings"

                    sourceComponent: SettingsPage {
                        objectName: "settingsPage"
                        onChooseProjectsDirRequested: projectsDirDialog.start()
                    }
                }
            }
        }
    }

    FloatingExportFailures {
        x: pageColumn.x
        y: pageColumn.y + pageStack.y + pageStack.height - height
        width: pageStack.width
        shown: !window.focusEditor
    }

    // Files and folders dragged in from other applications; drags inside the
    // application carry their own keys and are left to the pages.
    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            drop.acceptProposedAction();
            window.dropUrls(drop.urls);
        }
    }

    Toast {
        id: toast

        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }

    CloseQuestion {
    }

    NewProjectDialog {
        id: newProjectDialog

        objectName: "newProjectDialog"
        onChooseFolderRequested: newProjectFolderDialog.start()
        onCreated: window.go("library")
    }

    KindFileDialog {
        id: openDialog

        objectName: "openDialog"
        kind: "project"
        title: "Open Project"
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: ["Brevolinta projects (*.brevobook)"]
        onAccepted: {
            if (app.openProject(selectedFile))
                window.go("library");
        }
    }

    KindFileDialog {
        id: saveAsDialog

        objectName: "saveAsDialog"
        kind: "project"
        title: "Save Project As"
        fileMode: Platform.FileDialog.SaveFile
        nameFilters: ["Brevolinta projects (*.brevobook)"]
        defaultSuffix: "brevobook"
        onAccepted: app.saveAs(selectedFile)
    }

    KindFileDialog {
        id: importFilesDialog

        objectName: "importFilesDialog"
        kind: "photos"
        title: "Import Photographs"
        fileMode: Platform.FileDialog.OpenFiles
        nameFilters: app.photoNameFilters
        onAccepted: {
            app.importPaths(Array.from(selectedFiles, url => url.toString()));
            window.go("library");
        }
    }

    KindFolderDialog {
        id: importFolderDialog

        objectName: "importFolderDialog"
        kind: "photos"
        title: "Import a Folder of Photographs"
        onAccepted: {
            app.importPaths([selectedFolder.toString()]);
            window.go("library");
        }
    }

    KindFolderDialog {
        id: relinkFolderDialog

        objectName: "relinkFolderDialog"
        kind: "photos"
        title: "Search This Folder for Missing Photographs"
        onAccepted: app.relinkFromFolder(selectedFolder)
    }

    KindFileDialog {
        id: locateFileDialog

        property int row: -1

        objectName: "locateFileDialog"
        kind: "photos"
        title: "Locate Photograph"
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: app.photoNameFilters
        onAccepted: app.relinkPhoto(row, selectedFile)
    }

    KindFolderDialog {
        id: exportFolderDialog

        property string format: "jpg"

        objectName: "exportFolderDialog"
        kind: "export"
        title: "Export Photographs To"
        onAccepted: app.editor.photoExport.exportSelection(selectedFolder, format)
    }

    KindFolderDialog {
        id: socialExportDialog

        property string format: "jpg"
        property bool archive: true

        objectName: "socialExportDialog"
        kind: "export"
        title: "Export Pictures To"
        onAccepted: app.social.exportPictures(selectedFolder, format, archive)
    }

    KindFileDialog {
        id: exportPresetDialog

        property string presetId

        objectName: "exportPresetDialog"
        kind: "preset"
        title: "Export Preset"
        fileMode: Platform.FileDialog.SaveFile
        nameFilters: ["Brevolinta presets (*.brevopreset)"]
        defaultSuffix: "brevopreset"
        onAccepted: app.editor.exportPreset(presetId, selectedFile)
    }

    KindFileDialog {
        id: importPresetDialog

        objectName: "importPresetDialog"
        kind: "preset"
        title: "Import Preset"
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: ["Brevolinta presets (*.brevopreset)"]
        onAccepted: app.editor.importPreset(selectedFile)
    }

    KindFileDialog {
        id: importTemplateDialog

        objectName: "importTemplateDialog"
        kind: "template"
        title: "Import Templates"
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: ["Brevolinta templates (*.brevotemplate *.brevopack)"]
        onAccepted: app.templates.startImport(selectedFile)
    }

    KindFileDialog {
        id: exportTemplateDialog

        property string templateId

        objectName: "exportTemplateDialog"
        kind: "template"
        title: "Export Template"
        fileMode: Platform.FileDialog.SaveFile
        nameFilters: ["Brevolinta template (*.brevotemplate)"]
        defaultSuffix: "brevotemplate"
        onAccepted: app.templates.exportTemplate(templateId, selectedFile)
    }

    KindFileDialog {
        id: exportTemplatePackDialog

        objectName: "exportTemplatePackDialog"
        kind: "template"
        title: "Export My Templates"
        // The file's name becomes the pack's name.
        suggestedName: "My Templates.brevopack"
        fileMode: Platform.FileDialog.SaveFile
        nameFilters: ["Brevolinta template pack (*.brevopack)"]
        defaultSuffix: "brevopack"
        onAccepted: app.templates.exportMine(selectedFile)
    }

    KindFolderDialog {
        id: projectsDirDialog

        objectName: "projectsDirDialog"
        kind: "project"
        title: "Default Project Location"
        // The controller stores it as a local path.
        onAccepted: app.projectsDir = selectedFolder
    }

    KindFolderDialog {
        id: newProjectFolderDialog

        objectName: "newProjectFolderDialog"
        kind: "project"
        title: "Project Location"
        onAccepted: newProjectDialog.folder = app.toLocalPath(selectedFolder)
    }
}
