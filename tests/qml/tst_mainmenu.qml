import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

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

    TestCase {
        id: test

        property var win: null

        name: "MenuBar"
        when: windowShown

        function init() {
            app.reset();
            app.setProject(true, "Wedding");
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

        function menuIndex(title) {
            for (let i = 0; i < win.menuBar.count; ++i) {
                if (win.menuBar.menuAt(i).title === title)
                    return i;
            }
            return -1;
        }

        function menu(title) {
            return win.menuBar.menuAt(menuIndex(title));
        }

        // Items made by a Repeater have no object parent, so the menus are
        // searched by their entries.
        function entry(name, inMenu) {
            const menus = inMenu ? [inMenu] : Array.from({ length: win.menuBar.count }, (_, i) => win.menuBar.menuAt(i));
            for (const m of menus) {
                for (let i = 0; i < m.count; ++i) {
                    const item = m.itemAt(i);
                    if (item.objectName === name)
                        return item;
                    const found = item.subMenu ? entry(name, item.subMenu) : null;
                    if (found)
                        return found;
                }
            }
            return null;
        }

        function describe(m) {
            const rows = [];
            for (let i = 0; i < m.count; ++i) {
                const item = m.itemAt(i);
                if (item.text === undefined)
                    rows.push("-");
                else if (item.subMenu)
                    rows.push(item.subMenu.title + " >");
                else
                    rows.push(item.hint ? item.text + "|" + item.hint : item.text);
            }
            return rows;
        }

        // Opens the menu by its title on the bar and picks the entry with the
        // pointer, through its sub-menu when it sits in one.
        function choose(title, name, subTitle) {
            const bar = win.menuBar;
            const index = menuIndex(title);
            const top = bar.menuAt(index);
            mouseClick(bar.itemAt(index));
            tryCompare(top, "opened", true, Waits.limit);
            let m = top;
            if (subTitle) {
                for (let i = 0; i < top.count; ++i) {
                    if (top.itemAt(i).subMenu && top.itemAt(i).subMenu.title === subTitle) {
                        m = top.itemAt(i).subMenu;
                        mouseClick(top.itemAt(i));
                    }
                }
                tryCompare(m, "opened", true, Waits.limit);
            }
            const item = entry(name, m);
            verify(item, name);
            mouseClick(item);
            tryCompare(top, "visible", false, Waits.limit);
        }

        function test_menus_data() {
            return [
                { tag: "bar", menu: null, rows: ["File", "Edit", "Photo", "Album", "Frame", "View", "Help"] },
                {
                    tag: "File",
                    menu: "File",
                    rows: ["New Project…|Ctrl+N", "Open Project…|Ctrl+O", "-", "Save|Ctrl+S", "Save As…|Ctrl+Shift+S", "Duplicate Project", "Back Up Now", "-", "Import Photographs…|Ctrl+I", "Import Folder…|Ctrl+Shift+I", "Export Photographs…|Ctrl+E", "Find Missing Photographs…", "-", "Close Project|Ctrl+Shift+W", "-", "Quit|Ctrl+Q"]
                },
                {
                    tag: "Edit",
                    menu: "Edit",
                    rows: ["Undo|Ctrl+Z", "Redo|Ctrl+Shift+Z", "-", "Select All|Ctrl+A", "Select None|Ctrl+D", "Invert Selection|Ctrl+Shift+A", "-", "Remove from Project"]
                },
                {
                    tag: "Photo",
                    menu: "Photo",
                    rows: ["Rating >", "Colour Label >", "Flag >", "-", "Rotate Left|[", "Rotate Right|]", "-", "Show in File Manager"]
                },
                { tag: "Photo, Rating", menu: "Photo", sub: "Rating", rows: ["No Rating|0", "★|1", "★★|2", "★★★|3", "★★★★|4", "★★★★★|5"] },
                { tag: "Photo, Colour Label", menu: "Photo", sub: "Colour Label", rows: ["None", "Red|6", "Yellow|7", "Green|8", "Blue|9", "Purple"] },
                { tag: "Photo, Flag", menu: "Photo", sub: "Flag", rows: ["Pick|P", "Reject|X", "Unflag|U"] },
                {
                    tag: "Album",
                    menu: "Album",
                    rows: ["Auto Build…|Ctrl+Shift+B", "Show Matching Layouts|Ctrl+L", "Browse All Layouts…", "Next Layout", "Previous Layout", "Shuffle Layout", "Save Layout…", "-", "Add Empty Spread", "Duplicate Spread", "Delete Spread", "Move Spread Earlier", "Move Spread Later", "-", "Album Size…", "Export…|Ctrl+Shift+E", "Export This Spread…"]
                },
                { tag: "Frame", menu: "Frame", rows: ["Fill Empty Frames", "Remove Photograph", "-", "Add Photo Frame", "Add Text", "Add Rectangle", "Add Ellipse"] },
                {
                    tag: "View",
                    menu: "View",
                    rows: ["Home|Ctrl+Alt+1", "Library|Ctrl+Alt+2", "Photo Editor|Ctrl+Alt+3", "Album|Ctrl+Alt+4", "Carousel|Ctrl+Alt+5", "Templates|Ctrl+Alt+7", "Export History|Ctrl+Alt+8", "Projects|Ctrl+Alt+9", "Settings…|Ctrl+,", "-", "Large Preview", "Hide Bins", "Hide Details", "Collapse Sidebar|Ctrl+\\", "-", "Show Navigation|Ctrl+Alt+N", "Image Browser", "Inspector", "Free Editing", "Show Bleed", "Show Safe Area", "Show Fold", "Show Grid"]
                },
                { tag: "Help", menu: "Help", rows: ["Check for Updates…"] }
            ];
        }

        function test_menus(data) {
            makeWindow();
            if (!data.menu) {
                compare(Array.from({ length: win.menuBar.count }, (_, i) => win.menuBar.menuAt(i).title), data.rows);
                return;
            }
            let m = menu(data.menu);
            if (data.sub) {
                const holder = Array.from({ length: m.count }, (_, i) => m.itemAt(i)).find(item => item.subMenu && item.subMenu.title === data.sub);
                verify(holder, data.sub);
                m = holder.subMenu;
            }
            compare(describe(m), data.rows);
        }

        function test_inWindowOnEveryPlatform() {
            makeWindow();
            verify(win.menuBar.visible);
            compare(win.menuBar.mapToItem(null, 0, 0).y, 0);
            compare(win.contentItem.mapToItem(null, 0, 0).y, win.menuBar.height);
            compare(win.menuBar.background.color, Theme.panel);
        }

        function test_keys_data() {
            return [
                { tag: "Ctrl+N", dialog: "newProjectDialog" },
                { tag: "Ctrl+O", dialog: "openDialog" },
                { tag: "Ctrl+S", calls: ["save()"] },
                { tag: "Ctrl+Shift+S", dialog: "saveAsDialog" },
                { tag: "Ctrl+I", dialog: "importFilesDialog" },
                { tag: "Ctrl+I without project", keys: "Ctrl+I", project: false, calls: [] },
                { tag: "Ctrl+Shift+I", dialog: "importFolderDialog" },
                { tag: "Ctrl+E", setup: () => { app.photos.selectedCount = 2; app.editor.photoExport.exportFormat = "tif16"; }, dialog: "exportFolderDialog", format: "tif16" },
                { tag: "Ctrl+E with nothing selected", keys: "Ctrl+E", calls: [] },
                { tag: "Ctrl+Shift+W", from: "library", calls: ["closeProject()"], page: "home" },
                { tag: "Ctrl+Z", setup: () => app.canUndo = true, calls: ["undo()"] },
                { tag: "Ctrl+Z with nothing to undo", keys: "Ctrl+Z", calls: [] },
                { tag: "Ctrl+Z while typing", keys: "Ctrl+Z", setup: () => app.canUndo = true, typing: true, calls: [] },
                { tag: "Ctrl+Shift+Z", setup: () => app.canRedo = true, calls: ["redo()"] },
                { tag: "Ctrl+A", from: "library", calls: ["photos.selectAll()"] },
                { tag: "Ctrl+A in the album selects its layers", keys: "Ctrl+A", from: "album", calls: ["album.selectAll()"] },
                { tag: "Ctrl+A while typing", keys: "Ctrl+A", from: "library", typing: true, calls: [] },
                { tag: "Ctrl+D", from: "library", calls: ["photos.clearSelection()"] },
                { tag: "Ctrl+Shift+A", from: "library", calls: ["photos.invertSelection()"] },
                { tag: "Ctrl+Alt+1", from: "settings", page: "home" },
                { tag: "Ctrl+Alt+2", page: "library" },
                { tag: "Ctrl+Alt+2 without project", keys: "Ctrl+Alt+2", project: false, from: "settings", page: "settings" },
                { tag: "Ctrl+Alt+3", page: "editor" },
                { tag: "Ctrl+Alt+4", page: "album" },
                { tag: "Ctrl+Alt+5", page: "carousel" },
                { tag: "Ctrl+Alt+6", from: "settings", page: "settings" },
                { tag: "Ctrl+Alt+7", page: "templates" },
                { tag: "Ctrl+Alt+8", page: "history" },
                { tag: "Ctrl+Alt+9", page: "projects" },
                { tag: "Ctrl+,", page: "settings" },
                { tag: "Ctrl+\\", check: () => app.sidebarCollapsed },
                { tag: "Ctrl+Alt+N", from: "editor", check: () => test.win.navigationShown && test.win.menuBar.visible },
                { tag: "Ctrl+Alt+N in the library", keys: "Ctrl+Alt+N", from: "library", check: () => !test.win.navigationShown },
                { tag: "Ctrl+L", from: "album", check: () => test.part("albumPage").layoutsOpen },
                { tag: "Ctrl+L in the carousel", keys: "Ctrl+L", from: "album", to: "carousel", check: () => !test.part("albumPage").layoutsOpen }
            ];
        }

        function test_keys(data) {
            if (data.project === false)
                app.setProject(false, "");
            if (data.setup)
                data.setup();
            makeWindow();
            win.go(data.from || "home");
            if (data.to)
                win.go(data.to);
            if (data.typing) {
                part("projectNameField").forceActiveFocus();
                verify(win.typing);
            }
            const before = win.page;
            app.log = [];
            keySequence(data.keys || data.tag);
            if (data.calls)
                compare(app.log, data.calls);
            compare(win.page, data.page || before);
            if (data.check)
                verify(data.check());
            for (const name of ["newProjectDialog", "openDialog", "saveAsDialog", "importFilesDialog", "importFolderDialog", "exportFolderDialog"])
                compare(part(name).visible, name === data.dialog, name);
            if (data.format)
                compare(part("exportFolderDialog").format, data.format);
        }

        function test_focusModeHidesTheBar() {
            makeWindow();
            win.go("editor");
            verify(!win.menuBar.visible);
            compare(win.contentItem.mapToItem(null, 0, 0).y, 0);
            keySequence("Ctrl+Alt+N");
            verify(win.menuBar.visible);
            compare(win.contentItem.mapToItem(null, 0, 0).y, win.menuBar.height);
            keySequence("Ctrl+Alt+N");
            verify(!win.menuBar.visible);
        }

        function test_enabled_data() {
            return [
                { tag: "Save without project", item: "saveItem", project: false, enabled: false },
                { tag: "New Project without project", item: "newProjectItem", project: false, enabled: true },
                { tag: "Library without project", item: "goItem_library", project: false, enabled: false },
                { tag: "Carousel without project", item: "goItem_social", project: false, enabled: false },
                { tag: "Export History without project", item: "goItem_history", project: false, enabled: false },
                { tag: "Templates without project", item: "goItem_templates", project: false, enabled: true },
                { tag: "Projects without project", item: "goItem_projects", project: false, enabled: true },
                { tag: "Settings without project", item: "settingsItem", project: false, enabled: true },
                { tag: "Duplicate Project", item: "duplicateProjectItem", enabled: true },
                { tag: "Export Photographs, nothing selected", item: "exportPhotosItem", enabled: false },
                { tag: "Export Photographs, selected", item: "exportPhotosItem", setup: () => app.photos.selectedCount = 1, enabled: true },
                { tag: "Export Photographs while exporting", item: "exportPhotosItem", setup: () => { app.photos.selectedCount = 1; app.editor.photoExport.exporting = true; }, enabled: false, hint: "Export running" },
                { tag: "Find Missing, none missing", item: "findMissingItem", enabled: false },
                { tag: "Find Missing, some missing", item: "findMissingItem", setup: () => app.photos.missingCount = 2, enabled: true },
                { tag: "Remove from Project outside the library", item: "removePhotosItem", setup: () => app.photos.selectedCount = 1, enabled: false },
                { tag: "Remove from Project in the library", item: "removePhotosItem", from: "library", setup: () => app.photos.selectedCount = 1, enabled: true },
                { tag: "Photo menu outside the library", menu: "Photo", from: "editor", enabled: false },
                { tag: "Photo menu in the library", menu: "Photo", from: "library", enabled: true },
                { tag: "Show in File Manager, no current", item: "revealItem", from: "library", enabled: false },
                { tag: "Show in File Manager, a current", item: "revealItem", from: "library", setup: () => app.photos.currentIndex = 0, enabled: true },
                { tag: "Album menu before the designer was built", menu: "Album", from: "carousel", enabled: false },
                { tag: "Album menu in the designer", menu: "Album", from: "album", enabled: true },
                { tag: "Album menu in the carousel", menu: "Album", from: "album", to: "carousel", enabled: false },
                { tag: "Album menu without an album", menu: "Album", from: "album", setup: () => app.album.hasAlbum = false, enabled: false },
                { tag: "Frame menu in the carousel", menu: "Frame", from: "album", to: "carousel", enabled: false },
                { tag: "Delete Spread, one spread", item: "deleteSpreadItem", from: "album", setup: () => app.album.spreadCount = 1, enabled: false },
                { tag: "Delete Spread, three spreads", item: "deleteSpreadItem", from: "album", enabled: true },
                { tag: "Move Earlier on the first", item: "moveSpreadEarlierItem", from: "album", setup: () => app.album.currentSpread = 0, enabled: false },
                { tag: "Move Later on the last", item: "moveSpreadLaterItem", from: "album", setup: () => app.album.currentSpread = 2, enabled: false },
                { tag: "Move Later in the middle", item: "moveSpreadLaterItem", from: "album", enabled: true },
                { tag: "Export while exporting", item: "exportAlbumItem", from: "album", setup: () => app.print.exporting = true, enabled: false, hint: "Export running" },
                { tag: "Export This Spread while exporting", item: "exportSpreadItem", from: "album", setup: () => app.print.exporting = true, enabled: false, hint: "Export running" },
                { tag: "Add Photo Frame, not free", item: "addFrameItem", from: "album", enabled: false },
                { tag: "Add Ellipse, free", item: "addEllipseItem", from: "album", free: true, enabled: true },
                { tag: "Remove Photograph, nothing selected", item: "removePhotoItem", from: "album", enabled: false },
                { tag: "Remove Photograph, a text", item: "removePhotoItem", from: "album", setup: () => app.album.layer = { kind: "text" }, enabled: false },
                { tag: "Remove Photograph, a filled frame", item: "removePhotoItem", from: "album", setup: () => app.album.layer = { hasPhoto: true }, enabled: true },
                { tag: "Fill Empty Frames, nothing selected", item: "fillFramesItem", from: "album", enabled: false },
                { tag: "Show Navigation in the library", item: "navigationItem", from: "library", enabled: false },
                { tag: "Show Navigation in the editor", item: "navigationItem", from: "editor", enabled: true },
                { tag: "Large Preview before the library was built", item: "loupeItem", from: "home", enabled: false },
                { tag: "Large Preview in the library", item: "loupeItem", from: "library", enabled: true },
                { tag: "Image Browser in the carousel", item: "browserItem", from: "album", to: "carousel", enabled: false },
                { tag: "Show Bleed in the album", item: "bleedItem", from: "album", enabled: true },
                { tag: "Show Bleed in the editor", item: "bleedItem", from: "editor", enabled: false },
                { tag: "Undo", item: "undoItem", setup: () => app.canUndo = true, enabled: true },
                { tag: "Undo while typing", item: "undoItem", setup: () => app.canUndo = true, typing: true, enabled: false },
                { tag: "Redo while typing", item: "redoItem", setup: () => app.canRedo = true, typing: true, enabled: false },
                { tag: "Select All while typing", item: "selectAllItem", from: "library", typing: true, enabled: false },
                { tag: "Select None while typing", item: "selectNoneItem", from: "library", typing: true, enabled: false },
                { tag: "Invert Selection while typing", item: "invertSelectionItem", from: "library", typing: true, enabled: false },
                { tag: "Select All in the library", item: "selectAllItem", from: "library", enabled: true }
            ];
        }

        function test_enabled(data) {
            if (data.project === false)
                app.setProject(false, "");
            if (data.setup)
                data.setup();
            makeWindow();
            win.go(data.from || "home");
            if (data.to)
                win.go(data.to);
            if (data.free)
                part("albumPage").freeEdit = true;
            if (data.typing) {
                part("projectNameField").forceActiveFocus();
                verify(win.typing);
            }
            if (data.menu) {
                compare(menu(data.menu).enabled, data.enabled);
                compare(win.menuBar.itemAt(menuIndex(data.menu)).enabled, data.enabled, "its title on the bar");
            } else {
                compare(entry(data.item).enabled, data.enabled);
                // An entry off for a reason says it where its key shows.
                if (data.hint)
                    compare(entry(data.item).hint, data.hint);
            }
        }

        function test_photoMenu_data() {
            return [
                { tag: "no rating", sub: "Rating", item: "ratingItem0", call: "setStars(0)" },
                { tag: "five stars", sub: "Rating", item: "ratingItem5", call: "setStars(5)" },
                { tag: "no label", sub: "Colour Label", item: "labelItem_none", call: "setLabel()" },
                { tag: "purple", sub: "Colour Label", item: "labelItem_purple", call: "setLabel(purple)" },
                { tag: "reject", sub: "Flag", item: "flagItem_reject", call: "setFlag(-1)" },
                { tag: "unflag", sub: "Flag", item: "flagItem_unflag", call: "setFlag(0)" },
                { tag: "rotate left", item: "rotateLeftItem", call: "rotateSelection(-90)" },
                { tag: "rotate right", item: "rotateRightItem", call: "rotateSelection(90)" },
                { tag: "reveal where found", item: "revealItem", call: "revealInFinder(/found/a.jpg)" },
                { tag: "reveal the stored path when not found", item: "revealItem", described: { path: "/stored/a.jpg", resolvedPath: "" }, call: "revealInFinder(/stored/a.jpg)" }
            ];
        }

        function test_photoMenu(data) {
            app.photos.currentIndex = 3;
            if (data.described)
                app.photos.described = data.described;
            makeWindow();
            win.go("library");
            app.log = [];
            choose("Photo", data.item, data.sub);
            compare(app.log.filter(call => !call.startsWith("photos.describe")), [data.call]);
            if (data.item === "revealItem")
                compare(app.log[0], "photos.describe(3)");
        }

        function test_albumAndFrameMenus_data() {
            return [
                { tag: "next layout", menu: "Album", item: "nextLayoutItem", call: "templates.stepLayout(1)" },
                { tag: "previous layout", menu: "Album", item: "previousLayoutItem", call: "templates.stepLayout(-1)" },
                { tag: "shuffle", menu: "Album", item: "shuffleLayoutItem", call: "autoBuild.shuffleSpread()" },
                { tag: "add spread", menu: "Album", item: "addSpreadItem", call: "album.addSpread()" },
                { tag: "duplicate spread", menu: "Album", item: "duplicateSpreadItem", call: "album.duplicateSpread()" },
                { tag: "delete spread", menu: "Album", item: "deleteSpreadItem", call: "album.deleteSpread()" },
                { tag: "move earlier", menu: "Album", item: "moveSpreadEarlierItem", call: "album.moveSpread(-1)" },
                { tag: "move later", menu: "Album", item: "moveSpreadLaterItem", call: "album.moveSpread(1)" },
                { tag: "fill frames", menu: "Frame", item: "fillFramesItem", call: "album.fillEmptyFrames()" },
                { tag: "remove photograph", menu: "Frame", item: "removePhotoItem", call: "album.clearPhoto()" },
                { tag: "add frame", menu: "Frame", item: "addFrameItem", call: "album.addFrame()" },
                { tag: "add text", menu: "Frame", item: "addTextItem", call: "album.addText()" },
                { tag: "add rectangle", menu: "Frame", item: "addRectangleItem", call: "album.addShape(rect)" },
                { tag: "add ellipse", menu: "Frame", item: "addEllipseItem", call: "album.addShape(ellipse)" }
            ];
        }

        function test_albumAndFrameMenus(data) {
            app.photos.selectedCount = 2;
            app.album.layer = { hasPhoto: true };
            makeWindow();
            win.go("album");
            win.navigationShown = true;
            part("albumPage").freeEdit = true;
            app.log = [];
            choose(data.menu, data.item);
            compare(app.log, [data.call]);
        }

        function test_viewToggles_data() {
            return [
                { tag: "bins", from: "library", item: "binsItem", target: () => test.win.lib, property: "binsVisible", on: "Hide Bins", off: "Show Bins" },
                { tag: "details", from: "library", item: "detailsItem", target: () => test.win.lib, property: "inspectorVisible", on: "Hide Details", off: "Show Details" },
                { tag: "sidebar", from: "library", item: "sidebarItem", target: () => app, property: "sidebarCollapsed", on: "Expand Sidebar", off: "Collapse Sidebar", initially: false },
                { tag: "browser", from: "album", item: "browserItem", target: () => test.win.albumPage, property: "browserOpen", checkable: true },
                { tag: "inspector", from: "album", item: "inspectorItem", target: () => test.win.albumPage, property: "panelOpen", checkable: true },
                { tag: "free editing", from: "album", item: "freeEditItem", target: () => test.win.albumPage, property: "freeEdit", checkable: true, initially: false },
                { tag: "bleed", from: "album", item: "bleedItem", target: () => app.album, property: "showBleed", checkable: true, initially: false },
                { tag: "safe area", from: "album", item: "safeAreaItem", target: () => app.album, property: "showSafeArea", checkable: true, initially: false },
                { tag: "fold", from: "album", item: "foldItem", target: () => app.album, property: "showGutter", checkable: true, initially: false },
                { tag: "grid", from: "album", item: "gridItem", target: () => app.album, property: "showGrid", checkable: true, initially: false },
                { tag: "navigation", from: "editor", item: "navigationItem", target: () => test.win, property: "navigationShown", checkable: true }
            ];
        }

        // Each choice writes the negation; a change made elsewhere shows at once.
        function test_viewToggles(data) {
            makeWindow();
            win.go(data.from);
            // The bar is hidden in focus mode.
            win.navigationShown = true;
            const target = data.target();
            const item = entry(data.item);
            const initially = data.initially !== false;
            compare(target[data.property], initially);
            const look = () => data.checkable ? item.checked : item.text === data.on;
            compare(look(), initially);
            compare(item.checkable, data.checkable === true);
            choose("View", data.item);
            compare(target[data.property], !initially);
            compare(look(), !initially);
            if (!data.checkable)
                compare(item.text, initially ? data.off : data.on);
            target[data.property] = initially;
            compare(look(), initially);
            choose("View", data.item);
            compare(target[data.property], !initially);
        }

        function test_largePreview() {
            app.photos.count = 5;
            makeWindow();
            win.go("library");
            const item = entry("loupeItem");
            compare(item.text, "Large Preview");
            choose("View", "loupeItem");
            compare(app.log.filter(call => call.startsWith("photos.select(")), ["photos.select(0,false,false)"]);
            verify(win.lib.loupe);
            compare(item.text, "Grid");
            choose("View", "loupeItem");
            verify(!win.lib.loupe);
            compare(item.text, "Large Preview");
        }

        function test_navigationByMenu() {
            makeWindow();
            choose("View", "goItem_social");
            compare(win.page, "carousel");
            choose("Help", "checkUpdatesItem");
            compare(app.log.filter(call => call.startsWith("updates.")), ["updates.checkNow(true)"]);
            compare(win.page, "settings");
        }

        function test_undoTexts() {
            app.canUndo = true;
            app.undoText = "Undo Set Rating";
            app.redoText = "Redo Rename";
            makeWindow();
            compare(entry("undoItem").text, "Undo Set Rating");
            compare(entry("redoItem").text, "Redo Rename");
            verify(entry("undoItem").enabled);
            verify(!entry("redoItem").enabled);
        }

        function test_fileMenu_data() {
            return [
                { tag: "duplicate", item: "duplicateProjectItem", call: "duplicateProject()" },
                { tag: "back up", item: "backUpItem", call: "backupProject()" }
            ];
        }

        function test_fileMenu(data) {
            makeWindow();
            app.log = [];
            choose("File", data.item);
            compare(app.log, [data.call]);
        }

        function test_findMissingOpensTheFolderDialog() {
            app.photos.missingCount = 3;
            makeWindow();
            choose("File", "findMissingItem");
            verify(part("relinkFolderDialog").visible);
            part("relinkFolderDialog").reject();
        }
    }
}
