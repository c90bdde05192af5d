import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The export history page against the stand-in print controller's history.
Item {
    id: root

    width: 1100
    height: 800

    AppStandIn {
        id: app
    }

    Component {
        id: pageComponent

        ExportHistoryPage {
            anchors.fill: parent
        }
    }

    TestCase {
        id: test

        property var page: null

        name: "ExportHistoryPage"
        when: windowShown

        function init() {
            failOnWarning(/TypeError|Unable to assign/);
            app.reset();
            app.setProject(true, "Wedding");
        }

        function entry(changes) {
            return Object.assign({
                id: "r1", when: "5 Mar 2025, 14:07", document: "Wedding album", kind: "album", format: "jpg",
                folder: "/out", files: [], fileCount: 0, pixels: "", dpi: 300, bleed: false, marks: false,
                items: 1, errors: 0, warnings: 0, issues: [], hasReport: false, status: "ok", message: "",
                seconds: 1, missing: false
            }, changes);
        }

        function showPage(entries) {
            app.print.history = entries;
            page = createTemporaryObject(pageComponent, root);
            verify(page);
            compare(page.objectName, "exportHistoryPage");
        }

        function cards() {
            const list = findChild(page, "exportHistoryList");
            verify(list);
            return Array.from(list.contentItem.children[0].children).filter(child => child.objectName === "historyCard");
        }

        function onlyCard() {
            const shown = cards();
            compare(shown.length, 1);
            return shown[0];
        }

        function part(card, name) {
            const item = findChild(card, name);
            verify(item, name);
            return item;
        }

        function lines(card, name) {
            return Array.from(part(card, "details").children).filter(child => child.objectName === name);
        }

        function test_emptyStates_data() {
            return [
                { tag: "project without exports", project: true, text: "Nothing has been exported from this project yet.\nExport from the Album workspace." },
                { tag: "no project", project: false, text: "Open a project to see its export history." }
            ];
        }

        function test_emptyStates(data) {
            app.setProject(data.project, "Wedding");
            showPage([]);
            const empty = findChild(page, "emptyText");
            verify(empty.visible);
            compare(empty.text, data.text);
            compare(cards().length, 0);
        }

        function test_summary_data() {
            return [
                { tag: "album", changes: { items: 2, fileCount: 2, pixels: "900 × 600 px", seconds: 3.5 },
                  text: "JPG · 2 items · 2 files · 900 × 600 px at 300 dpi · trimmed · 3.5 s" },
                { tag: "carousel", changes: { kind: "carousel", format: "png", fileCount: 1, pixels: "640 × 800 px", bleed: true, marks: true, seconds: 0.8 },
                  text: "PNG · 1 item · 1 file · 640 × 800 px · 0.8 s" },
                { tag: "album without pixels or files", changes: { format: "pdf-print", bleed: true, marks: true, seconds: 0.04 },
                  text: "PDF-PRINT · 1 item · 0 files at 300 dpi · with bleed · trim marks · 0.0 s" },
                { tag: "album without dpi", changes: { dpi: 0, pixels: "900 × 600 px", seconds: 0.96 },
                  text: "JPG · 1 item · 0 files · 900 × 600 px · trimmed · 1.0 s" },
                { tag: "collage", changes: { kind: "collage", format: "zip", items: 1234, fileCount: 1, seconds: 12.34 },
                  text: "ZIP · 1234 items · 1 file · 12.3 s" }
            ];
        }

        function test_summary(data) {
            showPage([entry(data.changes)]);
            compare(part(onlyCard(), "summaryText").text, data.text);
            verify(!findChild(page, "emptyText").visible);
        }

        function test_status_data() {
            return [
                { tag: "ok", status: "ok", word: "Done", color: Theme.success, message: "" },
                { tag: "failed", status: "failed", word: "Failed", color: Theme.danger, message: "Could not write /out/a.jpg." },
                { tag: "cancelled", status: "cancelled", word: "Cancelled", color: Theme.warning, message: "" }
            ];
        }

        function test_status(data) {
            showPage([entry({ status: data.status, message: data.message })]);
            const card = onlyCard();
            compare(part(card, "statusText").text, data.word);
            compare(part(card, "statusText").color, data.color);
            compare(part(card, "failureText").visible, data.message !== "");
            compare(part(card, "failureText").text, data.message);
        }

        function test_check_data() {
            return [
                { tag: "one error", errors: 1, warnings: 0, text: "Check: 1 errors, 0 warnings", color: Theme.danger },
                { tag: "warnings", errors: 0, warnings: 2, text: "Check: 0 errors, 2 warnings", color: Theme.warning },
                { tag: "nothing", errors: 0, warnings: 0, text: "Check: nothing found", color: Theme.success }
            ];
        }

        function test_check(data) {
            showPage([entry({ errors: data.errors, warnings: data.warnings })]);
            const check = part(onlyCard(), "checkText");
            compare(check.text, data.text);
            compare(check.color, data.color);
        }

        function test_details_data() {
            return [
                { tag: "half a megabyte", bytes: 524288, exists: true, text: "a.jpg  ·  0.50 MB", color: Theme.text },
                { tag: "three and a half", bytes: 3.5 * 1048576, exists: true, text: "a.jpg  ·  3.5 MB", color: Theme.text },
                { tag: "exactly one", bytes: 1048576, exists: true, text: "a.jpg  ·  1.00 MB", color: Theme.text },
                { tag: "gone", bytes: 1048576, exists: false, text: "a.jpg  ·  1.00 MB  ·  not found", color: Theme.textFaint }
            ];
        }

        function test_details(data) {
            showPage([entry({
                files: [{ name: "a.jpg", path: "/out/a.jpg", bytes: data.bytes, exists: data.exists }], fileCount: 1, missing: !data.exists,
                issues: [{ severity: "error", message: "Spread 1: low resolution." }, { severity: "info", message: "A note." }]
            })]);
            const card = onlyCard();
            compare(part(card, "missingText").visible, !data.exists);
            verify(!part(card, "details").visible);
            mouseClick(part(card, "detailsButton"));
            verify(part(card, "details").visible);
            compare(part(card, "detailsButton").text, "Hide Details");
            const files = lines(card, "fileLine");
            compare(files.length, 1);
            compare(files[0].text, data.text);
            compare(files[0].color, data.color);
            const issues = lines(card, "issueLine");
            compare(issues.map(line => line.text), ["• Spread 1: low resolution.", "• A note."]);
            compare(issues.map(line => String(line.color)), [String(Theme.danger), String(Theme.textMuted)]);
        }

        function test_buttons_data() {
            return [
                { tag: "nothing to show", changes: { folder: "" }, reveal: false, report: false },
                { tag: "a folder", changes: { hasReport: true }, reveal: true, report: true },
                { tag: "files without folder", changes: { folder: "", fileCount: 1 }, reveal: true, report: false }
            ];
        }

        function test_buttons(data) {
            showPage([entry(data.changes)]);
            const card = onlyCard();
            compare(part(card, "revealButton").text, "Show in File Manager");
            compare(part(card, "revealButton").enabled, data.reveal);
            compare(part(card, "reportButton").visible, data.report);
            const remove = part(card, "removeButton");
            verify(remove.danger);
            compare(remove.tip, "Forget this entry. The files themselves are not touched.");
            app.log = [];
            if (data.reveal)
                mouseClick(part(card, "revealButton"));
            if (data.report)
                mouseClick(part(card, "reportButton"));
            mouseClick(remove);
            compare(app.log, [].concat(data.reveal ? ["print.reveal(r1)"] : [], data.report ? ["print.openReport(r1)"] : [], ["print.removeRecord(r1)"]));
        }

        function test_changedListRebuildsCardsClosed() {
            const first = entry({ id: "a" });
            const second = entry({ id: "b", document: "Other" });
            showPage([first, second]);
            const before = cards();
            compare(before.length, 2);
            tryVerify(() => before[1].y > before[0].y, Waits.limit);
            mouseClick(part(before[0], "detailsButton"));
            verify(before[0].open);

            // An equal list, read anew, keeps the cards as they are.
            app.print.history = [entry({ id: "a" }), entry({ id: "b", document: "Other" })];
            compare(cards()[0], before[0]);
            verify(cards()[0].open);

            // Another entry removed: every card is made anew, closed.
            app.print.history = [entry({ id: "a" })];
            const after = cards();
            compare(after.length, 1);
            verify(!after[0].open);
        }
    }
}
