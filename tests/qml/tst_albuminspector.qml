import QtQuick
import QtTest
import Brevolinta

// The designer's property panel on the stand-in controllers, and the crop
// editor that moves and zooms a frame's photograph.
Item {
    id: root

    width: 600
    height: 500

    AppStandIn {
        id: app
    }

    Component {
        id: inspectorComponent

        AlbumInspector {
            width: 320
            height: 480
        }
    }

    Component {
        id: cropComponent

        CropEditor {
            width: 300
            height: 200
        }
    }

    SignalSpy {
        id: offsets

        signalName: "offsetRequested"
    }

    SignalSpy {
        id: scales

        signalName: "scaleRequested"
    }

    SignalSpy {
        id: commits

        signalName: "committed"
    }

    TestCase {
        name: "AlbumInspector"
        when: windowShown

        function init() {
            app.reset();
        }

        function test_selectionFollowsTheLayerMap_data() {
            return [
                { tag: "nothing", layer: {}, count: 0, has: false, kind: "" },
                { tag: "a frame", layer: { id: "f1", type: "frame" }, count: 1, has: true, kind: "frame" },
                { tag: "a layer without a type", layer: { id: "t1" }, count: 1, has: true, kind: "" },
                { tag: "a count without a layer", layer: {}, count: 2, has: false, kind: "" },
                { tag: "a type without an id", layer: { type: "text" }, count: 1, has: false, kind: "" }
            ];
        }

        function test_selectionFollowsTheLayerMap(data) {
            const panel = createTemporaryObject(inspectorComponent, root);
            app.album.selectionCount = data.count;
            app.album.layer = data.layer;
            compare(panel.has, data.has);
            compare(panel.kind, data.kind);
            compare(findChild(panel, "documentColumn").visible, !data.has);
            compare(findChild(panel, "selectionColumn").visible, data.has);
        }

        function test_checksFollowTheMode_data() {
            return [
                { tag: "album", mode: "album", checks: ["low resolution"] },
                { tag: "carousel", mode: "carousel", checks: ["empty slide"] }
            ];
        }

        function test_checksFollowTheMode(data) {
            app.album.warnings = ["low resolution"];
            app.social.warnings = ["empty slide"];
            const panel = createTemporaryObject(inspectorComponent, root, { mode: data.mode });
            compare(panel.checks, data.checks);
        }

        function test_setWritesThenCommitsOnce() {
            const panel = createTemporaryObject(inspectorComponent, root);
            // Showing the document column counts the automatic build again.
            app.log = [];
            panel.set("x", 12.5, "Move");
            compare(app.log, ["album.setLayerValue(x,12.5)", "album.commit(Move)"]);
        }

        function makeEditor(layer) {
            const editor = createTemporaryObject(cropComponent, root, { l: layer });
            verify(editor);
            for (const spy of [offsets, scales, commits]) {
                spy.clear();
                spy.target = editor;
            }
            // As the panel does: each live value comes back in the layer map.
            editor.offsetRequested.connect((name, value) => {
                const next = Object.assign({}, editor.l);
                next[name] = value;
                editor.l = next;
            });
            return editor;
        }

        // Drags the outline from its middle through the given points, in the editor's pixels.
        function drag(editor, path) {
            const outline = findChild(editor, "cropWindow");
            const from = outline.mapToItem(editor, outline.width / 2, outline.height / 2);
            mousePress(editor, from.x, from.y);
            for (const p of path)
                mouseMove(editor, from.x + p[0], from.y + p[1]);
            const last = path.length > 0 ? path[path.length - 1] : [0, 0];
            mouseRelease(editor, from.x + last[0], from.y + last[1]);
        }

        function requested() {
            const out = [];
            for (let i = 0; i < offsets.count; ++i)
                out.push(offsets.signalArguments[i][0]);
            return out;
        }

        function lastOffset(name) {
            for (let i = offsets.count - 1; i >= 0; --i) {
                if (offsets.signalArguments[i][0] === name)
                    return offsets.signalArguments[i][1];
            }
            return undefined;
        }

        function test_cropDrags_data() {
            const frame = { id: "f", type: "frame", width: 30, height: 20, pixelWidth: 3000, pixelHeight: 2000 };
            const square = Object.assign({}, frame, { width: 20, height: 20 });
            return [
                { tag: "equal aspects", layer: frame, path: [[20, 0], [20, 15]], names: [], shaded: 0 },
                { tag: "landscape in a square", layer: square, path: [[10, 10], [20, 15]], names: ["imageOffsetX", "imageOffsetX"] },
                { tag: "far past the right edge", layer: square, path: [[2000, 0]], last: { imageOffsetX: 1 } },
                { tag: "far past the left edge", layer: square, path: [[-2000, 0]], last: { imageOffsetX: -1 } },
                { tag: "out and back", layer: Object.assign({}, square, { imageOffsetX: 0.3 }), path: [[30, 0], [-10, 0], [0, 0]], last: { imageOffsetX: 0.3 } },
                { tag: "zoomed, both axes", layer: Object.assign({}, frame, { imageScale: 2 }), path: [[10, 10]], names: ["imageOffsetX", "imageOffsetY"] },
                { tag: "no pixel size", layer: { id: "f", type: "frame", width: 30, height: 20 }, path: [[20, 10]], names: [] },
                { tag: "release without a move", layer: square, path: [], names: [] }
            ];
        }

        function test_cropDrags(data) {
            const editor = makeEditor(data.layer);
            if (data.shaded !== undefined) {
                const shades = findChildren(editor, "cropShade");
                for (const shade of shades)
                    compare(shade.width * shade.height, data.shaded);
            }
            drag(editor, data.path);
            if (data.names !== undefined)
                compare(requested(), data.names);
            for (const name in data.last || {})
                fuzzyCompare(lastOffset(name), data.last[name], 1e-9);
            compare(commits.count, data.layer.pixelWidth === undefined ? 0 : 1);
        }

        // A drag moves the window with the pointer: one editor pixel is 1 / fit photograph pixels.
        function test_cropWindowFollowsThePointer() {
            const editor = makeEditor({ id: "f", type: "frame", width: 20, height: 20, pixelWidth: 3000, pixelHeight: 2000 });
            drag(editor, [[25, 0]]);
            const slack = editor.slackX;
            fuzzyCompare(lastOffset("imageOffsetX"), 2 * 25 / editor.fit / slack, 1e-9);
        }

        function findChildren(parent, name) {
            const found = [];
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i];
                    if (child.objectName === name)
                        found.push(child);
                    walk(child);
                }
            };
            walk(parent);
            return found;
        }

        function test_turnedFrameHasASquareBox() {
            const editor = makeEditor({ id: "f", type: "frame", width: 30, height: 20, imageAngle: -45, pixelWidth: 3000, pixelHeight: 2000 });
            fuzzyCompare(editor.boxW, editor.boxH, 1e-9);
            fuzzyCompare(editor.winW, editor.winH, 1e-9);
        }

        function test_wheelZooms_data() {
            return [
                { tag: "one notch in", scale: 1, delta: 120, expect: 1.197, within: 0.001 },
                { tag: "one notch out", scale: 2, delta: -120, expect: 2 / Math.pow(1.0015, 120) },
                { tag: "held at 4", scale: 3.9, delta: 360, expect: 4 },
                { tag: "held at 1", scale: 1, delta: -120, expect: 1 },
                { tag: "below 1 reads as 1", scale: 0.5, delta: 120, expect: Math.pow(1.0015, 120) },
                { tag: "without Ctrl, for the panel", scale: 2, delta: 120, mods: Qt.NoModifier },
                { tag: "with Shift, for the panel", scale: 2, delta: -120, mods: Qt.ShiftModifier }
            ];
        }

        function test_wheelZooms(data) {
            const editor = makeEditor({ id: "f", type: "frame", width: 20, height: 20, pixelWidth: 3000, pixelHeight: 2000, imageScale: data.scale });
            mouseWheel(editor, 150, 100, 0, data.delta, Qt.NoButton, data.mods === undefined ? Qt.ControlModifier : data.mods);
            compare(scales.count, data.expect === undefined ? 0 : 1);
            if (data.expect !== undefined)
                fuzzyCompare(scales.signalArguments[0][0], data.expect, data.within || 1e-9);
            compare(offsets.count, 0);
        }
    }
}
