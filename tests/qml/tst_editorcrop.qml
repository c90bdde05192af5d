import QtQuick
import QtTest
import Brevolinta
import "scalarranges.js" as ScalarRanges
import "laidout.js" as LaidOut

// The crop frame over the picture and the crop tool's section, against a
// stand-in editor controller that keeps the crop it is sent and logs calls.
Item {
    id: root

    width: 420
    height: 1000

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 0
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string tool: "crop"
            property var values: ({})
            property var crop: ({ x: 0, y: 0, width: 1, height: 1 })
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1
            }
            property real frameAspect: 1.5
            property string outputSize: ""
            property bool edited: false

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function setCropRect(x, y, width, height) {
                app.log.push("setCropRect");
                crop = Object.assign({}, crop, { x: x, y: y, width: width, height: height });
            }

            function commit(label) {
                app.log.push("commit(" + label + ")");
            }

            function setCropAspect(aspect) {
                app.log.push("setCropAspect(" + aspect.toFixed(4) + ")");
            }

            function setStraighten(degrees) {
                app.log.push("setStraighten");
                crop = Object.assign({}, crop, { straighten: degrees });
            }

            function flip(horizontal) {
                app.log.push("flip(" + horizontal + ")");
            }

            function resetCrop() {
                app.log.push("resetCrop()");
            }

            function groupsEdited(groups) {
                return false;
            }

            // What the other sections of the panel read.
            signal settingsChanged
            signal previewChanged

            function curvePoints(channel) {
                return [[0, 0], [1, 1]];
            }

            function curveSamples(channel, n) {
                return [];
            }

            function lightSources() {
                return [];
            }
        }

        function rotateSelection(degrees) {
            log.push("rotateSelection(" + degrees + ")");
        }

        function reset() {
            log = [];
            editor.hasPhoto = true;
            editor.tool = "crop";
            editor.crop = { x: 0, y: 0, width: 1, height: 1 };
            editor.outputSize = "";
        }
    }

    Component {
        id: overlayComponent

        CropOverlay {
            x: 60
            y: 60
            width: 300
            height: 200
        }
    }

    Component {
        id: panelComponent

        EditorPanel {
            width: 320
            height: root.height
        }
    }

    TestCase {
        id: test

        property var overlay: null
        property var panel: null

        name: "EditorCrop"
        when: windowShown

        function init() {
            failOnWarning(/TypeError/);
            app.reset();
        }

        function makeOverlay(crop, aspect) {
            app.editor.crop = { x: crop[0], y: crop[1], width: crop[2], height: crop[3] };
            overlay = createTemporaryObject(overlayComponent, root, { lockedAspect: aspect });
            verify(overlay);
            tryVerify(() => LaidOut.whole(isPolishScheduled, overlay), 20000, "laid out");
            return overlay;
        }

        function sameRect(actual, expected) {
            const got = [actual.x, actual.y, actual.width, actual.height];
            for (let i = 0; i < 4; ++i)
                verify(Math.abs(got[i] - expected[i]) < 1e-6, JSON.stringify(got) + " is not " + JSON.stringify(expected));
        }

        function sends() {
            return app.log.filter(entry => entry === "setCropRect").length;
        }

        // Drags a handle through the points, in fractions of the overlay.
        function dragHandle(handle, points) {
            const h = findChild(overlay, "cropHandle_" + handle);
            verify(h);
            mousePress(h, 13, 13);
            for (const p of points)
                mouseMove(overlay, p[0] * overlay.width, p[1] * overlay.height);
            mouseRelease(overlay, points[points.length - 1][0] * overlay.width, points[points.length - 1][1] * overlay.height);
        }

        function test_lockedResize_data() {
            return [
                { tag: "corner to the bottom edge", handle: "1_1", points: [[0.75, 0.4]], crop: [0.25, 0.25, 0.5, 0.75], sends: 1 },
                { tag: "corner past the bottom edge", handle: "1_1", points: [[0.75, 0.4], [0.8, 0.4]], crop: [0.25, 0.25, 0.5, 0.75], sends: 1 },
                { tag: "top edge", handle: "0_-1", points: [[0.3, 0.05]], crop: [0.55 / 3, 0.05, 1.4 / 3, 0.7], sends: 1 },
                { tag: "right edge", handle: "1_0", points: [[0.8, 0.5]], crop: [0.25, 0.0875, 0.55, 0.825], sends: 1 },
                { tag: "right edge too tall", handle: "1_0", points: [[0.8, 0.5], [0.95, 0.5]], crop: [0.25, 0.0875, 0.55, 0.825], sends: 1 }
            ];
        }

        function test_lockedResize(data) {
            makeOverlay([0.25, 0.25, 1 / 3, 0.5], 1);
            dragHandle(data.handle, data.points);
            sameRect(app.editor.crop, data.crop);
            compare(sends(), data.sends);
            compare(app.log[app.log.length - 1], "commit(Crop)");
            compare(overlay.start, null);
        }

        function test_freeResize_data() {
            return [
                { tag: "left past the right", handle: "-1_0", to: [0.95, 0.5], crop: [0.25 + 1 / 3 - 0.04, 0.25, 0.04, 0.5] },
                { tag: "left past the picture", handle: "-1_0", to: [-0.15, 0.5], crop: [0, 0.25, 0.25 + 1 / 3, 0.5] },
                { tag: "bottom past the picture", handle: "0_1", to: [0.3, 1.4], crop: [0.25, 0.25, 1 / 3, 0.75] },
                { tag: "corner moves both", handle: "-1_-1", to: [0.1, 0.1], crop: [0.1, 0.1, 0.25 + 1 / 3 - 0.1, 0.65] }
            ];
        }

        function test_freeResize(data) {
            makeOverlay([0.25, 0.25, 1 / 3, 0.5], 0);
            dragHandle(data.handle, [data.to]);
            sameRect(app.editor.crop, data.crop);
        }

        function test_move_data() {
            return [
                { tag: "stops at the left edge", by: [-0.3, 0], crop: [0, 0.1, 0.5, 0.5] },
                { tag: "inside", by: [0.2, 0.1], crop: [0.3, 0.2, 0.5, 0.5] },
                { tag: "stops at the bottom right", by: [0.6, 0.6], crop: [0.5, 0.5, 0.5, 0.5] }
            ];
        }

        function test_move(data) {
            makeOverlay([0.1, 0.1, 0.5, 0.5], 0);
            const area = findChild(overlay, "cropMoveArea");
            // The frame follows the drag, so the pointer is placed on the overlay.
            const at = area.mapToItem(overlay, area.width / 2, area.height / 2);
            mousePress(area, area.width / 2, area.height / 2);
            mouseMove(overlay, at.x + data.by[0] * 300 / 2, at.y + data.by[1] * 200 / 2);
            mouseMove(overlay, at.x + data.by[0] * 300, at.y + data.by[1] * 200);
            mouseRelease(overlay, at.x + data.by[0] * 300, at.y + data.by[1] * 200);
            sameRect(app.editor.crop, data.crop);
            compare(app.log[app.log.length - 1], "commit(Crop)");
        }

        function test_noGestureSendsNothing() {
            makeOverlay([0.1, 0.1, 0.5, 0.5], 0);
            overlay.resize(1, 1, 0.9, 0.9);
            overlay.move(0.1, 0);
            compare(app.log, []);
        }

        function test_frameFollowsTheController() {
            makeOverlay([0.1, 0.2, 0.5, 0.25], 0);
            const frame = findChild(overlay, "cropFrame");
            compare([frame.x, frame.y, frame.width, frame.height], [30, 40, 150, 50]);
            app.editor.crop = { x: 0, y: 0, width: 1, height: 1 };
            compare([frame.x, frame.y, frame.width, frame.height], [0, 0, 300, 200]);
        }

        function test_grid_data() {
            return [
                { tag: "600 × 300", w: 600, h: 300, across: [50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550], down: [50, 100, 150, 200, 250] },
                { tag: "30 × 30", w: 30, h: 30, across: [8, 16, 24], down: [8, 16, 24] }
            ];
        }

        function test_grid(data) {
            makeOverlay([0, 0, 1, 1], 0);
            const paths = overlay.guidePaths("grid", data.w, data.h, 0);
            const across = paths.filter(p => p[0][1] === 0 && p[1][1] === data.h).map(p => p[0][0]);
            const down = paths.filter(p => p[0][0] === 0 && p[1][0] === data.w).map(p => p[0][1]);
            compare(across, data.across);
            compare(down, data.down);
            compare(paths.length, data.across.length + data.down.length);
        }

        function test_spiralStart_data() {
            return [
                { tag: "unturned", flip: 0, corner: [300, 0] },
                { tag: "mirrored", flip: 1, corner: [0, 0] },
                { tag: "upside down", flip: 2, corner: [300, 200] },
                { tag: "both", flip: 3, corner: [0, 200] }
            ];
        }

        function test_spiralStart(data) {
            makeOverlay([0, 0, 1, 1], 0);
            const spiral = overlay.guidePaths("spiral", 300, 200, data.flip)[0];
            verify(Math.abs(spiral[0][0] - data.corner[0]) < 1e-9 && Math.abs(spiral[0][1] - data.corner[1]) < 1e-9, JSON.stringify(spiral[0]));
            // It winds in: the last point lies near the pole, well inside the frame.
            const end = spiral[spiral.length - 1];
            verify(end[0] > 30 && end[0] < 270 && end[1] > 20 && end[1] < 180);
        }

        function test_triangleMeetsTheDiagonalSquarely() {
            makeOverlay([0, 0, 1, 1], 0);
            const square = overlay.guidePaths("triangle", 100, 100, 0);
            compare(square[1][1], [50, 50]);
            compare(square[2][1], [50, 50]);
            const wide = overlay.guidePaths("triangle", 300, 200, 0);
            const foot = wide[1][1];
            // The line from the top-right corner is square to the diagonal.
            verify(Math.abs((foot[0] - 300) * 300 + (foot[1] - 0) * 200) < 1e-6);
        }

        function test_guidesDrawn_data() {
            return [
                { tag: "thirds", guide: "thirds", lines: 2, canvas: false },
                { tag: "centre", guide: "centre", lines: 1, canvas: false },
                { tag: "grid", guide: "grid", lines: 0, canvas: true },
                { tag: "spiral", guide: "spiral", lines: 0, canvas: true },
                { tag: "none", guide: "none", lines: 0, canvas: false }
            ];
        }

        function test_guidesDrawn(data) {
            makeOverlay([0.1, 0.1, 0.5, 0.5], 0);
            overlay.guide = data.guide;
            compare(findChild(overlay, "cropStraightGuides").count, data.lines);
            compare(findChild(overlay, "cropGuideCanvas").visible, data.canvas);
            // Frame, shade and handles stay whatever the guide.
            verify(findChild(overlay, "cropFrame").visible);
            verify(findChild(overlay, "cropHandle_1_1").visible);
        }

        // The crop section.

        function makePanel() {
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            return panel;
        }

        function named(name) {
            return findChild(panel, name);
        }

        function chooseShape(index) {
            const shape = named("shape");
            shape.currentIndex = index === 0 ? 1 : index - 1;
            shape.forceActiveFocus();
            keyClick(index === 0 ? Qt.Key_Up : Qt.Key_Down);
            compare(shape.currentIndex, index);
        }

        function test_shapes_data() {
            return [
                { tag: "1 : 1", index: 2, aspect: 1, log: ["setCropAspect(1.0000)", "commit(Crop)"], turn: true },
                { tag: "16 : 9", index: 7, aspect: 16 / 9, log: ["setCropAspect(1.7778)", "commit(Crop)"], turn: true },
                { tag: "Original", index: 1, aspect: 1.5, log: ["setCropAspect(-1.0000)", "commit(Crop)"], turn: true },
                { tag: "4R", index: 9, aspect: 1.5, log: ["setCropAspect(1.5000)", "commit(Crop)"], turn: true },
                { tag: "Free", index: 0, aspect: 0, log: [], turn: false }
            ];
        }

        function test_shapes(data) {
            makePanel();
            panel.cropAspect = 1.25;
            chooseShape(data.index);
            compare(panel.cropAspect, data.aspect);
            compare(app.log, data.log);
            compare(named("shape").displayText, data.tag === "4R" ? "4R  (4 × 6)" : data.tag);
            compare(named("cropTurn").enabled, data.turn);
        }

        function test_turnThenReset() {
            makePanel();
            chooseShape(1);
            app.log = [];
            mouseClick(named("cropTurn"));
            compare(panel.cropAspect, 1 / 1.5);
            compare(app.log, ["setCropAspect(0.6667)", "commit(Crop)"]);
            // Shown the shape last chosen, whatever the turn.
            compare(named("shape").displayText, "Original");
            const reset = named("cropReset");
            verify(!reset.enabled);
            app.editor.crop = { x: 0, y: 0, width: 1, height: 1, changed: true };
            mouseClick(reset);
            compare(app.log[app.log.length - 1], "resetCrop()");
            compare(panel.cropAspect, 0);
            compare(named("shape").displayText, "Free");
            verify(!named("cropTurn").enabled);
        }

        function test_angleReleaseCommits() {
            makePanel();
            const angle = named("cropAngle");
            const track = findChild(angle, "sliderTrack");
            const handle = findChild(angle, "sliderHandle");
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            mouseMove(track, x + 10, track.height / 2);
            mouseMove(track, x + 20, track.height / 2);
            mouseRelease(track, x + 20, track.height / 2);
            verify(app.editor.crop.straighten > 0);
            compare(app.log.filter(e => e.startsWith("commit")), ["commit(Straighten)"]);
            compare(app.log[0], "setStraighten");
        }

        function test_pills() {
            makePanel();
            app.editor.crop = { flipHorizontal: true, flipVertical: false };
            verify(named("cropFlipHorizontal").on && !named("cropFlipVertical").on);
            mouseClick(named("cropFlipVertical"));
            mouseClick(named("cropRotate"));
            mouseClick(named("angleToolButton"));
            compare(app.log, ["flip(false)", "rotateSelection(90)"]);
            verify(panel.angleTool && named("angleToolButton").on);
        }

        function test_exportSize() {
            makePanel();
            const size = named("cropExportSize");
            verify(!size.visible);
            app.editor.outputSize = "6000 × 4000 px";
            verify(size.visible);
            compare(size.text, "Exports at 6000 × 4000 px");
        }

        function test_withoutPhotograph() {
            makePanel();
            panel.cropAspect = 1.5;
            app.editor.crop = { changed: true };
            app.editor.hasPhoto = false;
            for (const name of ["shape", "cropTurn", "cropAngle", "angleToolButton", "cropRotate", "cropFlipHorizontal", "cropFlipVertical", "cropReset"])
                verify(!named(name).enabled, name);
            verify(named("shape").opacity < 1);
            mouseClick(named("cropGuide_spiral"));
            compare(panel.cropGuide, "spiral");
            verify(named("cropGuide_spiral").on);
            mouseClick(named("cropDone"));
            compare(app.editor.tool, "none");
            compare(app.log, []);
        }
    }
}
