import QtQuick
import QtQuick.Controls
import QtTest
import Qt.labs.platform as Platform
import BrevoTest
import Brevolinta

Item {
    id: root

    readonly property var dialogNames: ["openDialog", "saveAsDialog", "importFilesDialog", "importFolderDialog", "relinkFolderDialog", "locateFileDialog", "exportFolderDialog", "socialExportDialog", "exportPresetDialog", "importPresetDialog", "importTemplateDialog", "exportTemplateDialog", "exportTemplatePackDialog", "projectsDirDialog", "newProjectFolderDialog"]
    // A file and a folder that exist: file dialogs refuse others.
    readonly property url someFile: Qt.resolvedUrl("tst_maindialogs.qml")
    readonly property url someFolder: Qt.resolvedUrl(".")

    width: 100
    height: 100

    AppStandIn {
        id: app
    }

    Component {
        id: mainComponent

        Main {
        }
    }

    ScratchFolder {
        id: scratch
    }

    // A drag from inside the application, which carries its own keys.
    Component {
        id: dragComponent

        Rectangle {
            property var keys

            width: 10
            height: 10
            Drag.keys: keys
            Drag.dragType: Drag.Internal
        }
    }

    TestCase {
        id: test

        property var win: null

        name: "FileDialogs"
        when: windowShown

        function init() {
            app.reset();
            app.setProject(true, "Wedding");
        }

        function cleanup() {
            if (!win)
                return;
            for (const name of root.dialogNames) {
                if (part(name).visible)
                    part(name).reject();
            }
            win = null;
        }

        function makeWindow() {
            win = createTemporaryObject(mainComponent, root);
            verify(win);
            win.requestActivate();
            tryVerify(() => win.active, Waits.limit);
            return win;
        }

        function part(name) {
            return findChild(win, name);
        }

        function openDialogs() {
            return root.dialogNames.filter(name => part(name).visible);
        }

        function test_dialogs_data() {
            const OpenFile = Platform.FileDialog.OpenFile;
            const OpenFiles = Platform.FileDialog.OpenFiles;
            const SaveFile = Platform.FileDialog.SaveFile;
            const project = ["Brevolinta projects (*.brevobook)"];
            const photos = ["Photographs (*.jpg *.png *.nef)"];
            const presets = ["Brevolinta presets (*.brevopreset)"];
            return [
                { tag: "openDialog", mode: OpenFile, title: "Open Project", filters: project },
                { tag: "saveAsDialog", mode: SaveFile, title: "Save Project As", filters: project, suffix: "brevobook" },
                { tag: "importFilesDialog", mode: OpenFiles, title: "Import Photographs", filters: photos },
                { tag: "importFolderDialog", title: "Import a Folder of Photographs" },
                { tag: "relinkFolderDialog", title: "Search This Folder for Missing Photographs" },
                { tag: "locateFileDialog", mode: OpenFile, title: "Locate Photograph", filters: photos, own: { row: -1 } },
                { tag: "exportFolderDialog", title: "Export Photographs To", own: { format: "jpg" } },
                { tag: "socialExportDialog", title: "Export Pictures To", own: { format: "jpg", archive: true } },
                { tag: "exportPresetDialog", mode: SaveFile, title: "Export Preset", filters: presets, suffix: "brevopreset", own: { presetId: "" } },
                { tag: "importPresetDialog", mode: OpenFile, title: "Import Preset", filters: presets },
                { tag: "importTemplateDialog", mode: OpenFile, title: "Import Templates", filters: ["Brevolinta templates (*.brevotemplate *.brevopack)"] },
                { tag: "exportTemplateDialog", mode: SaveFile, title: "Export Template", filters: ["Brevolinta template (*.brevotemplate)"], suffix: "brevotemplate", own: { templateId: "" } },
                { tag: "exportTemplatePackDialog", mode: SaveFile, title: "Export My Templates", filters: ["Brevolinta template pack (*.brevopack)"], suffix: "brevopack", own: { suggestedName: "My Templates.brevopack" } },
                { tag: "projectsDirDialog", title: "Default Project Location" },
                { tag: "newProjectFolderDialog", title: "Project Location" }
            ];
        }

        function test_dialogs(data) {
            makeWindow();
            const dialog = part(data.tag);
            verify(dialog, data.tag);
            compare(dialog.title, data.title);
            if (data.mode === undefined) {
                verify(dialog instanceof CFolderDialog, "a folder dialog");
            } else {
                verify(dialog instanceof CFileDialog, "a file dialog");
                compare(dialog.fileMode, data.mode);
                compare(Array.from(dialog.nameFilters), data.filters);
                compare(dialog.defaultSuffix, data.suffix || "");
            }
            for (const key in data.own || {})
                compare(dialog[key], data.own[key], key);
            compare(root.dialogNames.length, 15);
        }

        function test_openedBy_data() {
            return [
                { tag: "home: open", page: "home", source: "homePage", signal: "openRequested", dialog: "openDialog" },
                { tag: "home: import", page: "home", source: "homePage", signal: "importRequested", dialog: "importFilesDialog" },
                { tag: "home: new project", page: "home", source: "homePage", signal: "newProjectRequested", dialog: "newProjectDialog" },
                { tag: "top bar: import", page: "home", source: "topBar", signal: "importRequested", dialog: "importFilesDialog" },
                { tag: "projects: open", page: "projects", source: "projectsPage", signal: "openRequested", dialog: "openDialog" },
                { tag: "projects: save as", page: "projects", source: "projectsPage", signal: "saveAsRequested", dialog: "saveAsDialog" },
                { tag: "projects: new project", page: "projects", source: "projectsPage", signal: "newProjectRequested", dialog: "newProjectDialog" },
                { tag: "library: add photos", page: "library", source: "libraryPage", signal: "importFilesRequested", dialog: "importFilesDialog" },
                { tag: "library: add folder", page: "library", source: "libraryPage", signal: "importFolderRequested", dialog: "importFolderDialog" },
                { tag: "library: find missing", page: "library", source: "libraryPage", signal: "relinkFolderRequested", dialog: "relinkFolderDialog" },
                { tag: "library: locate", page: "library", source: "libraryPage", signal: "locateFileRequested", args: [4], dialog: "locateFileDialog", own: { row: 4 } },
                { tag: "editor: export", page: "editor", source: "editorPage", signal: "exportRequested", args: ["tif16"], dialog: "exportFolderDialog", own: { format: "tif16" } },
                { tag: "editor: export preset", page: "editor", source: "editorPage", signal: "exportPresetRequested", args: ["p7"], dialog: "exportPresetDialog", own: { presetId: "p7" } },
                { tag: "editor: import preset", page: "editor", source: "editorPage", signal: "importPresetRequested", dialog: "importPresetDialog" },
                { tag: "album: import templates", page: "album", source: "albumPage", signal: "templateImportRequested", dialog: "importTemplateDialog" },
                { tag: "album: export template", page: "album", source: "albumPage", signal: "templateExportRequested", args: ["t3"], dialog: "exportTemplateDialog", own: { templateId: "t3" } },
                { tag: "album: export mine", page: "album", source: "albumPage", signal: "templateExportMineRequested", dialog: "exportTemplatePackDialog", file: "/My Templates.brevopack" },
                { tag: "carousel: export", page: "carousel", source: "carouselPage", signal: "socialExportRequested", args: ["png", false], dialog: "socialExportDialog", own: { format: "png", archive: false } },
                { tag: "templates: import", page: "templates", source: "templatesPage", signal: "importRequested", dialog: "importTemplateDialog" },
                { tag: "templates: export", page: "templates", source: "templatesPage", signal: "exportRequested", args: ["t9"], dialog: "exportTemplateDialog", own: { templateId: "t9" } },
                { tag: "templates: export mine", page: "templates", source: "templatesPage", signal: "exportMineRequested", dialog: "exportTemplatePackDialog", file: "/My Templates.brevopack" },
                { tag: "settings: projects folder", page: "settings", source: "settingsPage", signal: "chooseProjectsDirRequested", dialog: "projectsDirDialog" },
                { tag: "new project: folder", page: "home", source: "newProjectDialog", signal: "chooseFolderRequested", dialog: "newProjectFolderDialog" }
            ];
        }

        function test_openedBy(data) {
            if (data.file)
                app.dialogFolders = ({ template: Qt.resolvedUrl(".") });
            makeWindow();
            win.go(data.page);
            part(data.source)[data.signal](...(data.args || []));
            if (data.dialog === "newProjectDialog") {
                tryCompare(part("newProjectDialog"), "opened", true, Waits.limit);
                compare(openDialogs(), []);
                return;
            }
            compare(openDialogs(), [data.dialog]);
            for (const key in data.own || {})
                compare(part(data.dialog)[key], data.own[key], key);
            // A dialog that saves a file offers its name.
            if (data.file)
                compare(String(part(data.dialog).dialog.currentFile), String(Qt.resolvedUrl(".")) + data.file.slice(1));
        }

        function test_startImport_data() {
            return [
                { tag: "files", kind: "files", project: true, dialog: "importFilesDialog" },
                { tag: "any other kind", kind: "photos", project: true, dialog: "importFilesDialog" },
                { tag: "folder", kind: "folder", project: true, dialog: "importFolderDialog" },
                { tag: "folder without project", kind: "folder", project: false },
                { tag: "files without project", kind: "files", project: false }
            ];
        }

        function test_startImport(data) {
            if (!data.project)
                app.setProject(false, "");
            makeWindow();
            win.startImport(data.kind);
            compare(openDialogs(), data.dialog ? [data.dialog] : []);
            const toast = part("toast");
            if (data.project) {
                compare(toast.opacity, 0);
            } else {
                compare(findChild(toast, "toastText").text, "Create or open a project before importing photographs.");
                verify(toast.isError);
            }
        }

        function test_exportTemplate() {
            makeWindow();
            win.exportTemplate("t5");
            compare(openDialogs(), ["exportTemplateDialog"]);
            compare(part("exportTemplateDialog").templateId, "t5");
        }

        // A native dialog cannot be driven here: the test opens it, sets the
        // choice and sends the acceptance itself. A folder dialog takes a
        // choice only while it is open.
        function test_accepted_data() {
            const file = root.someFile.toString();
            const folder = root.someFolder.toString();
            return [
                { tag: "open project", dialog: "openDialog", kind: "project", calls: ["openProject(" + file + ")"], page: "library" },
                { tag: "open project fails", dialog: "openDialog", kind: "project", fails: true, calls: ["openProject(" + file + ")"], page: "settings" },
                { tag: "save as", dialog: "saveAsDialog", kind: "project", calls: ["saveAs(" + file + ")"], page: "settings" },
                { tag: "import files", dialog: "importFilesDialog", kind: "photos", calls: ["importPaths(" + file + ")"], page: "library" },
                { tag: "import folder", dialog: "importFolderDialog", kind: "photos", folder: true, calls: ["importPaths(" + folder + ")"], page: "library" },
                { tag: "find missing", dialog: "relinkFolderDialog", kind: "photos", folder: true, calls: ["relinkFromFolder(" + folder + ")"], page: "settings" },
                { tag: "locate", dialog: "locateFileDialog", kind: "photos", own: { row: 6 }, calls: ["relinkPhoto(6," + file + ")"], page: "settings" },
                { tag: "export photographs", dialog: "exportFolderDialog", kind: "export", folder: true, own: { format: "png" }, calls: ["editor.photoExport.exportSelection(" + folder + ",png)"], page: "settings" },
                { tag: "export pictures", dialog: "socialExportDialog", kind: "export", folder: true, own: { format: "png", archive: false }, calls: ["social.exportPictures(" + folder + ",png,false)"], page: "settings" },
                { tag: "export preset", dialog: "exportPresetDialog", kind: "preset", own: { presetId: "p2" }, calls: ["editor.exportPreset(p2," + file + ")"], page: "settings" },
                { tag: "import preset", dialog: "importPresetDialog", kind: "preset", calls: ["editor.importPreset(" + file + ")"], page: "settings" },
                { tag: "import templates", dialog: "importTemplateDialog", kind: "template", calls: ["templates.startImport(" + file + ")"], page: "settings" },
                { tag: "export template", dialog: "exportTemplateDialog", kind: "template", own: { templateId: "t1" }, calls: ["templates.exportTemplate(t1," + file + ")"], page: "settings" },
                { tag: "export my templates", dialog: "exportTemplatePackDialog", kind: "template", calls: ["templates.exportMine(" + file + ")"], page: "settings" }
            ];
        }

        function test_accepted(data) {
            app.openResult = data.fails !== true;
            makeWindow();
            win.go("settings");
            const dialog = part(data.dialog);
            for (const key in data.own || {})
                dialog[key] = data.own[key];
            dialog.open();
            if (data.folder)
                dialog.selectedFolder = root.someFolder;
            else
                dialog.selectedFile = root.someFile;
            app.log = [];
            dialog.accepted();
            compare(app.log, data.calls);
            compare(win.page, data.page);
            // The choice is where the next dialog of its kind opens.
            const chosen = (data.folder ? root.someFolder : root.someFile).toString();
            compare(app.dialogFolders[data.kind], chosen);
        }

        // Where the open dialog shows: Qt's widget dialog where the test runs.
        function shownFolder(dialog) {
            return String(dialog instanceof CFolderDialog ? dialog.dialog.currentFolder : dialog.dialog.folder);
        }

        // Each dialog opens where its kind chose last, at every opening, not
        // only at its first.
        function test_startsWhereItsKindLastChose_data() {
            return root.dialogNames.map(name => ({ tag: name }));
        }

        function test_startsWhereItsKindLastChose(data) {
            makeWindow();
            const dialog = part(data.tag);
            const first = scratch.makeFolder(data.tag + "-first").toString();
            const second = scratch.makeFolder(data.tag + "-second").toString();
            app.dialogFolders[dialog.kind] = first;
            dialog.start();
            verify(dialog.visible);
            compare(shownFolder(dialog), first);
            dialog.reject();
            app.dialogFolders[dialog.kind] = second;
            dialog.start();
            compare(shownFolder(dialog), second);
            dialog.reject();
            app.dialogFolders[dialog.kind] = first;
            dialog.start();
            compare(shownFolder(dialog), first);
        }

        function test_acceptedFolders() {
            makeWindow();
            const dirs = part("projectsDirDialog");
            dirs.open();
            dirs.selectedFolder = root.someFolder;
            dirs.accepted();
            compare(app.projectsDir, root.someFolder.toString());
            const location = part("newProjectFolderDialog");
            location.open();
            location.selectedFolder = root.someFolder;
            location.accepted();
            compare(part("newProjectDialog").folder, app.toLocalPath(root.someFolder));
            verify(!part("newProjectDialog").folder.startsWith("file:"));
        }

        function test_cancelDoesNothing() {
            makeWindow();
            win.startImport("files");
            part("importFilesDialog").reject();
            compare(app.log, []);
            compare(win.page, "home");
            compare(openDialogs(), []);
        }

        function test_drop_data() {
            return [
                { tag: "a project file in capitals", urls: ["file:///p/Wedding.BREVOBOOK"], calls: ["openProject(file:///p/Wedding.BREVOBOOK)"], page: "library" },
                { tag: "a project file without a project open", project: false, urls: ["file:///p/w.brevobook"], calls: ["openProject(file:///p/w.brevobook)"], page: "library" },
                { tag: "a project file that fails", fails: true, urls: ["file:///p/w.brevobook"], calls: ["openProject(file:///p/w.brevobook)"], page: "settings" },
                { tag: "a project file and a photograph", urls: ["file:///p/w.brevobook", "file:///p/a.jpg"], calls: ["importPaths(file:///p/w.brevobook|file:///p/a.jpg)"], page: "library" },
                { tag: "a folder", urls: ["file:///p/shoot"], calls: ["importPaths(file:///p/shoot)"], page: "library" },
                { tag: "a folder without a project", project: false, urls: ["file:///p/shoot"], calls: [], page: "settings", error: "Create or open a project, then drop photographs to import them." },
                { tag: "photographs without a project", project: false, urls: ["file:///p/a.jpg", "file:///p/b.nef"], calls: [], page: "settings", error: "Create or open a project, then drop photographs to import them." },
                { tag: "nothing", urls: [], calls: [], page: "settings" }
            ];
        }

        function test_drop(data) {
            if (data.project === false)
                app.setProject(false, "");
            app.openResult = data.fails !== true;
            makeWindow();
            win.go("settings");
            app.log = [];
            win.dropUrls(data.urls);
            compare(app.log, data.calls);
            compare(win.page, data.page);
            const toast = part("toast");
            if (data.error) {
                compare(findChild(toast, "toastText").text, data.error);
                verify(toast.isError);
                tryCompare(toast, "visible", true, Waits.limit);
            } else {
                compare(toast.opacity, 0);
            }
        }

        function test_dragsOfTheDropArea_data() {
            return [
                { tag: "from another application", keys: ["text/uri-list"], taken: true },
                { tag: "photographs of the library", keys: ["brevo/photos"], taken: false },
                { tag: "a spread of the designer", keys: ["brevo/spread"], taken: false }
            ];
        }

        // Drags made in the test carry no files, so a taken one imports nothing.
        function test_dragsOfTheDropArea(data) {
            makeWindow();
            const drag = createTemporaryObject(dragComponent, win.contentItem, { keys: data.keys, x: 400, y: 300 });
            drag.Drag.active = true;
            drag.x = 420;
            const area = part("dropArea");
            compare(area.containsDrag, data.taken);
            compare(drag.Drag.target === area, data.taken);
            drag.Drag.drop();
            compare(app.log, []);
            compare(win.page, "home");
        }
    }
}
