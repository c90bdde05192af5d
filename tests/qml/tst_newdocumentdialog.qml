import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The new carousel dialog in a stand-in designer page, against the stand-in
// social controller and photo list.
Item {
    id: root

    width: 900
    height: 800

    AppStandIn {
        id: app
    }

    SocialHost {
        id: host

        anchors.fill: parent
    }

    SignalSpy {
        id: createdSpy

        target: host.dialog
        signalName: "created"
    }

    TestCase {
        name: "NewDocumentDialog"
        when: windowShown

        readonly property var dialog: host.dialog

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError|ReferenceError/);
            app.reset();
            app.social.kind = "carousel";
            app.social.current = { id: "c1", name: "Summer in Porto", slides: 3, widthPx: 1080, heightPx: 1350 };
            app.photos.count = 12;
            host.log = [];
            createdSpy.clear();
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
        }

        function part(name) {
            const item = findChild(dialog.contentItem, name);
            verify(item, name);
            return item;
        }

        function openFor(rename) {
            dialog.openFor("carousel", rename);
            tryCompare(dialog, "opened", true, Waits.limit);
            app.log = [];
        }

        function type(text) {
            for (const ch of text)
                keyClick(ch);
        }

        function typeSlides(text) {
            const input = findChild(part("slidesField"), "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            type(text);
            keyClick(Qt.Key_Return);
        }

        function test_openings_data() {
            return [
                { tag: "nothing selected", selected: 0, rename: false, title: "New Carousel", fill: false, slides: 5, name: "", section: true, design: true, main: "Create" },
                { tag: "one selected", selected: 1, rename: false, title: "New Carousel", fill: false, slides: 5, name: "", section: true, design: true, main: "Create" },
                { tag: "two selected", selected: 2, rename: false, title: "New Carousel", fill: true, slides: 0, name: "", section: true, design: false, main: "Create Carousel" },
                { tag: "rename", selected: 2, rename: true, title: "Rename", fill: false, slides: 5, name: "Summer in Porto", section: false, design: false, main: "Rename" }
            ];
        }

        function test_openings(data) {
            // Every opening starts afresh, whatever the last one left.
            dialog.preset = "square";
            dialog.perSlide = 3;
            dialog.slides = 9;
            dialog.autoFill = !data.fill;
            app.photos.selectedCount = data.selected;
            openFor(data.rename);
            compare(dialog.renaming, data.rename);
            compare(part("dialogTitle").text, data.title);
            compare(dialog.autoFill, data.fill);
            compare(dialog.slides, data.slides);
            compare(dialog.preset, "portrait");
            compare(dialog.perSlide, 0);
            compare(part("presetPicker").currentValue, "portrait");
            compare(part("presetNote").text, "1080 × 1350 px per slide");
            const name = part("nameField");
            compare(name.text, data.name);
            verify(name.activeFocus);
            compare(name.selectedText, data.name);
            compare(part("newSection").visible, data.section);
            verify(part("cancelButton").visible);
            compare(part("designButton").visible, data.design);
            compare(part("createCarouselButton").text, data.main);
            compare(findChild(part("perSlideChoice"), "segment_Auto").current, true);
            compare(findChild(part("fillChoice"), data.fill ? "segment_Fill automatically" : "segment_Start empty").current, true);
        }

        function test_fillChoiceSetsTheSlides() {
            openFor(false);
            typeSlides("7");
            compare(dialog.slides, 7);
            mouseClick(findChild(part("fillChoice"), "segment_Fill automatically"));
            verify(dialog.autoFill);
            compare(dialog.slides, 0);
            compare(part("slidesHint").text, "0 = as many as the photographs need");
            typeSlides("3");
            mouseClick(findChild(part("fillChoice"), "segment_Start empty"));
            verify(!dialog.autoFill);
            compare(dialog.slides, 5);
            compare(part("slidesHint").text, "1 to 20  (1 = a single post)");
        }

        function test_slidesField_data() {
            return [
                { tag: "0 while filling", fill: true, typed: "0", slides: 0 },
                { tag: "0 while empty", fill: false, typed: "0", slides: 1 },
                { tag: "25", fill: false, typed: "25", slides: 20 },
                { tag: "2.5", fill: true, typed: "2.5", slides: 3 }
            ];
        }

        function test_slidesField(data) {
            app.photos.selectedCount = data.fill ? 2 : 0;
            openFor(false);
            if (data.fill)
                typeSlides("4");
            typeSlides(data.typed);
            compare(dialog.slides, data.slides);
        }

        function test_photographsNote_data() {
            return [
                { tag: "selected", count: 12, selected: 3, text: "3 selected in the Library are laid out across the slides in the order shown there; every slide stays editable.", danger: false },
                { tag: "none selected", count: 12, selected: 0, text: "Nothing is selected, so all 12 photographs the Library shows are used, in its order. Select some first to use only those.", danger: false },
                { tag: "empty library", count: 0, selected: 0, text: "There are no photographs yet: add some in the Library first.", danger: true }
            ];
        }

        function test_photographsNote(data) {
            app.photos.count = data.count;
            app.photos.selectedCount = data.selected;
            openFor(false);
            compare(part("photosNote").visible, dialog.autoFill);
            mouseClick(findChild(part("fillChoice"), "segment_Fill automatically"));
            const note = part("photosNote");
            verify(note.visible);
            compare(note.text, data.text);
            compare(note.color, data.danger ? Theme.danger : Theme.textMuted);
            compare(part("createCarouselButton").enabled, !data.danger);
        }

        function test_returnFillsEvenWithAnEmptyLibrary() {
            app.photos.count = 0;
            app.social.autoBuildResult = 0;
            openFor(false);
            mouseClick(findChild(part("fillChoice"), "segment_Fill automatically"));
            part("nameField").forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(app.log, ["social.autoBuild(portrait,0,0)"]);
            verify(dialog.opened);
        }

        function test_create_data() {
            return [
                { tag: "create", result: "c-9", button: "createCarouselButton", log: "social.create(carousel, Lisbon ,portrait,5)", created: [false] },
                { tag: "create and design", result: "c-9", button: "designButton", log: "social.create(carousel, Lisbon ,portrait,5)", created: [true] },
                { tag: "refused", result: "", button: "createCarouselButton", log: "social.create(carousel, Lisbon ,portrait,5)", created: [] },
                { tag: "a truthy choice", result: "c-9", pick: 1, log: "social.create(carousel, Lisbon ,portrait,5)", created: [false] }
            ];
        }

        function test_create(data) {
            app.social.createResult = data.result;
            openFor(false);
            type(" Lisbon ");
            if (data.button)
                mouseClick(part(data.button));
            else
                dialog.accept(data.pick);
            compare(app.log, [data.log]);
            compare(createdSpy.count, data.created.length);
            if (data.created.length)
                compare(createdSpy.signalArguments[0][0], data.created[0]);
            compare(dialog.visible, data.result === "");
            compare(host.log, data.created[0] === true ? ["designs"] : []);
        }

        function test_fill_data() {
            return [
                { tag: "named", placed: 4, name: " Road ", log: ["social.autoBuild(square,6,2)", "social.rename( Road )"], open: false },
                { tag: "blank name", placed: 4, name: "  ", log: ["social.autoBuild(square,6,2)"], open: false },
                { tag: "nothing placed", placed: 0, name: " Road ", log: ["social.autoBuild(square,6,2)"], open: true }
            ];
        }

        function test_fill(data) {
            app.social.autoBuildResult = data.placed;
            app.photos.selectedCount = 5;
            openFor(false);
            type(data.name);
            const picker = part("presetPicker");
            picker.currentIndex = 1;
            picker.activated(1);
            typeSlides("6");
            mouseClick(findChild(part("perSlideChoice"), "segment_2"));
            mouseClick(part("createCarouselButton"));
            compare(app.log, data.log);
            compare(dialog.visible, data.open);
            compare(createdSpy.count, data.open ? 0 : 1);
            if (!data.open)
                compare(createdSpy.signalArguments[0][0], false);
            if (data.open) {
                // A refusal leaves every choice as it was.
                compare(part("nameField").text, data.name);
                compare(dialog.preset, "square");
                compare(dialog.slides, 6);
                compare(dialog.perSlide, 2);
                verify(dialog.autoFill);
            }
        }

        function test_rename_data() {
            return [
                { tag: "renamed", result: true, open: false },
                { tag: "refused", result: false, open: true }
            ];
        }

        function test_rename(data) {
            app.social.renameResult = data.result;
            openFor(true);
            type("  ");
            keyClick(Qt.Key_Return);
            compare(app.log, ["social.rename(  )"]);
            compare(dialog.visible, data.open);
            compare(createdSpy.count, 0);
        }

        function test_onlyEscapeCloses() {
            openFor(false);
            mouseClick(root, 5, 5);
            verify(dialog.opened);
            keyClick(Qt.Key_Escape);
            tryCompare(dialog, "visible", false, Waits.limit);
            compare(app.log, []);
            compare(createdSpy.count, 0);
        }
    }
}
