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

        name: "MainWindow"
        when: windowShown

        function init() {
            app.reset();
        }

        function makeWindow() {
            win = createTemporaryObject(mainComponent, root);
            verify(win);
            return win;
        }

        function part(name) {
            return findChild(win, name);
        }

        // The page the stack shows, or null when its loader has not built it.
        function shownPage() {
            const stack = part("pageStack");
            const child = stack.children[stack.currentIndex];
            return child instanceof Loader ? child.item : child;
        }

        function withProject() {
            app.setProject(true, "Wedding");
        }

        function test_startsAtHome() {
            makeWindow();
            compare(win.page, "home");
            compare(shownPage().objectName, "homePage");
            compare(win.width, 1320);
            compare(win.height, 820);
            compare(win.minimumWidth, 940);
            compare(win.minimumHeight, 600);
            compare(win.color, Theme.window);
            verify(part("newProjectDialog"));
            for (const name of ["library", "editor", "album", "carousel", "templates", "history", "projects", "settings"]) {
                const loader = part(name + "Loader");
                compare(loader.name, name);
                verify(!loader.active, name);
                compare(loader.item, null, name);
            }
            // Nothing is told to the controllers before the first change.
            compare(app.log, []);
        }

        function test_go_data() {
            return [
                { tag: "library without project", project: false, target: "library", page: "home" },
                { tag: "editor without project", project: false, target: "editor", page: "home" },
                { tag: "album without project", project: false, target: "album", page: "home" },
                { tag: "social without project", project: false, target: "social", page: "home" },
                { tag: "history without project", project: false, target: "history", page: "home" },
                { tag: "templates without project", project: false, target: "templates", page: "templates" },
                { tag: "projects without project", project: false, target: "projects", page: "projects" },
                { tag: "settings without project", project: false, target: "settings", page: "settings" },
                { tag: "social", project: true, target: "social", page: "carousel" },
                { tag: "collage", project: true, target: "collage", page: "carousel" },
                { tag: "library", project: true, target: "library", page: "library" },
                { tag: "album", project: true, target: "album", page: "album" },
                { tag: "history", project: true, target: "history", page: "history" }
            ];
        }

        function test_go(data) {
            if (data.project)
                withProject();
            makeWindow();
            win.go("projects");
            win.go(data.target);
            compare(win.page, data.page);
            const expectedName = { home: "homePage", carousel: "carouselPage", history: "exportHistoryPage" }[data.page] || data.page + "Page";
            compare(shownPage().objectName, expectedName);
            verify(shownPage().visible);
        }

        function test_editorStartsOnAPhotograph_data() {
            return [
                { tag: "rows, none current", count: 3, current: -1, calls: ["photos.select(0,false,false)", "editor.active=true"], after: 0 },
                { tag: "no rows", count: 0, current: -1, calls: ["editor.active=true"], after: -1 },
                { tag: "one current", count: 3, current: 2, calls: ["editor.active=true"], after: 2 }
            ];
        }

        function test_editorStartsOnAPhotograph(data) {
            withProject();
            app.photos.count = data.count;
            app.photos.currentIndex = data.current;
            makeWindow();
            win.go("editor");
            compare(app.log, data.calls);
            compare(app.photos.currentIndex, data.after);
        }

        function test_controllersToldInOrder_data() {
            return [
                { tag: "library", path: ["library"], calls: [] },
                { tag: "editor to album", path: ["editor", "album"], calls: ["editor.active=false", "album.active=true", "social.enter(album)", "autoBuild.refresh()"] },
                { tag: "album to carousel", path: ["album", "social"], calls: ["social.enter(carousel)"] },
                { tag: "carousel to templates", path: ["carousel", "templates"], calls: ["album.active=false", "social.enter(album)"] },
                { tag: "album to editor", path: ["album", "editor"], calls: ["editor.active=true", "album.active=false"] },
                { tag: "same page again", path: ["album", "album"], calls: [] },
                { tag: "carousel by another name", path: ["carousel", "collage"], calls: [] }
            ];
        }

        // Only the calls of the last step count.
        function test_controllersToldInOrder(data) {
            withProject();
            makeWindow();
            for (let i = 0; i < data.path.length; ++i) {
                if (i === data.path.length - 1)
                    app.log = [];
                win.go(data.path[i]);
            }
            compare(app.log, data.calls);
        }

        function test_pagesKnowWhenActive() {
            withProject();
            makeWindow();
            for (const name of ["library", "editor", "album", "carousel"])
                win.go(name);
            const pages = { library: part("libraryPage"), editor: part("editorPage"), album: part("albumPage"), carousel: part("carouselPage") };
            compare(pages.album.mode, "album");
            compare(pages.carousel.mode, "carousel");
            for (const shown of ["library", "editor", "album", "carousel", "home"]) {
                win.go(shown);
                for (const name in pages)
                    compare(pages[name].active, name === shown, shown + ": " + name);
            }
        }

        function test_theme_data() {
            return [
                { tag: "album, light chosen", page: "album", dark: false, theme: true },
                { tag: "editor, light chosen", page: "editor", dark: false, theme: true },
                { tag: "carousel, light chosen", page: "carousel", dark: false, theme: false },
                { tag: "library, light chosen", page: "library", dark: false, theme: false },
                { tag: "home, dark chosen", page: "home", dark: true, theme: true },
                { tag: "settings, light chosen", page: "settings", dark: false, theme: false }
            ];
        }

        function test_theme(data) {
            withProject();
            app.darkTheme = data.dark;
            makeWindow();
            win.go(data.page);
            compare(Theme.dark, data.theme);
            app.darkTheme = !data.dark;
            compare(Theme.dark, data.page === "album" || data.page === "editor" || !data.dark);
        }

        function chromeShown() {
            const names = ["sidebar", "sidebarRule", "topBar", "topBarRule", "updateBar"];
            const shown = names.map(name => part(name).visible);
            for (const visible of shown)
                compare(visible, shown[0], "the chrome shows or hides as one");
            compare(win.menuBar.visible, shown[0]);
            return shown[0];
        }

        function test_focusMode() {
            withProject();
            app.updates.available = true;
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            win.go("library");
            verify(chromeShown());
            win.go("editor");
            verify(win.focusEditor);
            verify(!chromeShown());
            // The page fills the window.
            const page = part("editorPage");
            tryCompare(page, "width", win.width, Waits.limit);
            tryCompare(page, "height", win.height, Waits.limit);

            mouseClick(findChild(page, "navigationToggle"));
            verify(win.navigationShown);
            verify(part("editorPage").navigationShown);
            verify(chromeShown());
            win.go("album");
            verify(win.navigationShown, "kept between the editor and the designer");
            verify(chromeShown());
            part("albumPage").navigationRequested();
            verify(!chromeShown());
            part("albumPage").navigationRequested();
            win.go("library");
            verify(!win.navigationShown);
            win.go("editor");
            verify(!chromeShown(), "the next visit starts in focus mode again");
            win.go("carousel");
            verify(chromeShown(), "the carousel never hides the chrome");
        }

        function test_closedProject_data() {
            return [
                { tag: "carousel", page: "carousel", after: "home" },
                { tag: "library", page: "library", after: "home" },
                { tag: "editor", page: "editor", after: "home" },
                { tag: "history", page: "history", after: "home" },
                { tag: "settings", page: "settings", after: "settings" },
                { tag: "templates", page: "templates", after: "templates" },
                { tag: "projects", page: "projects", after: "projects" }
            ];
        }

        function test_closedProject(data) {
            withProject();
            makeWindow();
            win.go(data.page);
            app.closeProject();
            compare(win.page, data.after);
            compare(app.editor.active, false);
            // Opening one leaves the workspace alone.
            app.setProject(true, "Portraits");
            compare(win.page, data.after);
        }

        function test_title() {
            makeWindow();
            compare(win.title, "Brevolinta");
            app.setProject(true, "Wedding");
            compare(win.title, "Wedding \u2014 Brevolinta");
            app.projectName = "Garden Party";
            compare(win.title, "Garden Party \u2014 Brevolinta");
            app.setProject(false, "");
            compare(win.title, "Brevolinta");
        }

        function test_updateStrip_data() {
            return [
                { tag: "no notes", notes: [], text: "Brevolinta 0.3.0 is available." },
                { tag: "several notes", notes: ["Faster import", "Fixes"], text: "Brevolinta 0.3.0 is available: Faster import" }
            ];
        }

        function test_updateStrip(data) {
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            verify(!part("updateBar").visible);
            // Over the page the strip shows at once over the page's top and
            // waits for the pointer to leave before it takes its room, so
            // that nothing moves under it.
            const room = part("noticeRoom");
            mouseMove(part("pageStack"), 300, 300);
            const before = room.height;
            app.updates.latestVersion = "0.3.0";
            app.updates.notes = data.notes;
            app.updates.available = true;
            verify(part("updateBar").visible);
            compare(room.height, before);
            compare(part("noticeCover").height, before + part("updateBar").height);
            mouseMove(part("topBar"), 5, 5);
            tryCompare(room, "height", before + part("updateBar").height, Waits.limit);
            compare(part("updateBar").text, data.text);
            mouseClick(part("downloadButton"));
            mouseClick(part("laterButton"));
            compare(app.log, ["updates.openDownload()", "updates.dismiss()"]);
            verify(part("downloadButton").primary);
            mouseClick(part("whatsNewButton"));
            compare(win.page, "settings");
        }

        // The designer and the editor show no notices: going there moves
        // everything anyway, so their room goes at once, pointer or not.
        function test_aPageWithoutNoticesLeavesNoRoomForThem_data() {
            return [{ tag: "album", page: "album" }, { tag: "editor", page: "editor" }];
        }
        function test_aPageWithoutNoticesLeavesNoRoomForThem(data) {
            app.startupNotice = "The catalog was damaged and has been set aside.";
            app.setProject(true, "Trip");
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            const room = part("noticeRoom");
            tryVerify(() => room.shown && room.height > 0, Waits.limit);
            mouseMove(part("pageStack"), 300, 300);
            tryVerify(() => room.held, Waits.limit);
            win.go(data.page);
            verify(!part("startupNoticeBar").visible);
            tryCompare(room, "height", 0, Waits.limit);
            compare(part("noticeCover").height, 0);
        }

        // A catalog set aside is told as a warning; work that ended well at
        // the last close as plain news.
        function test_startupNotice_data() {
            return [{ tag: "catalog set aside", warns: true,
                      notice: "The catalog was damaged and has been set aside as /p/catalog-damaged-20250102-143000.db; Brevolinta started with a fresh one." },
                    { tag: "work that ended well", warns: false,
                      notice: "When Brevolinta last closed: 74 photographs exported" }];
        }
        function test_startupNotice(data) {
            app.startupNotice = data.notice;
            app.startupNoticeWarns = data.warns;
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            const bar = part("startupNoticeBar");
            verify(bar.visible);
            // In view: the room the notices take holds it whole.
            tryVerify(() => bar.y + bar.height <= part("noticeRoom").height, Waits.limit);
            compare(bar.warning, data.warns);
            compare(bar.text, app.startupNotice);
            waitForItemPolished(part("noticeRoom"), Waits.limit);
            waitForItemPolished(bar, Waits.limit);
            // The room holds its height under the pointer once the window shows.
            tryVerify(() => part("noticeRoom").shown, Waits.limit);
            const dismiss = part("startupNoticeDismiss");
            mouseClick(dismiss);
            compare(app.log, ["dismissStartupNotice()"]);
            verify(!bar.visible);
        }

        function test_pagesBuiltOnceAndFadeIn() {
            withProject();
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            const loader = part("libraryLoader");
            win.go("library");
            const first = loader.item;
            verify(first);
            tryCompare(loader, "opacity", 1, Waits.limit);
            win.go("home");
            verify(!first.visible);
            win.go("library");
            compare(loader.item, first);
            verify(loader.opacity < 1, "fades in again");
            tryCompare(loader, "opacity", 1, Waits.limit);
            compare(part("editorLoader").item, null, "unvisited pages stay unbuilt");
        }

        function test_visibility_data() {
            return [
                { tag: "no splash", splash: false, finished: false, visible: true },
                { tag: "splash on screen", splash: true, finished: false, visible: false },
                { tag: "splash over", splash: true, finished: true, visible: true }
            ];
        }

        function test_visibility(data) {
            app.splash.splashEnabled = data.splash;
            app.splash.splashFinished = data.finished;
            makeWindow();
            compare(win.visible, data.visible);
            app.splash.splashFinished = true;
            verify(win.visible);
        }

        function test_messages_data() {
            return [
                { tag: "note", error: false },
                { tag: "error", error: true }
            ];
        }

        function test_messages(data) {
            makeWindow();
            app.notify("Project saved as “Wedding”.", data.error);
            const toast = part("toast");
            compare(findChild(toast, "toastText").text, "Project saved as “Wedding”.");
            compare(toast.isError, data.error);
            tryCompare(toast, "visible", true, Waits.limit);
        }

        function test_closingClosesTheProject() {
            withProject();
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            win.close();
            compare(app.log, ["closeWindow()"]);
            tryCompare(win, "visible", false, Waits.limit);
        }

        function test_aProjectThatCannotBeSavedKeepsTheWindow() {
            withProject();
            makeWindow();
            tryVerify(() => win.visible, Waits.limit);
            app.windowKept = true;
            win.close();
            compare(app.log, ["closeWindow()"]);
            verify(win.visible);
            app.windowKept = false;
        }

        function test_pageSignals_data() {
            return [
                { tag: "sidebar", from: "home", source: "sidebar", signal: "navigate", args: ["social"], page: "carousel" },
                { tag: "top bar settings", from: "home", source: "topBar", signal: "settingsRequested", args: [], page: "settings" },
                { tag: "home opened a project", from: "home", source: "homePage", signal: "projectOpened", args: [], page: "library" },
                { tag: "library edit", from: "library", source: "libraryPage", signal: "editRequested", args: [], page: "editor" },
                { tag: "editor album", from: "editor", source: "editorPage", signal: "albumRequested", args: [], page: "album" },
                { tag: "editor library", from: "editor", source: "editorPage", signal: "libraryRequested", args: [], page: "library" },
                { tag: "album edit photo", from: "album", source: "albumPage", signal: "editPhotoRequested", args: ["a1"], page: "editor", calls: ["photos.selectById(a1)"] },
                { tag: "album edit unknown photo", from: "album", source: "albumPage", signal: "editPhotoRequested", args: ["gone"], found: false, page: "album", calls: ["photos.selectById(gone)"] },
                { tag: "album library", from: "album", source: "albumPage", signal: "libraryRequested", args: [], page: "library" },
                { tag: "carousel library", from: "carousel", source: "carouselPage", signal: "libraryRequested", args: [], page: "library" },
                { tag: "carousel edit photo", from: "carousel", source: "carouselPage", signal: "editPhotoRequested", args: ["a2"], page: "editor", calls: ["photos.selectById(a2)"] },
                { tag: "carousel asks for the album", from: "carousel", source: "carouselPage", signal: "kindRequested", args: ["album"], page: "album" },
                { tag: "template applied", from: "templates", source: "templatesPage", signal: "applied", args: [], page: "album" },
                { tag: "projects opened a project", from: "projects", source: "projectsPage", signal: "projectOpened", args: [], page: "library" },
                { tag: "project created", from: "home", source: "newProjectDialog", signal: "created", args: [], page: "library" }
            ];
        }

        function test_pageSignals(data) {
            withProject();
            app.photos.selectByIdResult = data.found !== false;
            makeWindow();
            win.go(data.from);
            app.log = [];
            const source = part(data.source);
            source[data.signal](...data.args);
            compare(win.page, data.page);
            if (data.calls)
                compare(app.log.filter(call => call.startsWith("photos.")), data.calls);
        }

        function test_libraryPreview() {
            withProject();
            app.photos.count = 4;
            makeWindow();
            win.libraryLoupe = true;
            win.go("library");
            const lib = win.lib;
            compare(lib, part("libraryPage"));
            verify(lib.loupe, "taken once when built");
            lib.toggleLoupe();
            verify(!lib.loupe);
            verify(win.libraryLoupe, "the page's own change is not undone");
            win.libraryLoupe = false;
            win.libraryLoupe = true;
            verify(lib.loupe);
            app.setProject(true, "Portraits");
            verify(!lib.loupe, "a new project starts on the grid");
        }
    }
}
