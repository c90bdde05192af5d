import QtQuick
import QtQuick.Controls
import QtTest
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
            tryVerify(() => (flow.height > save.height + 1) === data.wraps);
            verify(part(page, "projectCard").height >= flow.height + 32);
        }

        function test_projectsClose() {
            app.setProject(true, "Wed");
            const page = createTemporaryObject(projectsComponent, root, { width: 1200 });
            mouseClick(part(page, "closeButton"));
            compare(app.log, ["closeProject()"]);
            compare(part(page, "projectCard").visible, false);
        }
    }
}
