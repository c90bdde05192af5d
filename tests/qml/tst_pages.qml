import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 1400
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: dashboardComponent

        DashboardPage {
            height: 800
        }
    }

    Component {
        id: projectsComponent

        ProjectsPage {
            height: 800
        }
    }

    Component {
        id: settingsComponent

        SettingsPage {
            height: 800
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    TestCase {
        name: "Pages"
        when: windowShown

        function init() {
            app.reset();
            app.albumSummary = "";
            app.projectPath = "";
            app.recents.clear();
        }

        function part(item, name) {
            const found = findChild(item, name);
            verify(found, name);
            return found;
        }

        function test_homeLabels_data() {
            return [
                { tag: "999", width: 999, open: "Open…", importText: "Import…" },
                { tag: "1000", width: 1000, open: "Open Project…", importText: "Import Photos…" }
            ];
        }

        function test_homeLabels(data) {
            const page = createTemporaryObject(dashboardComponent, root, { width: data.width });
            compare(part(page, "openButton").text, data.open);
            compare(part(page, "importButton").text, data.importText);
        }

        function test_homeProject_data() {
            return [
                { tag: "closed", project: false, photos: 0, summary: "", enabled: false,
                  tip: "Create or open a project first", details: "" },
                { tag: "one photo", project: true, photos: 1, summary: "30 × 30 cm", enabled: true,
                  tip: "Import into “<i>Wed</i>” (Ctrl+I)", details: "1 photo  ·  30 × 30 cm" },
                { tag: "empty summary", project: true, photos: 0, summary: "", enabled: true,
                  tip: "Import into “<i>Wed</i>” (Ctrl+I)", details: "0 photos  ·  " }
            ];
        }

        function test_homeProject(data) {
            app.setProject(data.project, "<i>Wed</i>");
            app.photos.count = data.photos;
            app.albumSummary = data.summary;
            const page = createTemporaryObject(dashboardComponent, root, { width: 1200 });
            compare(part(page, "importButton").enabled, data.enabled);
            compare(part(page, "importButton").tip, data.tip);
            compare(part(page, "projectCard").visible, data.project);
            if (data.project) {
                compare(part(page, "cardName").text, "<i>Wed</i>");
                compare(part(page, "cardName").textFormat, Text.PlainText);
                compare(part(page, "cardDetails").text, data.details);
            }
        }

        // The Import button off without a project still says why.
        function test_homeImportSaysWhyItIsOff() {
            app.setProject(false, "");
            const page = createTemporaryObject(dashboardComponent, root, { width: 1200 });
            const button = part(page, "importButton");
            verify(!button.enabled);
            mouseMove(button, button.width / 2, button.height / 2);
            tryVerify(() => button.ToolTip.toolTip.visible, Waits.limit);
            compare(button.ToolTip.toolTip.text, "Create or open a project first");
            mouseMove(page, 1, 1);
        }

        function test_homeOpenLibrary() {
            app.setProject(true, "Wed");
            const page = createTemporaryObject(dashboardComponent, root, { width: 1200 });
            const spy = spyComponent.createObject(page, { target: page, signalName: "projectOpened" });
            mouseClick(part(page, "openLibraryButton"));
            compare(spy.count, 1);
        }

        function test_projectsPhotographs_data() {
            return [
                { tag: "all found", count: 12, missing: 0, text: "12", danger: false },
                { tag: "missing", count: 12, missing: 3, text: "12  (3 missing)", danger: true }
            ];
        }

        function test_projectsPhotographs(data) {
            app.setProject(true, "Wed");
            app.photos.count = data.count;
            app.photos.missingCount = data.missing;
            const page = createTemporaryObject(projectsComponent, root, { width: 1200 });
            const value = part(page, "photosValue");
            compare(value.text, data.text);
            compare(value.color, data.danger ? Theme.danger : Theme.text);
            compare(part(page, "fileValue").elide, Text.ElideMiddle);
        }

        function test_projectsSave_data() {
            return [
                { tag: "saved", state: "saved", enabled: false },
                { tag: "dirty", state: "dirty", enabled: true },
                { tag: "error", state: "error", enabled: true }
            ];
        }

        function test_projectsSave(data) {
            app.setProject(true, "Wed");
            app.saveState = data.state;
            const page = createTemporaryObject(projectsComponent, root, { width: 1200 });
            compare(part(page, "saveButton").enabled, data.enabled);
        }

        function test_projectsCommandsWrap_data() {
            return [
                { tag: "wide", width: 1400, wraps: false },
                { tag: "narrow", width: 500, wraps: true }
            ];
        }

        function test_projectsCommandsWrap(data) {
            app.setProject(true, "Wed");
            const page = createTemporaryObject(projectsComponent, root, { width: data.width });
            const flow = part(page, "commands");
            const save = part(page, "saveButton");
            tryVerify(() => (flow.height > save.height + 1) === data.wraps, Waits.limit);
            verify(part(page, "projectCard").height >= flow.height + 32);
        }

        function test_projectsClose() {
            app.setProject(true, "Wed");
            const page = createTemporaryObject(projectsComponent, root, { width: 1200 });
            mouseClick(part(page, "closeButton"));
            compare(app.log, ["closeProject()"]);
            compare(part(page, "projectCard").visible, false);
        }

        function test_settingsUpdates_data() {
            return [
                { tag: "idle", available: false, notes: [], checking: false, status: "", hint: "",
                  check: "Check Now", download: false, block: false },
                { tag: "checking", available: false, notes: [], checking: true, status: "Checking…", hint: "Checking…",
                  check: "Checking…", download: false, block: false },
                { tag: "offered", available: true, notes: ["<b>Faster</b>"], checking: false, status: "",
                  hint: "Version 0.3.0 is available.", check: "Check Now", download: true, block: true },
                { tag: "offered without notes", available: true, notes: [], checking: false, status: "",
                  hint: "Version 0.3.0 is available.", check: "Check Now", download: true, block: false },
                { tag: "dismissed", available: false, notes: ["Faster"], checking: false,
                  status: "Brevolinta is up to date (0.2.0).", hint: "Brevolinta is up to date (0.2.0).",
                  check: "Check Now", download: false, block: false }
            ];
        }

        function test_settingsUpdates(data) {
            app.updates.latestVersion = "0.3.0";
            app.updates.available = data.available;
            app.updates.notes = data.notes;
            app.updates.checking = data.checking;
            app.updates.status = data.status;
            const page = createTemporaryObject(settingsComponent, root, { width: 1200 });
            const hint = part(part(page, "versionRow"), "hint");
            compare(hint.visible, data.hint !== "");
            compare(hint.text, data.hint);
            compare(part(page, "checkButton").text, data.check);
            compare(part(page, "checkButton").enabled, !data.checking);
            compare(part(page, "downloadButton").visible, data.download);
            compare(part(page, "releaseNotes").visible, data.block);
            if (data.block) {
                compare(part(page, "notesHeading").text, "What's new in 0.3.0");
                compare(part(page, "note").text, "•  <b>Faster</b>");
                compare(part(page, "note").textFormat, Text.PlainText);
            }
            verify(part(part(page, "updatesRow"), "hint").text.indexOf("from updates.example.org, checked") > 0);
        }

        function test_settingsAutosave_data() {
            return [
                { tag: "45", seconds: 45, shown: "Every 15 seconds" },
                { tag: "60", seconds: 60, shown: "Every minute" },
                { tag: "off", seconds: 0, shown: "Off (save manually)" }
            ];
        }

        function test_settingsAutosave(data) {
            app.autosaveSeconds = data.seconds;
            const page = createTemporaryObject(settingsComponent, root, { width: 1200 });
            compare(part(page, "autosaveChoice").displayText, data.shown);
            compare(app.autosaveSeconds, data.seconds);
        }

        function test_settingsImportHint() {
            const page = createTemporaryObject(settingsComponent, root, { width: 1200 });
            const hint = part(part(page, "importRow"), "hint");
            verify(hint.text.startsWith("Photographs stay where they are"));
            app.importMode = "managed";
            verify(hint.text.startsWith("Each photograph is copied"));
        }

        function test_settingsCache() {
            app.thumbnailCacheSize = "2.0 MB";
            const page = createTemporaryObject(settingsComponent, root, { width: 1200, visible: false });
            app.log = [];
            page.visible = true;
            compare(app.log, ["refreshCacheSize()"]);
            mouseClick(part(page, "clearCacheButton"));
            compare(app.log, ["refreshCacheSize()", "clearThumbnailCache()"]);
            compare(part(page, "cacheSizeText").text, "0 bytes");
        }

        // On and off read apart, and the switch stands out from the page, in both themes.
        function test_settingsSwitchReads_data() {
            return [{ tag: "dark", dark: true }, { tag: "light", dark: false }];
        }

        function test_settingsSwitchReads(data) {
            const lightness = c => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            const apart = (a, b) => Math.abs(lightness(a) - lightness(b));
            Theme.dark = data.dark;
            const page = createTemporaryObject(settingsComponent, root, { width: 1200 });
            const track = part(page, "updatesSwitch").indicator;
            const looks = [];
            for (const on of [false, true]) {
                app.updates.enabled = on;
                const edge = track.border.width > 0 ? track.border.color : track.color;
                verify(apart(edge, Theme.window) > 0.12, "the track's edge on the page, on " + on);
                looks.push(lightness(track.color));
            }
            verify(Math.abs(looks[0] - looks[1]) > 0.2, "on and off");
            Theme.dark = true;
        }

        function test_settingsColumnWidth_data() {
            return [
                { tag: "wide", width: 1400, column: 760 },
                { tag: "narrow", width: 600, column: 544 }
            ];
        }

        function test_settingsColumnWidth(data) {
            const page = createTemporaryObject(settingsComponent, root, { width: data.width });
            compare(part(page, "settingsColumn").width, data.column);
        }
    }
}
