import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta

// The carousel tool bar in a stand-in designer page, against the stand-in
// social controller and photo list.
Item {
    id: root

    width: 1300
    height: 700

    AppStandIn {
        id: app
    }

    SocialHost {
        id: host

        width: root.width
        height: root.height
    }

    SignalSpy {
        id: exportSpy

        target: host
        signalName: "socialExportRequested"
    }

    TestCase {
        name: "SocialBar"
        when: windowShown

        readonly property var bar: host.bar

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError|ReferenceError/);
            app.reset();
            show(2, 1080, 1350);
            app.photos.selectedCount = 1;
            host.strip.slide = 0;
            host.width = root.width;
            bar.exportFormat = "jpg";
            bar.archive = true;
            host.log = [];
            app.log = [];
            exportSpy.clear();
        }

        function cleanup() {
            for (const menu of ["documentMenu", "toolsMenu"])
                part(menu).close();
            host.dialog.close();
            host.layoutsPopup.close();
            tryVerify(() => !part("toolsMenu").visible && !part("documentMenu").visible && !host.dialog.visible && !host.layoutsPopup.visible, Waits.limit);
        }

        function show(slides, width, height) {
            app.social.kind = "carousel";
            app.social.carousels = [{ label: "Lisbon", value: "c1" }, { label: "Porto", value: "c2" }];
            app.social.current = { id: "c2", name: "Porto", slides: slides, widthPx: width, heightPx: height };
        }

        function part(name) {
            const item = findChild(bar, name);
            verify(item, name);
            return item;
        }

        function openTools() {
            tryCompare(part("toolsMenu"), "visible", false, Waits.limit);
            mouseClick(part("toolsButton"));
            tryCompare(part("toolsMenu"), "opened", true, Waits.limit);
        }

        function choose(buttonName, menuName, itemName) {
            mouseClick(part(buttonName));
            tryCompare(part(menuName), "opened", true, Waits.limit);
            mouseClick(part(itemName));
        }

        function test_controlsInOrder() {
            const names = [];
            for (let i = 0; i < bar.children.length; ++i) {
                const child = bar.children[i];
                names.push(child.objectName !== "" ? child.objectName : child.width === 1 ? "divider" : "?");
            }
            compare(names, ["documentPicker", "newButton", "moreButton", "divider", "presetPicker", "slideCount", "sizeText", "divider", "designsButton", "slideLayoutButton", "toolsButton", "formatPicker", "exportButton"]);
            compare(part("documentPicker").displayText, "Porto");
        }

        function test_toolsEntries_data() {
            return [
                { tag: "one slide", slides: 1, slide: 0, selected: 1, exportText: "Export Picture…", exportTip: "Write the post at its exact pixel size", zip: false, photos: true, panoramas: [false, false, false] },
                { tag: "two slides, first chosen", slides: 2, slide: 0, selected: 1, exportText: "Export Slides…", exportTip: "Write every slide at its exact pixel size", zip: true, photos: true, panoramas: [true, false, true] },
                { tag: "last of four chosen", slides: 4, slide: 3, selected: 1, exportText: "Export Slides…", exportTip: "Write every slide at its exact pixel size", zip: true, photos: true, panoramas: [false, false, true] },
                { tag: "nothing selected", slides: 3, slide: 0, selected: 0, exportText: "Export Slides…", exportTip: "Write every slide at its exact pixel size", zip: true, photos: false, panoramas: [false, false, false] }
            ];
        }

        function test_toolsEntries(data) {
            show(data.slides, 1080, 1350);
            app.photos.selectedCount = data.selected;
            host.strip.slide = data.slide;
            compare(part("exportButton").text, data.exportText);
            compare(part("exportButton").tip, data.exportTip);
            openTools();
            compare(part("photosOnSlidesItem").enabled, data.photos);
            const panoramas = ["panoramaTwoItem", "panoramaThreeItem", "panoramaAllItem"].map(name => part(name));
            compare(panoramas.map(item => item.enabled), data.panoramas);
            compare(panoramas[2].text, "Panorama across all " + data.slides + " slides");
            verify(part("photoStyleItem").enabled);
            compare(part("zipItem").visible, data.zip);
            verify(part("zipItem").enabled);
            // A hidden ZIP entry leaves no gap under "Photo Style…".
            const last = data.zip ? part("zipItem") : part("photoStyleItem");
            const list = part("toolsMenu").contentItem;
            tryCompare(list, "contentHeight", last.y + last.height, Waits.limit);
        }

        // Export's tip goes while the export runs, whose progress it would
        // cover, and comes back after.
        function test_exportTipGoesWhileTheExportRuns() {
            show(2, 1080, 1350);
            app.social.exporting = false;
            const button = part("exportButton");
            mouseMove(button, button.width / 2, button.height / 2);
            tryVerify(() => button.ToolTip.toolTip.visible, Waits.limit);
            app.social.exporting = true;
            mouseMove(button, button.width / 2 + 1, button.height / 2);
            tryVerify(() => button.hovered, Waits.limit);
            tryVerify(() => !button.ToolTip.toolTip.visible, Waits.limit);
            verify(!button.ToolTip.visible);
            app.social.exporting = false;
            tryVerify(() => button.ToolTip.visible, Waits.limit);
            mouseMove(bar, 1, 1);
        }

        function test_panoramaTextsCountFromOne() {
            show(5, 1080, 1350);
            host.strip.slide = 1;
            compare(bar.slide, 1);
            compare(part("panoramaTwoItem").text, "Panorama across slides 2 and 3");
            compare(part("panoramaThreeItem").text, "Panorama across slides 2 to 4");
        }

        function test_entriesCall_data() {
            return [
                { tag: "photos on slides", menu: "toolsMenu", button: "toolsButton", item: "photosOnSlidesItem", call: "social.placeOnSlides(30)" },
                { tag: "panorama of two", menu: "toolsMenu", button: "toolsButton", item: "panoramaTwoItem", call: "social.addPanorama(1,2)" },
                { tag: "panorama of three", menu: "toolsMenu", button: "toolsButton", item: "panoramaThreeItem", call: "social.addPanorama(1,3)" },
                { tag: "panorama of all", menu: "toolsMenu", button: "toolsButton", item: "panoramaAllItem", call: "social.addPanorama(0,4)" },
                { tag: "duplicate", menu: "documentMenu", button: "moreButton", item: "duplicateItem", call: "social.duplicate()" },
                { tag: "delete at once", menu: "documentMenu", button: "moreButton", item: "deleteItem", call: "social.remove()" }
            ];
        }

        function test_entriesCall(data) {
            show(4, 1080, 1350);
            app.social.marginPx = 30;
            host.strip.slide = 1;
            choose(data.button, data.menu, data.item);
            compare(app.log, [data.call]);
            tryCompare(part(data.menu), "visible", false, Waits.limit);
            verify(!host.dialog.visible);
        }

        function test_hostAnswersRequests_data() {
            return [
                { tag: "designs", button: "designsButton", log: ["designs"] },
                { tag: "slide layout", button: "slideLayoutButton", log: ["layouts(2)"] },
                { tag: "photo style", menu: "toolsMenu", button: "toolsButton", item: "photoStyleItem", log: ["look"] }
            ];
        }

        function test_hostAnswersRequests(data) {
            show(4, 1080, 1350);
            host.strip.slide = 2;
            host.log = [];
            if (data.menu)
                choose(data.button, data.menu, data.item);
            else
                mouseClick(part(data.button));
            compare(host.log, data.log);
            compare(app.log, []);
        }

        function test_hostFollowsTheChosenSlide() {
            host.strip.slide = 1;
            compare(bar.slide, 1);
            host.strip.slideChosen(1);
            app.social.slideRequested(0, 2);
            compare(host.log, ["follow(1)", "showSlide(1,1)", "showSlide(0,2)"]);
        }

        function test_newAndRenameOpenTheDialog_data() {
            return [
                { tag: "new", button: "newButton", renaming: false, name: "" },
                { tag: "rename", menu: "documentMenu", button: "moreButton", item: "renameItem", renaming: true, name: "Porto" }
            ];
        }

        function test_newAndRenameOpenTheDialog(data) {
            if (data.menu)
                choose(data.button, data.menu, data.item);
            else
                mouseClick(part(data.button));
            tryCompare(host.dialog, "opened", true, Waits.limit);
            compare(host.dialog.renaming, data.renaming);
            compare(findChild(host.dialog.contentItem, "nameField").text, data.name);
        }

        function test_pickingADocumentOpensIt() {
            const picker = part("documentPicker");
            compare(picker.currentIndex, 1);
            picker.currentIndex = 0;
            picker.activated(0);
            compare(app.log, ["social.open(c1)"]);
        }

        function test_sizeTextOnlyOnAWideBar_data() {
            return [
                { tag: "exactly 1100", width: 1100 + 2 * Theme.pad, shown: false },
                { tag: "1101", width: 1101 + 2 * Theme.pad, shown: true }
            ];
        }

        function test_sizeTextOnlyOnAWideBar(data) {
            host.width = data.width;
            compare(part("sizeText").visible, data.shown);
            compare(part("sizeText").text, "1080 × 1350 px");
            app.social.current = {};
            compare(part("sizeText").text, "");
        }

        function test_presetFollowsTheSlideSize_data() {
            return [
                { tag: "square", width: 1080, height: 1080, value: "square" },
                { tag: "landscape", width: 1080, height: 566, value: "landscape" },
                { tag: "turned", width: 1350, height: 1080, value: "" },
                { tag: "no document", width: undefined, height: undefined, value: "" }
            ];
        }

        function test_presetFollowsTheSlideSize(data) {
            show(2, data.width, data.height);
            compare(part("presetPicker").selectedValue, data.value);
        }

        function test_pickingAPresetSetsIt() {
            const picker = part("presetPicker");
            picker.currentIndex = 3;
            picker.activated(3);
            compare(app.log, ["social.setPreset(story)"]);
            compare(picker.currentValue, "portrait");
        }

        function test_slideCountAsksForWholeSlides_data() {
            return [
                { tag: "none", typed: "0", log: ["social.setSlides(1)"] },
                { tag: "too many", typed: "25", log: ["social.setSlides(20)"] },
                { tag: "a half", typed: "3.5", log: ["social.setSlides(4)"] },
                { tag: "the same", typed: "3", log: [] }
            ];
        }

        function test_slideCountAsksForWholeSlides(data) {
            show(3, 1080, 1350);
            const input = findChild(part("slideCount"), "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of data.typed)
                keyClick(ch);
            keyClick(Qt.Key_Return);
            compare(app.log, data.log);
            compare(input.text, "3");
        }

        function test_exportPassesTheChoice() {
            const format = part("formatPicker");
            format.currentIndex = 1;
            format.activated(1);
            compare(bar.exportFormat, "png");
            openTools();
            mouseClick(part("zipItem"));
            compare(bar.archive, false);
            mouseClick(part("exportButton"));
            compare(exportSpy.count, 1);
            const args = exportSpy.signalArguments[0];
            compare([args[0], args[1]], ["png", false]);
        }

        function test_exportingLeavesTheChoiceOpen() {
            app.social.exporting = true;
            verify(!part("exportButton").enabled);
            verify(part("formatPicker").enabled);
            openTools();
            verify(part("zipItem").enabled);
            mouseClick(part("zipItem"));
            compare(bar.archive, false);
            mouseClick(part("exportButton"));
            compare(exportSpy.count, 0);
        }

        function test_zipChoiceOutlivesASingleSlide() {
            openTools();
            mouseClick(part("zipItem"));
            compare(bar.archive, false);
            show(1, 1080, 1350);
            verify(!part("zipItem").visible);
            compare(bar.archive, false);
            show(2, 1080, 1350);
            openTools();
            verify(part("zipItem").visible);
            verify(!part("zipItem").checked);
            mouseClick(part("zipItem"));
            compare(bar.archive, true);
            verify(part("zipItem").checked);
        }

        function test_barOnlyWithACarousel() {
            verify(bar.visible);
            app.social.kind = "collage";
            verify(!bar.visible);
        }
    }
}
