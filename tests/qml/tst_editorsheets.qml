import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The editor's key sheet, export options and copy dialog against a stand-in
// editor controller that keeps what it is given.
Item {
    id: root

    width: 900
    height: 800

    QtObject {
        id: app

        property var log: []
        property QtObject editor: QtObject {
            property var stored: ["whiteBalance", "tone", "presence", "toneCurve", "colorMixer", "colorGrading", "detail", "effects", "calibration", "profile"]
            property QtObject photoExport: QtObject {
                property string exportFormat: "jpg"
                property int exportMaxEdge: 0
                property int exportQuality: 92
                property string exportSharpen: "none"
                property string exportSuffix: ""
                property string exportWatermark: ""
                property string exportWatermarkPosition: "bottomRight"
                property int exportWatermarkSize: 4
                property int exportWatermarkOpacity: 60
                property var userPresets: []
                property bool saveResult: true

                signal exportPresetsChanged

                function exportPresets() {
                    const list = [{ name: "Full size", builtin: true, summary: "" }, { name: "Web", builtin: true, summary: "JPEG" }];
                    return list.concat(userPresets.map(name => ({ name: name, builtin: false, summary: "JPEG, “<b>" + name + "</b>”" })));
                }

                function applyExportPreset(name) {
                    app.log.push("applyExportPreset(" + name + ")");
                }

                function saveExportPreset(name) {
                    app.log.push("saveExportPreset(" + name + ")");
                    if (saveResult) {
                        userPresets = userPresets.concat([name]);
                        exportPresetsChanged();
                    }
                    return saveResult;
                }

                function deleteExportPreset(name) {
                    app.log.push("deleteExportPreset(" + name + ")");
                }
            }

            function defaultCopyGroups() {
                return stored;
            }

            function lookCopyGroups() {
                return ["whiteBalance", "tone", "presence", "toneCurve", "colorMixer", "colorGrading", "detail", "effects", "calibration", "profile"];
            }

            function copySettingsOnly(groups) {
                app.log.push("copySettingsOnly(" + groups.join(",") + ")");
                stored = groups;
            }

            function syncSettings(groups) {
                app.log.push("syncSettings(" + groups.join(",") + ")");
                stored = groups;
                return 0;
            }
        }
    }

    Item {
        id: page

        width: root.width
        height: root.height
    }

    KeysSheet {
        id: keysSheet

        page: page
    }

    ExportOptionsSheet {
        id: exportOptions

        page: page
    }

    CopySheet {
        id: copyDialog

        page: page
    }

    TestCase {
        name: "EditorSheets"
        when: windowShown

        function part(sheet, name) {
            const found = findChild(sheet.contentItem, name);
            verify(found, name);
            return found;
        }

        function typeText(text) {
            for (const ch of text)
                keyClick(ch);
        }

        function openSheet(sheet) {
            sheet.open();
            tryCompare(sheet, "opened", true, Waits.limit);
        }

        function closeSheet(sheet) {
            sheet.close();
            tryCompare(sheet, "visible", false, Waits.limit);
        }

        function init() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.window.active, Waits.limit);
            app.log = [];
            page.width = root.width;
            page.height = root.height;
            app.editor.photoExport.exportFormat = "jpg";
            app.editor.photoExport.exportMaxEdge = 0;
            app.editor.photoExport.exportWatermark = "";
            app.editor.photoExport.exportSuffix = "";
            app.editor.photoExport.userPresets = [];
            app.editor.photoExport.saveResult = true;
            app.editor.stored = app.editor.lookCopyGroups();
        }

        function cleanup() {
            for (const sheet of [keysSheet, exportOptions, copyDialog]) {
                if (sheet.visible)
                    closeSheet(sheet);
            }
        }

        function test_keysWidth_data() {
            return [
                { tag: "700", page: 700, width: 660 },
                { tag: "800", page: 800, width: 760 },
                { tag: "900", page: 900, width: 860 }
            ];
        }

        function test_keysWidth(data) {
            page.width = data.page;
            openSheet(keysSheet);
            compare(keysSheet.width, data.width);
        }

        function test_keysShortPageScrollsUnderTitle() {
            page.height = 400;
            openSheet(keysSheet);
            compare(keysSheet.height, 360);
            const scroll = part(keysSheet, "keysScroll");
            const title = part(keysSheet, "keysTitle");
            const titleY = title.mapToItem(root, 0, 0).y;
            verify(scroll.contentHeight > scroll.height);
            scroll.contentY = scroll.contentHeight - scroll.height;
            compare(title.mapToItem(root, 0, 0).y, titleY);
        }

        function test_keysChipsAndEllipsis() {
            page.width = 700;
            openSheet(keysSheet);
            const row = part(keysSheet, "keysRow_Ctrl+Shift+C  /  Ctrl+Shift+V");
            const chip = findChild(row, "keysChip");
            const text = findChild(row, "keysText");
            // The widest key text decides every chip's width.
            verify(chip.width > 118);
            compare(findChild(part(keysSheet, "keysRow_Z"), "keysChip").width, chip.width);
            const reference = part(keysSheet, "keysRow_Shift+R");
            verify(findChild(reference, "keysText").truncated);
        }

        // Where the page has room, no description is cut.
        function test_keysWholeWithRoom() {
            page.width = 1280;
            openSheet(keysSheet);
            verify(keysSheet.width < 1240);
            for (const group of keysSheet.groups) {
                for (const row of group.rows)
                    verify(!findChild(part(keysSheet, "keysRow_" + row[0]), "keysText").truncated, row[1]);
            }
        }

        function test_keysEscape() {
            openSheet(keysSheet);
            keyClick(Qt.Key_Escape);
            tryCompare(keysSheet, "opened", false, Waits.limit);
        }

        function test_maxEdgeTyped_data() {
            return [
                { tag: "3000", typed: "3000", stored: 3000, lit: "" },
                { tag: "40000", typed: "40000", stored: 30000, lit: "" },
                { tag: "-5", typed: "-5", stored: 0, lit: "exportSize_0" },
                { tag: "comma", typed: "1234,6", stored: 1235, lit: "" },
                { tag: "abc", typed: "abc", stored: 1080, lit: "exportSize_1080" }
            ];
        }

        function test_maxEdgeTyped(data) {
            app.editor.photoExport.exportMaxEdge = 1080;
            openSheet(exportOptions);
            const input = findChild(part(exportOptions, "exportMaxEdge"), "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            typeText(data.typed);
            keyClick(Qt.Key_Return);
            compare(app.editor.photoExport.exportMaxEdge, data.stored);
            compare(input.text, String(data.stored));
            for (const size of [0, 4096, 2560, 2048, 1600, 1080])
                compare(part(exportOptions, "exportSize_" + size).lit, "exportSize_" + size === data.lit, size);
        }

        function test_qualityJpegOnly_data() {
            return [
                { tag: "jpg", format: "jpg", enabled: true, label: "Quality" },
                { tag: "png", format: "png", enabled: false, label: "Quality (JPEG only)" },
                { tag: "tif", format: "tif", enabled: false, label: "Quality (JPEG only)" }
            ];
        }

        function test_qualityJpegOnly(data) {
            app.editor.photoExport.exportFormat = data.format;
            openSheet(exportOptions);
            const slider = part(exportOptions, "exportQuality");
            compare(slider.enabled, data.enabled);
            compare(slider.label, data.label);
        }

        function test_watermarkControlsFollowText() {
            openSheet(exportOptions);
            const names = ["exportWatermarkPosition", "exportWatermarkSize", "exportWatermarkOpacity"];
            for (const name of names)
                verify(!part(exportOptions, name).enabled, name);
            part(exportOptions, "exportWatermark").forceActiveFocus();
            keyClick("A");
            compare(app.editor.photoExport.exportWatermark, "A");
            for (const name of names)
                verify(part(exportOptions, name).enabled, name);
            keyClick(Qt.Key_Backspace);
            for (const name of names)
                verify(!part(exportOptions, name).enabled, name);
        }

        function test_appliedPresetLightsChips() {
            openSheet(exportOptions);
            app.editor.photoExport.exportMaxEdge = 2048;
            app.editor.photoExport.exportSharpen = "standard";
            verify(part(exportOptions, "exportSize_2048").lit);
            verify(findChild(part(exportOptions, "exportSharpen"), "segment_Standard").current);
        }

        function test_savePreset_data() {
            return [
                { tag: "saved", result: true, text: "", presets: 3 },
                { tag: "refused", result: false, text: "web", presets: 2 }
            ];
        }

        function test_savePreset(data) {
            app.editor.photoExport.saveResult = data.result;
            openSheet(exportOptions);
            const field = part(exportOptions, "exportPresetName");
            field.text = "";
            field.forceActiveFocus();
            typeText("web");
            keyClick(Qt.Key_Return);
            compare(app.log, ["saveExportPreset(web)"]);
            compare(field.text, data.text);
            compare(exportOptions.presetList.length, data.presets);
            verify(exportOptions.opened);
        }

        function test_saveNothingForSpaces() {
            openSheet(exportOptions);
            const field = part(exportOptions, "exportPresetName");
            field.forceActiveFocus();
            typeText("  ");
            keyClick(Qt.Key_Return);
            compare(app.log, []);
            verify(!part(exportOptions, "exportPresetSave").enabled);
            verify(exportOptions.opened);
        }

        function test_deleteMarkOnlyOnOwn() {
            app.editor.photoExport.userPresets = ["Mine"];
            openSheet(exportOptions);
            verify(!findChild(part(exportOptions, "exportPreset_Web"), "exportPresetDelete").visible);
            const mark = findChild(part(exportOptions, "exportPreset_Mine"), "exportPresetDelete");
            verify(mark.visible);
            mouseClick(mark);
            compare(app.log, ["deleteExportPreset(Mine)"]);
        }

        function test_presetTipShowsTheSummaryAsTyped() {
            app.editor.photoExport.userPresets = ["Mine"];
            openSheet(exportOptions);
            const chip = part(exportOptions, "exportPreset_Mine");
            const tip = findChild(chip, "exportPresetTip");
            mouseMove(chip, 5, 5);
            tryVerify(() => tip.opened, Waits.limit);
            compare(tip.contentItem.textFormat, Text.PlainText);
            compare(tip.contentItem.text, "JPEG, “<b>Mine</b>”");
        }

        function test_returnInSuffixCloses() {
            openSheet(exportOptions);
            part(exportOptions, "exportSuffix").forceActiveFocus();
            typeText("-w");
            keyClick(Qt.Key_Return);
            compare(app.editor.photoExport.exportSuffix, "-w");
            tryCompare(exportOptions, "opened", false, Waits.limit);
        }

        function tickedIds() {
            return copyDialog.groups.filter(group => part(copyDialog, "copyGroup_" + group.id).on).map(group => group.id);
        }

        function test_copyRemembersConfirmedChoice() {
            copyDialog.openFor("copy");
            tryCompare(copyDialog, "opened", true, Waits.limit);
            compare(tickedIds(), app.editor.lookCopyGroups());
            mouseClick(part(copyDialog, "copyNone"));
            mouseClick(part(copyDialog, "copyGroup_crop"));
            mouseClick(part(copyDialog, "copyConfirm"));
            compare(app.log, ["copySettingsOnly(crop)"]);
            tryCompare(copyDialog, "visible", false, Waits.limit);
            for (const mode of ["sync", "copy"]) {
                copyDialog.openFor(mode);
                tryCompare(copyDialog, "opened", true, Waits.limit);
                compare(tickedIds(), ["crop"], mode);
                closeSheet(copyDialog);
            }
        }

        function test_copyLooksAfterAll() {
            copyDialog.openFor("copy");
            tryCompare(copyDialog, "opened", true, Waits.limit);
            mouseClick(part(copyDialog, "copyAll"));
            compare(tickedIds().length, 15);
            mouseClick(part(copyDialog, "copyLooks"));
            compare(tickedIds(), app.editor.lookCopyGroups());
        }

        function test_copyNoneDisablesConfirm() {
            copyDialog.openFor("copy");
            tryCompare(copyDialog, "opened", true, Waits.limit);
            mouseClick(part(copyDialog, "copyNone"));
            verify(!part(copyDialog, "copyConfirm").enabled);
            keyClick(Qt.Key_Return);
            compare(app.log, []);
            verify(copyDialog.opened);
        }

        function test_copyModeTexts_data() {
            return [
                { tag: "sync", title: "Synchronize Settings", text: "Choose what to share.", button: "Synchronize", call: "syncSettings" },
                { tag: "copy", title: "Copy Settings", text: "Choose what to copy.", button: "Copy", call: "copySettingsOnly" }
            ];
        }

        function test_copyModeTexts(data) {
            copyDialog.openFor(data.tag);
            tryCompare(copyDialog, "opened", true, Waits.limit);
            compare(part(copyDialog, "copyTitle").text, data.title);
            verify(part(copyDialog, "copyText").text.startsWith(data.text));
            compare(part(copyDialog, "copyConfirm").text, data.button);
            keyClick(Qt.Key_Return);
            verify(app.log[0].startsWith(data.call + "("));
            tryCompare(copyDialog, "visible", false, Waits.limit);
        }
    }
}
