import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The print export dialog against the stand-in print and album controllers,
// which record what the dialog calls and writes.
Item {
    id: root

    width: 1200
    height: 820

    AppStandIn {
        id: app
    }

    Component {
        id: dialogComponent

        PrintExportDialog {}
    }

    TestCase {
        id: test

        property var dialog: null

        name: "PrintExportDialog"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError|Unable to assign/);
            app.reset();
            dialog = createTemporaryObject(dialogComponent, root);
            verify(dialog);
        }

        function part(name) {
            const item = findChild(dialog.contentItem, name);
            verify(item, name);
            return item;
        }

        function openFor(current) {
            dialog.openFor(current);
            tryCompare(dialog, "opened", true, Waits.limit);
        }

        function calls(prefix) {
            return app.log.filter(entry => entry.startsWith(prefix));
        }

        function exportedOptions() {
            const sent = calls("print.exportAlbum(");
            compare(sent.length, 1);
            return JSON.parse(sent[0].slice("print.exportAlbum(".length, -1));
        }

        function pick(listName, value) {
            const combo = part(listName);
            const index = combo.indexOfValue(value);
            verify(index >= 0, value);
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const list = combo.popup.contentItem;
            list.positionViewAtIndex(index, ListView.Contain);
            tryVerify(() => list.itemAtIndex(index) !== null, Waits.limit);
            mouseClick(list.itemAtIndex(index));
            tryCompare(combo.popup, "visible", false, Waits.limit);
        }

        function test_freshDialog() {
            openFor(false);
            compare(part("formatList").displayText, "JPEG");
            compare(part("formatNote").text, "One JPEG per spread, quality 95.");
            verify(part("bleedSwitch").primary);
            verify(!part("marksSwitch").primary);
            verify(part("reportSwitch").primary);
            compare(part("folderField").text, "");
            verify(!part("exportButton").enabled);
            compare(part("closeButton").text, "Close");
            verify(!part("progressText").visible);
        }

        function test_exportSendsTheChoices_data() {
            return [
                { tag: "Export…", current: false, spreads: "all", label: "segment_All 3" },
                { tag: "Export This Spread…", current: true, spreads: "current", label: "segment_This spread" }
            ];
        }

        function test_exportSendsTheChoices(data) {
            openFor(!data.current);
            // Each opening sets the spread choice, also on an open dialog.
            openFor(data.current);
            verify(part(data.label).current);
            dialog.folder = "file:///tmp/out";
            compare(part("folderField").text, "/tmp/out");
            mouseClick(part("marksSwitch"));
            mouseClick(part("reportSwitch"));
            pick("formatList", "tiff");
            mouseClick(part("exportButton"));
            const options = exportedOptions();
            compare(Object.keys(options).sort(), ["bleed", "folder", "format", "marks", "report", "spreads"]);
            compare(options, { format: "tiff", folder: "file:///tmp/out", bleed: true, marks: true, report: false, spreads: data.spreads });
        }

        function test_eachOpeningChecks() {
            openFor(false);
            compare(calls("print.refreshIssues()").length, 1);
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            openFor(true);
            compare(calls("print.refreshIssues()").length, 2);
            openFor(false);
            compare(calls("print.refreshIssues()").length, 3);
        }

        function test_allFollowsTheSpreadCount() {
            app.album.spreadCount = 11;
            openFor(false);
            verify(part("segment_All 11").current);
            app.album.spreadCount = 12;
            verify(part("segment_All 12").current);
        }

        function test_profileLine_data() {
            return [
                { tag: "standard", id: "standard", line: "300 dpi · bleed 3 mm · safe area 6 mm · gutter 10 mm · warns below 240 dpi, errors below 150 dpi", shown: "Standard print" },
                { tag: "fractions", id: "fine", line: "360 dpi · bleed 2.5 mm · safe area 6.35 mm · gutter 0 mm · warns below 288 dpi, errors below 180 dpi", shown: "Fine" },
                { tag: "unknown", id: "gone", line: "", shown: "Standard print" }
            ];
        }

        function test_profileLine(data) {
            app.print.profiles = app.print.profiles.concat([{ id: "fine", value: "fine", label: "Fine", dpi: 360, bleed: 2.5, safe: 6.35, gutter: 0, warnDpi: 288, minDpi: 180 }]);
            app.print.profileId = data.id;
            openFor(false);
            compare(part("profileLine").text, data.line);
            tryCompare(part("profileList"), "displayText", data.shown, Waits.limit);
        }

        function test_profileCommandsCheckAfterTheirCall_data() {
            return [
                { tag: "profile list", act: () => pick("profileList", "lab-flat"), calls: ["print.profileId=lab-flat", "print.refreshIssues()"] },
                { tag: "give the album the numbers", act: () => mouseClick(part("applyProfileButton")), calls: ["print.applyProfile(standard)", "print.refreshIssues()"] },
                { tag: "refused numbers", refuse: true, act: () => mouseClick(part("applyProfileButton")), calls: ["print.applyProfile(standard)", "print.refreshIssues()"] },
                { tag: "check again", act: () => mouseClick(part("checkAgainButton")), calls: ["print.refreshIssues()"] }
            ];
        }

        function test_profileCommandsCheckAfterTheirCall(data) {
            app.print.applyProfileResult = !data.refuse;
            openFor(false);
            app.log = [];
            data.act();
            compare(app.log, data.calls);
        }

        function test_counts_data() {
            return [
                { tag: "none", n: 0, texts: ["0 errors", "0 warnings", "0 notes"] },
                { tag: "one", n: 1, texts: ["1 error", "1 warning", "1 note"] },
                { tag: "two", n: 2, texts: ["2 errors", "2 warnings", "2 notes"] }
            ];
        }

        function test_counts(data) {
            app.print.errorCount = data.n;
            app.print.warningCount = data.n;
            app.print.noteCount = data.n;
            openFor(false);
            compare([part("errorCount").text, part("warningCount").text, part("noteCount").text], data.texts);
        }

        function test_findingIcons_data() {
            return [
                { tag: "error", severity: "error", icon: "warning", color: Theme.danger },
                { tag: "warning", severity: "warning", icon: "warning", color: Theme.warning },
                { tag: "info", severity: "info", icon: "info", color: Theme.textMuted }
            ];
        }

        function test_findingIcons(data) {
            app.print.issues = [{ severity: data.severity, code: "x", spread: 0, message: "Spread 1: something." }];
            openFor(false);
            const list = part("preflightList");
            tryCompare(list, "count", 1, Waits.limit);
            const row = list.itemAtIndex(0);
            compare(findChild(row, "findingIcon").name, data.icon);
            compare(findChild(row, "findingIcon").color, data.color);
            compare(findChild(row, "findingText").text, "Spread 1: something.");
            verify(!part("nothingFound").visible);
        }

        function test_wellAndNote_data() {
            return [
                { tag: "no findings", issues: [], errors: 0, nothing: true, note: false },
                { tag: "files still being checked", issues: [], errors: 0, checking: 2, nothing: false, note: false },
                { tag: "warnings only", issues: [{ severity: "warning", message: "w" }], errors: 0, nothing: false, note: false },
                { tag: "an error", issues: [{ severity: "error", message: "e" }], errors: 1, nothing: false, note: true }
            ];
        }

        function test_wellAndNote(data) {
            app.print.issues = data.issues;
            app.print.errorCount = data.errors;
            app.print.checkingFiles = data.checking || 0;
            openFor(false);
            compare(part("nothingFound").visible, data.nothing);
            compare(part("checkingFiles").visible, (data.checking || 0) > 0);
            compare(part("errorNote").visible, data.note);
        }

        function test_chooserKeepsTheFolderWhenCancelled() {
            openFor(false);
            const chooser = findChild(dialog, "exportToChooser");
            verify(chooser);
            compare(chooser.title, "Export To");
            const choose = () => {
                mouseClick(part("chooseFolderButton"));
                tryCompare(chooser, "visible", true, Waits.limit);
            };
            choose();
            const first = Qt.resolvedUrl("gallery").toString();
            chooser.selectedFolder = first;
            chooser.accepted();
            chooser.reject();
            compare(dialog.folder, first);
            compare(part("folderField").text, first.replace(/^file:\/\//, ""));
            choose();
            chooser.selectedFolder = Qt.resolvedUrl(".");
            chooser.reject();
            compare(dialog.folder, first);
            verify(part("exportButton").enabled);
        }

        function test_progress_data() {
            return [
                { tag: "first of 12", done: 0, total: 12, text: "Writing spread 1 of 12", fill: 0 },
                { tag: "last of 12", done: 12, total: 12, text: "Writing spread 12 of 12", fill: 220 },
                { tag: "halfway", done: 3, total: 6, text: "Writing spread 4 of 6", fill: 110 },
                { tag: "nothing to write", done: 0, total: 0, text: "Writing spread 0 of 0", fill: 0 }
            ];
        }

        function test_progress(data) {
            openFor(false);
            app.print.exportTotal = data.total;
            app.print.exportDone = data.done;
            app.print.exporting = true;
            verify(part("progressText").visible);
            compare(part("progressText").text, data.text);
            compare(part("progressTrack").width, 220);
            compare(part("progressFill").width, data.fill);
        }

        function test_stopWhileExporting() {
            dialog.folder = "file:///tmp/out";
            openFor(false);
            app.print.exporting = true;
            verify(!part("exportButton").enabled);
            keyClick(Qt.Key_Escape);
            verify(dialog.opened);
            compare(part("closeButton").text, "Stop");
            mouseClick(part("closeButton"));
            compare(calls("print.cancelExport()").length, 1);
            verify(dialog.opened);
            app.print.exporting = false;
            compare(part("closeButton").text, "Close");
            verify(part("exportButton").enabled);
            verify(!part("progressText").visible);
            keyClick(Qt.Key_Escape);
            tryCompare(dialog, "visible", false, Waits.limit);
        }

        function test_describeFormat_data() {
            return [
                { tag: "png", value: "png", note: "One lossless PNG per spread." },
                { tag: "pdf-print", value: "pdf-print", note: "One PDF of full-resolution pictures with TrimBox and BleedBox set. Plain RGB: not PDF/X." },
                { tag: "unknown", value: "gif", note: "One PDF of full-resolution pictures with TrimBox and BleedBox set. Plain RGB: not PDF/X." }
            ];
        }

        function test_describeFormat(data) {
            compare(dialog.describeFormat(data.value), data.note);
        }
    }
}
