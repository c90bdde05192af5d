import QtQuick
import QtQuick.Controls
import QtTest
import Brevolinta

// The designer's canvas area: where the stage puts the spread.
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
            waitForRendering(page);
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
    }
}
