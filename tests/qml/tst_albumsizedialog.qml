import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The album size dialog against stand-ins of the print and album controllers
// that record what the dialog sends them.
Item {
    id: root

    width: 900
    height: 900

    ControllerStandIn {
        id: app

        property QtObject album: QtObject {
            property var calls: []
            property bool result: true
            // What the controller says when it refuses.
            property string refusal: ""
            property var spec: ({ width: 8, height: 10, unit: "in", dpi: 300, spread: true, bleed: 3, safe: 5, gutter: 10 })

            signal notify(string message, bool isError)

            function setSpec(...args) {
                calls = calls.concat([args]);
                if (!result && refusal !== "")
                    notify(refusal, true);
                return result;
            }
        }

        print: QtObject {
            id: printer

            property var calls: []
            property string saved: "new-id"
            property string profileId: ""
            // More entries than the list shows at once, so it has to scroll.
            property var sizes: [{ label: "20 \u00d7 30 cm", value: "s-2030", widthMm: 200, heightMm: 300 },
                                 { label: "Landscape 30 \u00d7 20 cm", value: "s-3020", widthMm: 200, heightMm: 300, unit: "cm", landscape: true },
                                 { label: "Square 12 \u00d7 12 in", value: "s-12", widthMm: 12 * 25.4, heightMm: 12 * 25.4, unit: "in", landscape: false }]
                .concat(Array.from({ length: 12 }, (_, i) => ({ label: "Filler " + i, value: "f" + i, widthMm: 50 + i, heightMm: 70 + i, unit: "mm" })))
            property var profiles: [{ label: "Lab One", value: "p-lab", id: "p-lab", dpi: 254, bleed: 2.5, safe: 6, gutter: 12 }]

            signal libraryChanged

            // The controller tells of a new current profile as a change of its library.
            onProfileIdChanged: libraryChanged()

            function sizeIn(id, unit, dpi) {
                calls = calls.concat([["sizeIn", id, unit, dpi]]);
                const size = sizes.find(s => s.value === id);
                if (!size)
                    return {};
                const of = mm => unit === "px" ? Math.round(mm / 25.4 * dpi) : unit === "cm" ? mm / 10 : unit === "in" ? mm / 25.4 : mm;
                return { width: of(size.widthMm), height: of(size.heightMm) };
            }

            function saveSize(...args) {
                calls = calls.concat([["saveSize", ...args]]);
                return saved;
            }

            function saveProfile(...args) {
                calls = calls.concat([["saveProfile", ...args]]);
                return saved;
            }

            // A change of the library hands out new lists, as the controller does.
            function changeLibrary() {
                profiles = profiles.slice();
                libraryChanged();
            }
        }
    }

    AlbumSizeDialog {
        id: dialog
    }

    TestCase {
        name: "AlbumSizeDialog"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError/);
            app.album.calls = [];
            app.album.result = true;
            app.album.refusal = "";
            app.album.spec = { width: 8, height: 10, unit: "in", dpi: 300, spread: true, bleed: 3, safe: 5, gutter: 10 };
            printer.calls = [];
            printer.saved = "new-id";
            printer.profileId = "";
            open();
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
        }

        function open() {
            dialog.open();
            tryCompare(dialog, "opened", true, Waits.limit);
        }

        function part(name) {
            const item = findChild(dialog.contentItem, name);
            verify(item, name);
            return item;
        }

        function field(name) {
            return part(name).text;
        }

        function setField(name, text) {
            part(name).text = text;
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

        function test_num_data() {
            return [
                { tag: "comma", text: "12,5", value: 12.5 },
                { tag: "empty", text: "", value: 0 },
                { tag: "blanks around", text: " 8 ", value: 8 },
                { tag: "unit typed", text: "8,5 in", value: -1 },
                { tag: "two commas", text: "1,2,5", value: -1 }
            ];
        }

        function test_num(data) {
            compare(dialog.num(data.text), data.value);
        }

        function test_mmOf_data() {
            return [
                { tag: "in", unit: "in", text: "10", dpi: "300", mm: 254 },
                { tag: "cm", unit: "cm", text: "10", dpi: "300", mm: 100 },
                { tag: "mm", unit: "mm", text: "10", dpi: "300", mm: 10 },
                { tag: "px", unit: "px", text: "300", dpi: "300", mm: 25.4 },
                { tag: "px at a rounded dpi", unit: "px", text: "300", dpi: "299,6", mm: 25.4 },
                { tag: "px at no dpi", unit: "px", text: "3", dpi: "0", mm: 76.2 }
            ];
        }

        function test_mmOf(data) {
            dialog.unit = data.unit;
            setField("dpiField", data.dpi);
            fuzzyCompare(dialog.mmOf(data.text), data.mm, 1e-9);
        }

        function test_everyOpeningStartsFromTheAlbum() {
            setField("keepName", "Lab two");
            pick("sizeList", "s-2030");
            setField("widthField", "99");
            dialog.unit = "px";
            dialog.spread = false;
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            app.album.spec = { width: 12.5, height: 9, unit: "cm", dpi: 240, spread: true, bleed: 0, safe: 4, gutter: 8 };
            open();
            compare(dialog.sizeId, "");
            compare(part("sizeList").currentText, "Custom");
            verify(part("rotateButton").enabled);
            verify(!part("landscapeButton").enabled);
            compare(dialog.unit, "cm");
            compare(dialog.spread, true);
            compare([field("widthField"), field("heightField"), field("dpiField"), field("bleedField"), field("safeField"), field("gutterField")],
                    ["12.5", "9", "240", "0", "4", "8"]);
            compare(field("keepName"), "Lab two");
            compare(part("unitList").currentText, "centimetres");
        }

        function test_standardSizeFillsInTheUnit_data() {
            return [
                { tag: "cm", unit: "cm", dpi: "300", width: "20", height: "30" },
                { tag: "px", unit: "px", dpi: "254", width: "2000", height: "3000" }
            ];
        }

        function test_standardSizeFillsInTheUnit(data) {
            dialog.unit = data.unit;
            setField("dpiField", data.dpi);
            pick("sizeList", "s-2030");
            compare(dialog.sizeId, "s-2030");
            compare(printer.calls, [["sizeIn", "s-2030", data.unit, Number(data.dpi)]]);
            compare([field("widthField"), field("heightField")], [data.width, data.height]);
            verify(!part("rotateButton").enabled);
            verify(part("landscapeButton").enabled);
            mouseClick(part("landscapeButton"));
            compare([field("widthField"), field("heightField")], [data.height, data.width]);
        }

        function test_standardSizeInItsOwnUnitAndOrientation_data() {
            return [
                { tag: "landscape cm from in", from: "in", id: "s-3020", unit: "cm", width: "30", height: "20" },
                { tag: "landscape cm from mm", from: "mm", id: "s-3020", unit: "cm", width: "30", height: "20" },
                { tag: "inches from cm", from: "cm", id: "s-12", unit: "in", width: "12", height: "12" },
                { tag: "pixels stay pixels", from: "px", id: "s-3020", unit: "px", width: "3543", height: "2362" }
            ];
        }

        function test_standardSizeInItsOwnUnitAndOrientation(data) {
            dialog.unit = data.from;
            pick("sizeList", data.id);
            compare(dialog.unit, data.unit);
            compare([field("widthField"), field("heightField")], [data.width, data.height]);
            mouseClick(part("applyButton"));
            compare(app.album.calls.length, 1);
            compare(app.album.calls[0].slice(0, 3), [Number(data.width), Number(data.height), data.unit]);
        }

        function test_openingNamesTheSizeInUse_data() {
            return [
                { tag: "landscape cm", spec: { width: 30, height: 20, unit: "cm" }, id: "s-3020", width: "30", height: "20" },
                { tag: "cm size in inches", spec: { width: 7.874, height: 11.811, unit: "in" }, id: "s-2030", width: "7.87", height: "11.81" },
                { tag: "inch size in mm", spec: { width: 304.8, height: 304.8, unit: "mm" }, id: "s-12", width: "304.8", height: "304.8" },
                { tag: "none", spec: { width: 8.123, height: 10, unit: "in" }, id: "", width: "8.12", height: "10" }
            ];
        }

        function test_openingNamesTheSizeInUse(data) {
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            app.album.spec = Object.assign({ dpi: 300, spread: true, bleed: 3, safe: 5, gutter: 10 }, data.spec);
            open();
            compare(dialog.sizeId, data.id);
            compare(part("sizeList").currentValue, data.id);
            compare([field("widthField"), field("heightField")], [data.width, data.height]);
        }

        function test_customAndRotate() {
            pick("sizeList", "s-2030");
            pick("sizeList", "");
            compare(dialog.sizeId, "");
            compare([field("widthField"), field("heightField")], ["7.87", "11.81"]);
            setField("widthField", "8");
            setField("heightField", "10");
            mouseClick(part("rotateButton"));
            compare([field("widthField"), field("heightField")], ["10", "8"]);
        }

        function test_profileFillsItsNumbers() {
            pick("profileList", "p-lab");
            compare([field("dpiField"), field("bleedField"), field("safeField"), field("gutterField")], ["254", "2.5", "6", "12"]);
            compare(printer.profileId, "p-lab");
            tryCompare(part("profileList"), "currentText", "Keep the numbers below", Waits.limit);
            // Picked again, the profile is current already: the list keeps showing it.
            setField("dpiField", "72");
            pick("profileList", "p-lab");
            compare(field("dpiField"), "254");
            compare(part("profileList").currentText, "Lab One");
            printer.changeLibrary();
            compare(part("profileList").currentText, "Keep the numbers below");
        }

        function test_saveProfile_data() {
            return [
                { tag: "300 dpi", dpi: "300", warn: 240, min: 150 },
                { tag: "301 dpi", dpi: "301", warn: 241, min: 151 }
            ];
        }

        function test_saveProfile(data) {
            setField("dpiField", data.dpi);
            setField("bleedField", "3,5");
            setField("keepName", "My lab");
            mouseClick(part("saveProfileButton"));
            compare(printer.calls, [["saveProfile", "My lab", Number(data.dpi), 3.5, 5, 10, data.warn, data.min]]);
            compare(field("keepName"), "");
        }

        function test_saveSizeInMillimetres_data() {
            return [
                { tag: "saved", saved: "s-new", name: "" },
                { tag: "refused", saved: "", name: "Square" }
            ];
        }

        function test_saveSizeInMillimetres(data) {
            printer.saved = data.saved;
            setField("keepName", "Square");
            mouseClick(part("saveSizeButton"));
            compare(printer.calls, [["saveSize", "Square", 8 * 25.4, 10 * 25.4]]);
            compare(field("keepName"), data.name);
        }

        function test_blankNameDisablesSaving_data() {
            return [
                { tag: "empty", name: "", enabled: false },
                { tag: "blanks", name: "   ", enabled: false },
                { tag: "name", name: " A ", enabled: true }
            ];
        }

        function test_blankNameDisablesSaving(data) {
            setField("keepName", data.name);
            compare(part("saveSizeButton").enabled, data.enabled);
            compare(part("saveProfileButton").enabled, data.enabled);
        }

        function test_unitChangeConvertsNothing() {
            setField("widthField", "10");
            pick("unitList", "cm");
            compare(dialog.unit, "cm");
            compare(field("widthField"), "10");
            mouseClick(part("applyButton"));
            compare(app.album.calls[0].slice(0, 3), [10, 10, "cm"]);
        }

        function test_apply_data() {
            return [
                { tag: "applied", result: true, open: false },
                { tag: "refused", result: false, open: true }
            ];
        }

        function test_apply(data) {
            app.album.result = data.result;
            setField("widthField", "8,5");
            setField("bleedField", "");
            mouseClick(findChild(part("arrangement"), "segment_One page"));
            compare(dialog.spread, false);
            mouseClick(part("applyButton"));
            compare(app.album.calls, [[8.5, 10, "in", 300, false, 0, 5, 10]]);
            compare(dialog.visible, data.open);
            if (data.open)
                compare(field("widthField"), "8,5");
        }

        function test_aRefusalStaysOpenSayingWhy_data() {
            return [
                { tag: "numbers", reason: "Enter a page size above zero, a resolution between 30 and 2400 dpi, and margins of zero or more." },
                { tag: "page limits", reason: "A page must be between 20 and 3000 mm on each side." },
                { tag: "a layer under 1 mm", reason: "At this size a layer would be smaller than 1 mm and could not be brought back. Choose a larger size, or enlarge the smallest layers first." },
                { tag: "an album without a name", reason: "A document needs a name." }
            ];
        }

        function test_aRefusalStaysOpenSayingWhy(data) {
            const why = part("refusalText");
            compare(why.visible, false);
            app.album.result = false;
            app.album.refusal = data.reason;
            mouseClick(part("applyButton"));
            compare(dialog.visible, true);
            compare(why.visible, true);
            compare(why.text, data.reason);
            // A notice outside Apply is not the dialog's to show.
            app.album.notify("1 spread exported", false);
            compare(why.text, data.reason);
            // An Apply that is taken clears it; a new opening starts without it.
            app.album.result = true;
            mouseClick(part("applyButton"));
            compare(dialog.visible, false);
            open();
            compare(why.visible, false);
        }

        function test_closingChangesNothing_data() {
            return [
                { tag: "cancel" },
                { tag: "escape" }
            ];
        }

        function test_closingChangesNothing(data) {
            setField("widthField", "99");
            if (data.tag === "cancel")
                mouseClick(part("cancelButton"));
            else
                keyClick(Qt.Key_Escape);
            tryCompare(dialog, "visible", false, Waits.limit);
            compare(app.album.calls, []);
            compare(printer.calls, []);
        }

        // The standard sizes are more than the list shows: a turn of the
        // wheel over the open list scrolls it, in this modal dialog too.
        function test_sizeListScrollsByWheel() {
            const combo = part("sizeList");
            mouseClick(combo);
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const list = combo.popup.contentItem;
            tryVerify(() => list.contentHeight > list.height, Waits.limit);
            compare(list.contentY, 0);
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120);
            tryVerify(() => list.contentY > 0, Waits.limit);
            combo.popup.close();
            tryCompare(combo.popup, "visible", false, Waits.limit);
        }

        function test_outsideClickKeepsItOpen() {
            mouseClick(root, 5, 5);
            verify(dialog.opened);
        }
    }
}
