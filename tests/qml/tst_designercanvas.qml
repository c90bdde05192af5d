import QtQuick
import QtQuick.Controls
import QtTest
import Brevolinta
import BrevoTest
import "laidout.js" as LaidOut

// The designer's canvas area: where the stage puts the spread, the canvas's
// right-click menu, its double-click answers and photographs dropped on it.
Item {
    id: root

    width: 1400
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: stageComponent

        DesignerStage {
            canvas: stageCanvas

            SpreadCanvasItem {
                id: stageCanvas

                objectName: "canvas"
            }
        }
    }

    Component {
        id: pageComponent

        AlbumPage {
            anchors.fill: parent
            active: true
        }
    }

    // The invisible carrier a dragged photograph card or tile holds.
    Component {
        id: carrierComponent

        Item {
            property string assetId
            property int fromSpread: -1

            width: 1
            height: 1
        }
    }

    Component {
        id: bareCarrierComponent

        Item {
            width: 1
            height: 1
        }
    }

    Component {
        id: liveCanvasComponent

        SpreadCanvasItem {
            width: 900
            height: 600
        }
    }

    Component {
        id: rigComponent

        LiveAlbumRig {
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        id: test

        property var page: null

        name: "DesignerCanvas"
        when: windowShown

        function init() {
            app.reset();
        }

        function makePage(props) {
            page = createTemporaryObject(pageComponent, root, props);
            verify(page);
            tryVerify(() => LaidOut.whole(isPolishScheduled, page), 20000, "laid out");
            return page;
        }

        function part(name) {
            return findChild(page, name);
        }

        function test_stage_data() {
            const spread = { canvasWidthMm: 500, canvasHeightMm: 250, bleed: 3 };
            return [
                { tag: "locked", w: 1200, h: 700, spec: spread, album: true, locked: true, spreadW: 1032, curX: 84, curY: 110, pxPerMm: 2.064, canvas: [71.808, 97.808, 1056.384, 540.384], margin: 6 },
                { tag: "locked, tiny area", w: 60, h: 40, spec: spread, album: true, locked: true, spreadW: 80, curX: -10, curY: 66 + (60 - 40) / 2, pxPerMm: 0.16, availH: 60, canvas: [-10 - 0.48 - 6, 66 + 10 - 0.48 - 6, 80 + 2 * 6.48, 40 + 2 * 6.48], margin: 6 },
                { tag: "locked, tall page", w: 1200, h: 700, spec: { canvasWidthMm: 200, canvasHeightMm: 400, bleed: 0 }, album: true, locked: true, spreadW: 302, curX: 449, curY: 66, pxPerMm: 1.51, canvas: [443, 60, 314, 616], margin: 6 },
                { tag: "locked without an album", w: 1200, h: 700, spec: spread, album: false, locked: true, spreadW: 1032, curX: 84, curY: 110, pxPerMm: 2.064, canvas: [78, 104, 1044, 528], margin: 6 },
                { tag: "free editing", w: 1200, h: 700, spec: spread, album: true, locked: false, spreadW: 1032, curX: 84, curY: 110, pxPerMm: 2.064, canvas: [0, 0, 1200, 644], margin: 36 },
                { tag: "free editing without an album", w: 1200, h: 700, spec: spread, album: false, locked: false, spreadW: 1032, curX: 84, curY: 110, pxPerMm: 2.064, canvas: [0, 0, 1200, 700], margin: 36 }
            ];
        }

        function test_stage(data) {
            app.album.spec = data.spec;
            app.album.hasAlbum = data.album;
            const stage = createTemporaryObject(stageComponent, root, { width: data.w, height: data.h, locked: data.locked });
            verify(stage);
            const canvas = stage.canvas;
            fuzzyCompare(stage.spreadW, data.spreadW, 1e-9);
            fuzzyCompare(stage.curX, data.curX, 1e-9);
            fuzzyCompare(stage.curY, data.curY, 1e-9);
            fuzzyCompare(stage.pxPerMm, data.pxPerMm, 1e-9);
            if (data.availH !== undefined)
                compare(stage.availH, data.availH);
            fuzzyCompare(canvas.x, data.canvas[0], 1e-9);
            fuzzyCompare(canvas.y, data.canvas[1], 1e-9);
            fuzzyCompare(canvas.width, data.canvas[2], 1e-9);
            fuzzyCompare(canvas.height, data.canvas[3], 1e-9);
            compare(canvas.margin, data.margin);
            compare(canvas.freeEdit, !data.locked);
            // The page's workspace and shadow show through the locked spread.
            compare(Qt.colorEqual(canvas.workspaceColor, "transparent"), data.locked);
            compare(findChild(stage, "notch").visible, data.locked);
            compare(findChild(stage, "shadow4") !== null, data.locked);
            if (data.locked) {
                const outer = findChild(stage, "shadow4");
                compare([outer.x, outer.y, outer.width, outer.height], [stage.curX - 10, stage.curY + 15, stage.spreadW + 20, stage.spreadH + 6]);
                fuzzyCompare(findChild(stage, "notch").x + 9, stage.curX + stage.spreadW / 2, 1e-9);
            }
        }

        function test_canvasFollowsThePageState_data() {
            return [
                { tag: "locked album", mode: "album", kind: "", freeEdit: false, rulers: true, hand: true, showRulers: false, photoDrop: false },
                { tag: "free editing", mode: "album", kind: "", freeEdit: true, rulers: true, hand: false, showRulers: true, photoDrop: false },
                { tag: "carousel", mode: "carousel", kind: "carousel", freeEdit: false, rulers: false, hand: true, showRulers: false, photoDrop: true }
            ];
        }

        function test_canvasFollowsThePageState(data) {
            app.social.kind = data.kind;
            makePage({ mode: data.mode, freeEdit: data.freeEdit, rulersOn: data.rulers, handTool: data.hand });
            const canvas = part("canvas");
            const holder = part("canvasHolder");
            compare(canvas.showRulers, data.showRulers);
            compare(canvas.handTool, data.hand);
            compare(canvas.photoDrop, data.photoDrop);
            compare(canvas.freeEdit, !page.locked);
            if (!page.locked)
                compare(canvas.height, holder.height - 56);
        }

        // The floating controls show while the pointer is anywhere over the
        // area, the canvas included, though the canvas takes hover itself.
        function test_hoverCoversTheCanvas() {
            makePage({});
            const holder = part("canvasHolder");
            const hover = Array.from(holder.data).find(child => child.hovered !== undefined && child.target === holder);
            verify(hover);
            const canvas = part("canvas");
            mouseMove(canvas, canvas.width / 2, canvas.height / 2);
            tryCompare(hover, "hovered", true, Waits.limit);
            mouseMove(root, root.width - 2, root.height - 2);
            tryCompare(hover, "hovered", false, Waits.limit);
        }

        // The entries shown, by their place in the full menu (1 to 17).
        function shownEntries(menu) {
            const shown = [];
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i);
                if (item.visible && item.height > 0)
                    shown.push(i + 1);
            }
            return shown;
        }

        function openMenu(layerId) {
            part("canvas").contextMenuRequested(layerId, 40, 30);
            const menu = part("canvasMenu");
            tryCompare(menu, "opened", true, Waits.limit);
            return menu;
        }

        function test_menuEntries_data() {
            const photo = { type: "frame", assetId: "a1" };
            const empty = { type: "frame", assetId: "" };
            const text = { type: "text" };
            return [
                { tag: "locked, photograph", mode: "album", freeEdit: false, selected: 1, layer: photo, shown: [1, 2, 3, 11, 12, 13, 14, 16, 17] },
                { tag: "locked, empty frame", mode: "album", freeEdit: false, selected: 1, layer: empty, shown: [11, 12, 13, 14, 16, 17] },
                { tag: "locked, text", mode: "album", freeEdit: false, selected: 1, layer: text, shown: [11, 12, 13, 14, 16, 17] },
                { tag: "locked, background", mode: "album", freeEdit: false, selected: 0, layer: {}, shown: [11, 12, 13, 14, 16, 17] },
                { tag: "locked, stale layer and nothing selected", mode: "album", freeEdit: false, selected: 0, layer: photo, shown: [11, 12, 13, 14, 16, 17] },
                { tag: "free, photograph", mode: "album", freeEdit: true, selected: 1, layer: photo, shown: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17] },
                { tag: "free, first of several is a photograph", mode: "album", freeEdit: true, selected: 3, layer: photo, shown: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17] },
                { tag: "free, text", mode: "album", freeEdit: true, selected: 1, layer: text, shown: [4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17] },
                { tag: "free, background", mode: "album", freeEdit: true, selected: 0, layer: {}, shown: [9, 10, 11, 12, 13, 15, 16, 17] },
                { tag: "carousel, photograph", mode: "carousel", freeEdit: false, selected: 1, layer: photo, shown: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11] },
                { tag: "carousel, empty frame", mode: "carousel", freeEdit: false, selected: 1, layer: empty, shown: [4, 5, 6, 7, 8, 9, 10, 11] },
                { tag: "carousel, background", mode: "carousel", freeEdit: false, selected: 0, layer: {}, shown: [9, 10, 11] }
            ];
        }

        function test_menuEntries(data) {
            app.social.kind = "carousel";
            app.album.selectionCount = data.selected;
            app.album.layer = data.layer;
            makePage({ mode: data.mode, freeEdit: data.freeEdit });
            const menu = openMenu(data.selected > 0 ? "l1" : "");
            compare(shownEntries(menu), data.shown);
            menu.close();
        }

        function test_fillNeedsSelectedPhotographs_data() {
            return [
                { tag: "none selected", photos: 0, enabled: false },
                { tag: "two selected", photos: 2, enabled: true }
            ];
        }

        function test_fillNeedsSelectedPhotographs(data) {
            app.photos.selectedCount = data.photos;
            makePage({});
            const menu = openMenu("");
            compare(findChild(menu, "fillItem").enabled, data.enabled);
            menu.close();
        }

        function test_menuActions_data() {
            return [
                { tag: "edit photo", item: "editPhotoItem", freeEdit: false, signal: "editPhotoRequested", args: ["a1"] },
                { tag: "remove photograph", item: "removePhotoItem", freeEdit: false, log: ["album.clearPhoto()"] },
                { tag: "duplicate", item: "duplicateItem", freeEdit: true, log: ["album.duplicateSelection()"] },
                { tag: "front", item: "frontItem", freeEdit: true, log: ["album.order(front)"] },
                { tag: "back", item: "backItem", freeEdit: true, log: ["album.order(back)"] },
                { tag: "delete", item: "deleteItem", freeEdit: true, log: ["album.deleteSelection()"] },
                { tag: "add frame", item: "addFrameItem", freeEdit: true, log: ["album.addFrame()"] },
                { tag: "add text", item: "addTextItem", freeEdit: true, log: ["album.addText()"] },
                { tag: "fill nothing", item: "fillItem", freeEdit: false, filled: 0, log: ["album.fillEmptyFrames()"], hint: true },
                { tag: "fill two", item: "fillItem", freeEdit: false, filled: 2, log: ["album.fillEmptyFrames()"], hint: false },
                { tag: "shuffle", item: "shuffleItem", freeEdit: false, log: ["autoBuild.shuffleSpread()"] },
                { tag: "edit freely", item: "editFreelyItem", freeEdit: false, log: [], freeEditAfter: true },
                { tag: "done freely", item: "doneFreelyItem", freeEdit: true, log: ["album.clearSelection()"], freeEditAfter: false },
                { tag: "duplicate spread", item: "duplicateSpreadItem", freeEdit: false, log: ["album.duplicateSpread()"] },
                { tag: "add spread", item: "addSpreadItem", freeEdit: false, log: ["album.addSpread()"] }
            ];
        }

        function test_menuActions(data) {
            app.photos.selectedCount = 2;
            app.album.selectionCount = 1;
            app.album.layer = { type: "frame", assetId: "a1" };
            app.album.filled = data.filled || 0;
            makePage({ freeEdit: data.freeEdit });
            spy.clear();
            spy.target = page;
            spy.signalName = "editPhotoRequested";
            const menu = openMenu("l1");
            app.log = [];
            const item = findChild(menu, data.item);
            mouseClick(item);
            tryCompare(menu, "visible", false, Waits.limit);
            if (data.signal) {
                compare(spy.count, 1);
                compare(Array.from(spy.signalArguments[0]), data.args);
            } else {
                compare(spy.count, 0);
                compare(app.log, data.log);
            }
            if (data.hint !== undefined)
                compare(part("toastHint").visible, data.hint);
            if (data.freeEditAfter !== undefined)
                compare(page.freeEdit, data.freeEditAfter);
        }

        function test_frameDoubleClickOpensFreeEditing() {
            makePage({ panelOpen: false });
            part("canvas").frameDoubleClicked("f2");
            compare(page.freeEdit, true);
            compare(page.panelOpen, true);
            verify(app.log.indexOf("album.select(f2,false)") >= 0);
        }

        // The canvas itself tells a locked frame from a text and from free editing.
        function test_doubleClickOnTheSpread_data() {
            return [
                { tag: "locked frame", freeEdit: false, layer: 0, frame: 1, text: 0 },
                { tag: "frame while editing freely", freeEdit: true, layer: 0, frame: 0, text: 0 },
                { tag: "locked text", freeEdit: false, layer: 2, frame: 0, text: 1 },
                { tag: "text while editing freely", freeEdit: true, layer: 2, frame: 0, text: 1 }
            ];
        }

        function test_doubleClickOnTheSpread(data) {
            const rig = createTemporaryObject(rigComponent, root);
            rig.album.addText();
            const canvas = createTemporaryObject(liveCanvasComponent, root, { controller: rig.album, freeEdit: data.freeEdit });
            verify(canvas);
            rig.album.clearSelection();
            const r = rig.layerRect(data.layer);
            const at = canvas.fromSpread(r.x + r.width / 2, r.y + r.height / 2);
            let frameCount = 0;
            let textCount = 0;
            canvas.frameDoubleClicked.connect(() => ++frameCount);
            canvas.textEditRequested.connect(() => ++textCount);
            mouseDoubleClickSequence(canvas, at.x, at.y);
            compare(frameCount, data.frame);
            compare(textCount, data.text);
            compare(canvas.freeEdit, data.freeEdit);
            if (data.frame > 0)
                compare(rig.album.selectionCount, 1);
        }

        function dropAt(carrier, keys) {
            const canvas = part("canvas");
            const p = canvas.mapToItem(root, 200, 150);
            carrier.x = p.x;
            carrier.y = p.y;
            carrier.Drag.keys = keys;
            carrier.Drag.active = true;
            const action = carrier.Drag.drop();
            carrier.Drag.active = false;
            return action;
        }

        function test_drop_data() {
            const four = ["p1", "p2", "p3", "p4"];
            return [
                { tag: "album paper, dragged photograph among four selected", mode: "album", frame: false, selection: four, log: ["templates.addPhotosToSpread(p1|p2|p3|p4)"] },
                { tag: "album paper, dragged photograph outside the selection", mode: "album", frame: false, selection: ["p1", "p3"], log: ["templates.addPhotosToSpread(p2)"] },
                { tag: "album frame", mode: "album", frame: true, selection: four, drop: true },
                { tag: "album frame while editing freely", mode: "album", freeEdit: true, frame: true, selection: four, drop: true },
                { tag: "carousel paper", mode: "carousel", frame: false, selection: four, drop: true },
                { tag: "carousel frame", mode: "carousel", frame: true, selection: four, drop: true },
                { tag: "a spread", mode: "album", frame: true, selection: four, keys: ["brevo/spread"], log: [] },
                { tag: "the library's photographs", mode: "album", frame: true, selection: four, keys: ["brevo/photos"], log: [] },
                { tag: "a carrier without a photograph", mode: "album", frame: true, selection: four, bare: true, log: [] }
            ];
        }

        function test_drop(data) {
            app.social.kind = "carousel";
            app.album.frameHit = data.frame;
            app.album.browserSelection = data.selection;
            makePage({ mode: data.mode, freeEdit: data.freeEdit === true });
            const carrier = createTemporaryObject(data.bare ? bareCarrierComponent : carrierComponent, root, data.bare ? {} : { assetId: "p2" });
            app.log = [];
            dropAt(carrier, data.keys || ["brevo/photo"]);
            if (data.drop) {
                const p = part("canvas").toSpread(200, 150);
                compare(app.log, ["album.dropPhoto(" + ["p2", p.x, p.y].join(",") + ")"]);
            } else {
                compare(app.log, data.log);
            }
        }
    }
}
