import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The designer page's keys, the dialogs it owns and what opens them, and how
// it follows the slide strip and the canvas, on the stand-in controllers.
Item {
    id: root

    width: 1400
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: pageComponent

        AlbumPage {
            anchors.fill: parent
        }
    }

    Component {
        id: inputComponent

        TextInput {
            text: "Caption"
        }
    }

    // Takes the zoom keys' calls in place of the canvas.
    QtObject {
        id: canvasStandIn

        function zoomBy(factor) {
            app.record("canvas.zoomBy(" + factor + ")");
        }

        function resetView() {
            app.record("canvas.resetView()");
        }

        function zoomToPercent(percent) {
            app.record("canvas.zoomToPercent(" + percent + ")");
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        id: test

        property var page: null

        name: "DesignerKeys"
        when: windowShown

        function init() {
            app.reset();
        }

        function makePage(props) {
            page = createTemporaryObject(pageComponent, root, props);
            verify(page);
            return page;
        }

        function part(name) {
            const item = findChild(page, name);
            verify(item, name);
            return item;
        }

        // What the page asked of the controllers; a write of the spread in
        // view is the one change the stand-in does not log.
        function pressAndLog(sequence) {
            app.log = [];
            const spread = app.album.currentSpread;
            keySequence(sequence);
            if (app.album.currentSpread !== spread)
                app.record("album.currentSpread=" + app.album.currentSpread);
            return app.log;
        }

        function test_keys_data() {
            const frame = { selected: 1, layer: "frame" };
            return [
                { tag: "Up, locked with a frame selected", key: "Up", photos: 2, sel: frame, expect: ["templates.stepLayout(-1)"] },
                { tag: "Left, locked", key: "Left", photos: 2, expect: ["templates.stepLayout(-1)"] },
                { tag: "Down, free with nothing selected", key: "Down", free: true, photos: 2, expect: ["templates.stepLayout(1)"] },
                { tag: "Right, free, layouts open", key: "Right", free: true, photos: 2, sel: frame, layouts: true, expect: ["templates.stepLayout(1)"] },
                { tag: "Left, free with a layer selected", key: "Left", free: true, photos: 2, sel: frame, expect: ["album.nudge(-1,0)"] },
                { tag: "Right, free with a layer selected", key: "Right", free: true, photos: 2, sel: frame, expect: ["album.nudge(1,0)"] },
                { tag: "Up, spread without photographs", key: "Up", photos: 0, expect: ["album.nudge(0,-1)"] },
                { tag: "Down, spread without photographs", key: "Down", photos: 0, expect: ["album.nudge(0,1)"] },
                { tag: "Up, carousel slide", key: "Up", mode: "carousel", slidePhotos: 2, expect: ["social.stepSlideLayout(2,-1)"] },
                { tag: "Down, carousel slide", key: "Down", mode: "carousel", slidePhotos: 2, expect: ["social.stepSlideLayout(2,1)"] },
                { tag: "Left, carousel slide", key: "Left", mode: "carousel", slidePhotos: 2, expect: ["album.nudge(-1,0)"] },
                { tag: "Up, carousel with a selection", key: "Up", mode: "carousel", slidePhotos: 2, sel: frame, expect: ["album.nudge(0,-1)"] },
                { tag: "Shift+Left, locked", key: "Shift+Left", photos: 2, sel: frame, expect: ["album.nudge(-10,0)"] },
                { tag: "Shift+Right, locked", key: "Shift+Right", photos: 2, sel: frame, expect: ["album.nudge(10,0)"] },
                { tag: "Shift+Up, locked", key: "Shift+Up", photos: 2, sel: frame, expect: ["album.nudge(0,-10)"] },
                { tag: "Shift+Down, carousel", key: "Shift+Down", mode: "carousel", slidePhotos: 2, expect: ["album.nudge(0,10)"] },
                { tag: "Delete, locked frame", key: "Delete", sel: frame, expect: ["album.clearPhoto()"] },
                { tag: "Backspace, locked text", key: "Backspace", sel: { selected: 1, layer: "text" }, expect: ["album.deleteSelection()"] },
                { tag: "Delete, free frame", key: "Delete", free: true, sel: frame, expect: ["album.deleteSelection()"] },
                { tag: "Delete, carousel frame", key: "Delete", mode: "carousel", sel: frame, expect: ["album.deleteSelection()"] },
                { tag: "Delete, photographs picked", key: "Delete", picked: 3, expect: ["removeSelectedPhotos()"] },
                { tag: "Delete, carousel photographs picked", key: "Delete", mode: "carousel", picked: 1, expect: ["removeSelectedPhotos()"] },
                { tag: "Delete, carousel slide", key: "Delete", mode: "carousel", expect: ["social.deleteSlide(2)"] },
                { tag: "Backspace, album spread", key: "Backspace", expect: ["album.deleteSpread()"] },
                { tag: "Delete, no carousel", key: "Delete", mode: "carousel", kind: "", expect: [] },
                { tag: "Escape", key: "Escape", sel: frame, expect: ["album.clearSelection()"] },
                { tag: "Escape while typing", key: "Escape", typing: true, sel: frame, expect: ["album.clearSelection()"] },
                { tag: "Escape, inactive", key: "Escape", active: false, sel: frame, expect: [] },
                { tag: "Ctrl+D, locked", key: "Ctrl+D", sel: frame, expect: ["album.duplicateSelection()"] },
                { tag: "Ctrl+A", key: "Ctrl+A", expect: ["album.selectAll()"] },
                { tag: "Ctrl+], locked", key: "Ctrl+]", sel: frame, expect: ["album.order(forward)"] },
                { tag: "Ctrl+[, locked", key: "Ctrl+[", sel: frame, expect: ["album.order(backward)"] },
                { tag: "Ctrl+D while typing", key: "Ctrl+D", typing: true, sel: frame, expect: [] },
                { tag: "Delete while typing", key: "Delete", typing: true, sel: frame, expect: [] },
                { tag: "Up while typing", key: "Up", typing: true, photos: 2, expect: [] },
                { tag: "Ctrl+D, inactive", key: "Ctrl+D", active: false, sel: frame, expect: [] },
                { tag: "Delete, inactive", key: "Delete", active: false, expect: [] },
                { tag: "Ctrl+=, free", key: "Ctrl+=", free: true, expect: ["canvas.zoomBy(1.25)"] },
                { tag: "Ctrl++, carousel", key: "Ctrl++", mode: "carousel", expect: ["canvas.zoomBy(1.25)"] },
                { tag: "Ctrl+-, free", key: "Ctrl+-", free: true, expect: ["canvas.zoomBy(0.8)"] },
                { tag: "Ctrl+0, free while typing", key: "Ctrl+0", free: true, typing: true, expect: ["canvas.resetView()"] },
                { tag: "Ctrl+1, carousel", key: "Ctrl+1", mode: "carousel", expect: ["canvas.zoomToPercent(100)"] },
                { tag: "Ctrl+=, locked", key: "Ctrl+=", expect: [] },
                { tag: "Ctrl+1, locked", key: "Ctrl+1", expect: [] },
                { tag: "Ctrl+0, no carousel", key: "Ctrl+0", mode: "carousel", kind: "", expect: [] },
                { tag: "Ctrl+-, inactive", key: "Ctrl+-", free: true, active: false, expect: [] },
                { tag: "PgDown", key: "PgDown", expect: ["album.currentSpread=2"] },
                { tag: "PgUp", key: "PgUp", expect: ["album.currentSpread=0"] },
                { tag: "PgDown while typing", key: "PgDown", typing: true, expect: [] }
            ];
        }

        function test_keys(data) {
            const mode = data.mode || "album";
            app.social.kind = data.kind !== undefined ? data.kind : mode === "carousel" ? "carousel" : "";
            app.social.current = { slides: 4 };
            app.templates.spreadPhotos = data.photos || 0;
            app.social.photosOnSlides = data.slidePhotos || 0;
            app.photos.selectedCount = data.picked || 0;
            const sel = data.sel || { selected: 0 };
            app.album.selectionCount = sel.selected;
            app.album.layer = sel.layer ? { type: sel.layer } : {};
            makePage({ mode: mode, active: data.active !== false, freeEdit: data.free === true, layoutsOpen: data.layouts === true });
            part("designerKeys").canvas = canvasStandIn;
            part("strip").slide = 2;
            if (data.typing) {
                const input = createTemporaryObject(inputComponent, page);
                input.forceActiveFocus();
                verify(page.typing);
            }
            compare(pressAndLog(data.key), data.expect);
        }

        // Two pages that both answered a key would cancel each other out.
        function test_onlyThePageInViewAnswers_data() {
            return [
                { tag: "Escape", key: "Escape", expect: ["album.clearSelection()"] },
                { tag: "Ctrl+D", key: "Ctrl+D", expect: ["album.duplicateSelection()"] },
                { tag: "Delete", key: "Delete", expect: ["album.deleteSelection()"] }
            ];
        }

        function test_onlyThePageInViewAnswers(data) {
            app.social.kind = "carousel";
            app.album.selectionCount = 1;
            const album = makePage({ mode: "album", freeEdit: true, active: true });
            const carousel = makePage({ mode: "carousel", active: false });
            compare(pressAndLog(data.key), data.expect);
            album.active = false;
            carousel.active = true;
            compare(pressAndLog(data.key), data.expect);
        }

        function test_noKeyUnderADialog_data() {
            return [
                { tag: "Ctrl+D", key: "Ctrl+D" },
                { tag: "Delete", key: "Delete" },
                { tag: "Right", key: "Right" },
                { tag: "PgDown", key: "PgDown" }
            ];
        }

        function test_noKeyUnderADialog(data) {
            app.album.selectionCount = 1;
            makePage({ active: true, freeEdit: true });
            page.openAutoAlbum();
            tryCompare(part("quickAlbumDialog"), "opened", true, Waits.limit);
            compare(pressAndLog(data.key).filter(entry => !entry.startsWith("autoBuild.")), []);
        }

        function test_openers_data() {
            return [
                { tag: "Auto Album", act: () => page.openAutoAlbum(), opens: "quickAlbumDialog" },
                { tag: "inspector's options", act: () => part("albumPanel").autoOptionsRequested(), opens: "autoBuildDialog" },
                { tag: "inspector's size", act: () => part("albumPanel").sizeRequested(), opens: "albumSizeDialog" },
                { tag: "album size", act: () => page.openSizeDialog(), opens: "albumSizeDialog" },
                { tag: "save layout", act: () => page.openSaveLayout(), opens: "saveTemplateDialog" },
                { tag: "export the album", act: () => page.openExport(false), opens: "printExportDialog", currentOnly: false },
                { tag: "export this spread", act: () => page.openExport(true), opens: "printExportDialog", currentOnly: true },
                { tag: "carousel made for a design", act: () => part("newDocumentDialog").created(true), opens: "designsPopup" },
                { tag: "carousel made plainly", act: () => part("newDocumentDialog").created(false), opens: "" }
            ];
        }

        function test_openers(data) {
            makePage({ active: true });
            const owned = ["quickAlbumDialog", "autoBuildDialog", "albumSizeDialog", "saveTemplateDialog", "printExportDialog", "designsPopup"];
            data.act();
            if (data.opens !== "")
                tryCompare(part(data.opens), "opened", true, Waits.limit);
            for (const name of owned)
                compare(part(name).visible, name === data.opens, name);
            if (data.currentOnly !== undefined)
                compare(part(data.opens).currentOnly, data.currentOnly);
        }

        function test_quickDialogHandsOver_data() {
            return [
                { tag: "More Options…", button: "moreOptionsButton", opens: "autoBuildDialog" },
                { tag: "Change…", button: "changeSizeButton", opens: "albumSizeDialog" }
            ];
        }

        function test_quickDialogHandsOver(data) {
            app.album.stats = { used: 3 };
            app.autoBuild.preview = { photos: 40, spreads: 10 };
            makePage({ active: true });
            const quick = part("quickAlbumDialog");
            page.openAutoAlbum();
            tryCompare(quick, "opened", true, Waits.limit);
            mouseClick(findChild(quick.contentItem, data.button));
            tryCompare(part(data.opens), "opened", true, Waits.limit);
            tryCompare(quick, "visible", false, Waits.limit);
        }

        function test_fillHintRestartsOnASecondCall() {
            makePage({});
            const timer = part("hintTimer");
            page.fillFrames();
            verify(part("toastHint").visible);
            spy.clear();
            spy.target = timer;
            spy.signalName = "runningChanged";
            page.fillFrames();
            // Stopped and started again: the full 4 seconds count anew.
            compare(spy.count, 2);
            verify(timer.running);
            compare(timer.interval, 4000);
            compare(part("toastHint").text, "This spread has no empty frames to fill. Add frames first.");
        }

        function test_slideLayoutsFollowTheChosenSlide() {
            app.social.kind = "carousel";
            app.social.current = { slides: 4 };
            makePage({ mode: "carousel", active: true });
            const popup = part("slideLayoutsPopup");
            popup.openFor(0);
            tryCompare(popup, "opened", true, Waits.limit);
            part("strip").slide = 2;
            compare(popup.slide, 2);
        }

        function test_pressOnASlideChoosesIt_data() {
            return [
                { tag: "carousel", mode: "carousel", kind: "carousel", slide: 3 },
                { tag: "album", mode: "album", kind: "", slide: 0 },
                { tag: "no carousel", mode: "carousel", kind: "", slide: 0 }
            ];
        }

        function test_pressOnASlideChoosesIt(data) {
            app.social.kind = data.kind;
            app.social.current = { slides: 4 };
            makePage({ mode: data.mode, active: true });
            part("canvas").slidePressed(3);
            compare(part("strip").slide, data.slide);
        }
    }
}
