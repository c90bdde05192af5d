import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The inspector with a selection, on the stand-in controllers: the heading and
// arrangement, the frame's photograph in free and layout-driven editing, and
// the text, shape, corners and border sections.
Item {
    id: root

    width: 400
    height: 1500

    AppStandIn {
        id: app
    }

    Component {
        id: hostComponent

        SelectionHost {}
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "InspectorSelection"
        when: windowShown

        readonly property var photo: ({ id: "f1", type: "frame", hasPhoto: true, assetId: "a7", fileName: "dune.jpg",
            width: 100, height: 80, x: 10, y: 20, rotation: 0, opacity: 100, imageScale: 1, imageOffsetX: 0,
            imageOffsetY: 0, pixelWidth: 3000, pixelHeight: 2000, borderWidth: 0 })

        function init() {
            app.reset();
            app.log = [];
            spy.clear();
            spy.target = null;
        }

        function host(layer, props) {
            app.album.layer = layer;
            app.album.selectionCount = layer.id !== undefined ? 1 : 0;
            const h = createTemporaryObject(hostComponent, root, props || {});
            verify(h);
            return h;
        }

        function frameLayer(extra) {
            return Object.assign({}, photo, extra || {});
        }

        function typeInto(input, text, finish) {
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
            if (finish)
                keyClick(Qt.Key_Return);
        }

        function type(h, name, text) {
            typeInto(findChild(findChild(h, name), "numberInput"), text, true);
        }

        function shown(h, name) {
            const item = findChild(h, name);
            verify(item, name);
            for (let i = item; i && i !== h; i = i.parent) {
                if (!i.visible)
                    return false;
            }
            return true;
        }

        function commits(label) {
            return app.log.filter(e => e === "album.commit(" + label + ")").length;
        }

        // Drags a slider's handle from where it stands to the fraction `to` of its track.
        function dragSlider(slider, to) {
            const track = findChild(slider, "sliderTrack");
            const handle = findChild(slider, "sliderHandle");
            const y = track.height / 2;
            const from = handle.x + handle.width / 2;
            const end = to * (track.width - handle.width) + handle.width / 2;
            mousePress(track, from, y);
            for (let i = 1; i <= 4; ++i)
                mouseMove(track, from + (end - from) * i / 4, y);
            mouseRelease(track, end, y);
        }

        function test_heading_data() {
            return [
                { tag: "three layers", type: "text", count: 3, locked: false, text: "3 LAYERS", arrange: true },
                { tag: "text", type: "text", count: 1, locked: false, text: "TEXT", arrange: true },
                { tag: "shape", type: "shape", count: 1, locked: false, text: "SHAPE", arrange: true },
                { tag: "frame", type: "frame", count: 1, locked: false, text: "FRAME", arrange: true },
                { tag: "locked frame", type: "frame", count: 1, locked: true, text: "", arrange: false },
                { tag: "locked shape", type: "shape", count: 1, locked: true, text: "SHAPE", arrange: false }
            ];
        }

        function test_heading(data) {
            const h = host(frameLayer({ type: data.type }), { locked: data.locked });
            app.album.selectionCount = data.count;
            compare(shown(h, "selectionHeading"), data.text !== "");
            if (data.text !== "")
                compare(findChild(h, "selectionHeading").text, data.text);
            compare(shown(h, "arrangeColumn"), data.arrange);
        }

        function test_commands_data() {
            return [
                { tag: "left", button: "align_left", count: 1, call: "album.align(left)" },
                { tag: "centre", button: "align_centerH", count: 1, call: "album.align(centerH)" },
                { tag: "right", button: "align_right", count: 1, call: "album.align(right)" },
                { tag: "top", button: "align_top", count: 1, call: "album.align(top)" },
                { tag: "middle", button: "align_centerV", count: 1, call: "album.align(centerV)" },
                { tag: "bottom", button: "align_bottom", count: 1, call: "album.align(bottom)" },
                { tag: "space across, two", button: "spaceHorizontal", count: 2, call: "" },
                { tag: "space across, three", button: "spaceHorizontal", count: 3, call: "album.distribute(horizontal)" },
                { tag: "space down, three", button: "spaceVertical", count: 3, call: "album.distribute(vertical)" },
                { tag: "to front", button: "order_front", count: 1, call: "album.order(front)" },
                { tag: "forward", button: "order_forward", count: 1, call: "album.order(forward)" },
                { tag: "backward", button: "order_backward", count: 1, call: "album.order(backward)" },
                { tag: "to back", button: "order_back", count: 1, call: "album.order(back)" },
                { tag: "duplicate", button: "duplicateButton", count: 1, call: "album.duplicateSelection()" },
                { tag: "delete", button: "deleteButton", count: 1, call: "album.deleteSelection()" }
            ];
        }

        function test_commands(data) {
            const h = host(frameLayer());
            app.album.selectionCount = data.count;
            const button = findChild(h, data.button);
            compare(button.enabled, data.call !== "");
            mouseClick(button);
            compare(app.log, data.call !== "" ? [data.call] : []);
        }

        function test_hintsAndTips() {
            const h = host(frameLayer());
            compare(findChild(h, "alignHint").text, "Aligns the layer to the spread.");
            app.album.selectionCount = 2;
            compare(findChild(h, "alignHint").text, "Aligns the layers to each other.");
            compare(findChild(h, "order_forward").tip, "Ctrl+]");
            compare(findChild(h, "order_backward").tip, "Ctrl+[");
            compare(findChild(h, "duplicateButton").tip, "Ctrl+D");
        }

        function test_fields_data() {
            return [
                { tag: "x with a comma", field: "field_x", typed: "12,5", log: ["album.setLayerValue(x,12.5)", "album.commit(Move)"] },
                { tag: "y", field: "field_y", typed: "-4", log: ["album.setLayerValue(y,-4)", "album.commit(Move)"] },
                { tag: "width held to 1", field: "field_width", typed: "0", log: ["album.setLayerValue(width,1)", "album.commit(Resize)"] },
                { tag: "height", field: "field_height", typed: "30", log: ["album.setLayerValue(height,30)", "album.commit(Resize)"] },
                { tag: "rotation", field: "field_rotation", typed: "360", log: ["album.setLayerValue(rotation,360)", "album.commit(Rotate)"] },
                { tag: "rotation held", field: "field_rotation", typed: "400", log: ["album.setLayerValue(rotation,360)", "album.commit(Rotate)"] },
                { tag: "same value", field: "field_x", typed: "10", log: [] },
                { tag: "not a number", field: "field_x", typed: "abc", log: [] }
            ];
        }

        function test_fields(data) {
            const h = host(frameLayer());
            app.album.selectionCount = 2;
            type(h, data.field, data.typed);
            compare(app.log, data.log);
        }

        function test_buttonAppliesTypedNumberFirst() {
            const h = host(frameLayer());
            typeInto(findChild(findChild(h, "field_x"), "numberInput"), "5", false);
            mouseClick(findChild(h, "align_left"));
            compare(app.log, ["album.setLayerValue(x,5)", "album.commit(Move)", "album.align(left)"]);
        }

        function test_opacityDrag() {
            const h = host(frameLayer());
            dragSlider(findChild(h, "opacitySlider"), 0.4);
            const writes = app.log.filter(e => e.startsWith("album.setLayerValue(opacity,"));
            verify(writes.length >= 2, app.log.join(" "));
            compare(writes[writes.length - 1], "album.setLayerValue(opacity,40)");
            compare(commits("Opacity"), 1);
            compare(app.log[app.log.length - 1], "album.commit(Opacity)");
        }

        function test_opacityReset() {
            const h = host(frameLayer({ opacity: 40 }));
            mouseDoubleClickSequence(findChild(findChild(h, "opacitySlider"), "sliderLabel"));
            compare(app.log, ["album.setLayerValue(opacity,100)", "album.commit(Opacity)"]);
        }

        function test_photographLine_data() {
            return [
                { tag: "named", extra: {}, text: "dune.jpg", missing: false },
                { tag: "outside the project", extra: { fileName: undefined }, text: "Photograph", missing: false },
                { tag: "missing", extra: { missing: true }, text: "dune.jpg", missing: true },
                { tag: "empty", extra: { hasPhoto: false, assetId: "" },
                  text: "Empty frame. Drag a photograph onto it, or select the frame and double-click a photograph below.", missing: false }
            ];
        }

        function test_photographLine(data) {
            const h = host(frameLayer(data.extra));
            compare(findChild(h, "photographLine").text, data.text);
            compare(shown(h, "missingLine"), data.missing);
            compare(shown(h, "slider_imageScale"), data.extra.hasPhoto !== false);
            compare(shown(h, "removePhotoButton"), data.extra.hasPhoto !== false);
        }

        function test_resolution_data() {
            return [
                { tag: "good", dpi: 300, quality: "good", enlargement: 100, text: "Prints at 300 dpi — good", border: "success" },
                { tag: "fair", dpi: 240, quality: "fair", enlargement: 125,
                  text: "Prints at 240 dpi — acceptable, slightly soft up close", border: "warning" },
                { tag: "low", dpi: 100, quality: "low", enlargement: 300,
                  text: "Prints at 100 dpi — low: the photograph is enlarged to 300% of what the album's resolution asks for", border: "danger" }
            ];
        }

        function test_resolution(data) {
            const h = host(frameLayer({ dpi: data.dpi, dpiQuality: data.quality, enlargement: data.enlargement }));
            compare(findChild(h, "dpiText").text, data.text);
            compare(findChild(h, "dpiBox").border.color, Theme[data.border]);
            compare(findChild(h, "imageFact_Effective PPI").value, data.dpi + "  ·  " + data.quality);
        }

        function test_placementSliders_data() {
            return [
                { tag: "zoom", slider: "slider_imageScale", key: "imageScale", label: "Zoom Photograph" },
                { tag: "slide across", slider: "slider_imageOffsetX", key: "imageOffsetX", label: "Reposition Photograph" },
                { tag: "slide down", slider: "slider_imageOffsetY", key: "imageOffsetY", label: "Reposition Photograph" }
            ];
        }

        function test_placementSliders(data) {
            const h = host(frameLayer());
            dragSlider(findChild(h, data.slider), 0.8);
            verify(app.log.some(e => e.startsWith("album.setLayerValue(" + data.key + ",")), app.log.join(" "));
            compare(app.log.filter(e => e.startsWith("album.commit")), ["album.commit(" + data.label + ")"]);
        }

        function test_lockedView_data() {
            return [
                { tag: "named", extra: {}, title: "dune.jpg", crop: true, hint: false },
                { tag: "outside the project", extra: { fileName: undefined }, title: "Empty frame", crop: true, hint: false },
                { tag: "empty", extra: { hasPhoto: false, assetId: "" }, title: "Empty frame", crop: false, hint: true }
            ];
        }

        function test_lockedView(data) {
            const h = host(frameLayer(data.extra), { locked: true });
            compare(findChild(h, "frameTitle").text, data.title);
            compare(shown(h, "photographSection"), false);
            compare(shown(h, "cornersSection"), false);
            compare(shown(h, "cropEditor"), data.crop);
            compare(shown(h, "dropHint"), data.hint);
            compare(shown(h, "imageFacts"), data.crop);
        }

        function test_cropEditorSize_data() {
            return [
                { tag: "wide", width: 320, height: 300 },
                { tag: "narrow", width: 200, height: 220 }
            ];
        }

        function test_cropEditorSize(data) {
            const h = host(frameLayer(), { locked: true, width: data.width });
            fuzzyCompare(findChild(h, "cropEditor").height, data.height, 1e-9);
        }

        function test_cropEditorSteps() {
            const h = host(frameLayer(), { locked: true });
            const drag = findChild(h, "cropDrag");
            tryVerify(() => LaidOut.whole(isPolishScheduled, drag), 20000, "laid out");
            mousePress(drag, drag.width / 2, drag.height / 2);
            for (let i = 1; i <= 3; ++i)
                mouseMove(drag, drag.width / 2 - 10 * i, drag.height / 2);
            mouseRelease(drag, drag.width / 2 - 30, drag.height / 2);
            verify(app.log.some(e => e.startsWith("album.setLayerValue(imageOffsetX,")), app.log.join(" "));
            compare(app.log.filter(e => e.startsWith("album.commit")), ["album.commit(Reposition Photograph)"]);
            app.log = [];
            const editor = findChild(h, "cropEditor");
            for (let i = 0; i < 3; ++i)
                mouseWheel(editor, editor.width / 2, editor.height / 2, 0, 120, Qt.NoButton, Qt.ControlModifier);
            compare(app.log.filter(e => e.startsWith("album.setLayerValue(imageScale,")).length, 3);
            // The three notches are one turn, one step once the wheel rests.
            tryVerify(() => commits("Scale Photograph") === 1, Waits.limit);
            compare(commits("Scale Photograph"), 1);
        }

        function test_borderPoints() {
            const h = host(frameLayer({ borderWidth: 1 }), { locked: true });
            const slider = findChild(h, "design_borderWidth");
            compare(findChild(slider, "sliderValue").text, "3 pt");
            compare(shown(h, "designBorderColor"), true);
            app.album.layer = frameLayer({ borderWidth: 2 / 72 * 25.4 });
            findChild(slider, "sliderTrack").forceActiveFocus();
            keyClick(Qt.Key_Right);
            compare(app.log.length, 2, app.log.join(" "));
            const stored = Number(/borderWidth,([0-9.]+)\)/.exec(app.log[0])[1]);
            fuzzyCompare(stored, 1.058, 0.001);
            compare(app.log[1], "album.commit(Border)");
        }

        function test_facts() {
            const h = host(frameLayer({ dpi: 240, dpiQuality: "fair", format: "JPEG", camera: "", capturedAt: "2024-05-01 10:30" }), { locked: true });
            const expected = {
                "Frame W × H": "10.00 × 8.00 cm",
                "Effective PPI": "240  ·  fair",
                "Dimensions (W × H)": "3000 × 2000 px",
                "Format": "JPEG",
                "Taken": "2024-05-01 10:30"
            };
            for (const label in expected) {
                verify(shown(h, "imageFact_" + label), label);
                compare(findChild(h, "imageFact_" + label).value, expected[label], label);
            }
            compare(shown(h, "imageFact_Camera"), false);
            compare(shown(h, "imageFact_Exposure"), false);
        }

        function test_outsideProjectShowsOnlyFrameSize() {
            const h = host(frameLayer({ fileName: undefined, pixelWidth: undefined, pixelHeight: undefined }), { locked: true });
            for (const label of ["Effective PPI", "Dimensions (W × H)", "Format", "Camera", "Exposure", "Taken"])
                compare(shown(h, "imageFact_" + label), false, label);
            verify(shown(h, "imageFact_Frame W × H"));
        }

        function test_editPhoto() {
            const h = host(frameLayer(), { locked: true });
            spy.target = h;
            spy.signalName = "editPhotoRequested";
            mouseClick(findChild(h, "editPhotoButton"));
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "a7");
        }

        readonly property var words: ({ id: "t1", type: "text", text: "Hello", fontFamily: "Noto Serif", fontSize: 18,
            bold: false, italic: false, align: "left", color: "#222222", opacity: 100, x: 0, y: 0, width: 50, height: 20 })

        function test_textTyping() {
            const h = host(words);
            const box = findChild(h, "textBox");
            box.forceActiveFocus();
            box.cursorPosition = box.length;
            keyClick(Qt.Key_A);
            keyClick(Qt.Key_B);
            compare(app.log, ["album.setLayerValue(text,Helloa)", "album.setLayerValue(text,Helloab)"]);
            findChild(findChild(h, "field_x"), "numberInput").forceActiveFocus();
            compare(app.log.slice(2), ["album.commit(Edit Text)"]);
            app.log = [];
            box.forceActiveFocus();
            findChild(findChild(h, "field_x"), "numberInput").forceActiveFocus();
            compare(app.log, []);
        }

        function test_editText() {
            const h = host(words);
            h.editText();
            const box = findChild(h, "textBox");
            verify(box.activeFocus);
            compare(box.selectedText, "Hello");
        }

        function test_fontList_data() {
            return [
                { tag: "installed", family: "Noto Serif", shown: "Noto Serif" },
                { tag: "system", family: "", shown: "System font" },
                { tag: "not installed", family: "Gone Sans", shown: "System font" }
            ];
        }

        function test_fontList(data) {
            const h = host(Object.assign({}, words, { fontFamily: data.family }));
            const list = findChild(h, "fontList");
            compare(list.model.map(e => e.label), ["System font", "DejaVu Sans", "Noto Serif"]);
            tryCompare(list, "currentText", data.shown, Waits.limit);
            compare(app.log, []);
        }

        function test_textValues_data() {
            return [
                { tag: "size held low", field: "fontSizeField", typed: "0", log: ["album.setLayerValue(fontSize,1)", "album.commit(Text Size)"] },
                { tag: "size held high", field: "fontSizeField", typed: "2500", log: ["album.setLayerValue(fontSize,2000)", "album.commit(Text Size)"] }
            ];
        }

        function test_textValues(data) {
            const h = host(words);
            type(h, data.field, data.typed);
            compare(app.log, data.log);
        }

        function test_boldTwice() {
            const h = host(words);
            mouseClick(findChild(h, "boldButton"));
            app.album.layer = Object.assign({}, words, { bold: true });
            verify(findChild(h, "boldButton").primary);
            mouseClick(findChild(h, "boldButton"));
            compare(app.log, ["album.setLayerValue(bold,true)", "album.commit(Bold)", "album.setLayerValue(bold,false)", "album.commit(Bold)"]);
        }

        function test_choices_data() {
            return [
                { tag: "ellipse", type: "shape", control: "shapeChoice", label: "Ellipse", log: "album.setLayerValue(shape,ellipse)" },
                { tag: "rectangle", type: "shape", control: "shapeChoice", label: "Rectangle", log: "album.setLayerValue(shape,rect)" },
                { tag: "centred text", type: "text", control: "alignChoice", label: "Centre", log: "album.setLayerValue(align,center)" }
            ];
        }

        function test_choices(data) {
            const h = host(data.type === "text" ? words : { id: "s1", type: "shape", shape: "ellipse", fillColor: "#d8d4cc" });
            mouseClick(findChild(findChild(h, data.control), "segment_" + data.label));
            compare(app.log[0], data.log);
        }

        function test_colours_data() {
            return [
                { tag: "fill in capitals", type: "shape", control: "fillColor", typed: "#ABCDEF", log: ["album.setLayerValue(fillColor,#abcdef)", "album.commit(Fill Colour)"] },
                { tag: "text colour", type: "text", control: "textColor", typed: "#102030", log: ["album.setLayerValue(color,#102030)", "album.commit(Text Colour)"] },
                { tag: "border colour", type: "shape", control: "borderColor", typed: "#000000", log: ["album.setLayerValue(borderColor,#000000)", "album.commit(Border Colour)"] }
            ];
        }

        function test_colours(data) {
            const h = host(data.type === "text" ? words : { id: "s1", type: "shape", shape: "rect", fillColor: "#d8d4cc", borderWidth: 2 });
            typeInto(findChild(findChild(h, data.control), "colorInput"), data.typed, true);
            compare(app.log, data.log);
        }

        function test_corners_data() {
            return [
                { tag: "negative radius", field: "radiusField", typed: "-2", log: ["album.setLayerValue(cornerRadius,0)", "album.commit(Corner Radius)"] },
                { tag: "border", field: "borderField", typed: "1,5", log: ["album.setLayerValue(borderWidth,1.5)", "album.commit(Border)"] }
            ];
        }

        function test_corners(data) {
            const h = host({ id: "s1", type: "shape", shape: "rect", cornerRadius: 3, borderWidth: 0 });
            compare(shown(h, "borderColor"), false);
            type(h, data.field, data.typed);
            compare(app.log, data.log);
        }

        function test_cornersShown_data() {
            return [
                { tag: "free frame", type: "frame", locked: false, shown: true },
                { tag: "locked frame", type: "frame", locked: true, shown: false },
                { tag: "shape", type: "shape", locked: false, shown: true },
                { tag: "locked shape", type: "shape", locked: true, shown: true },
                { tag: "text", type: "text", locked: false, shown: false }
            ];
        }

        function test_cornersShown(data) {
            const h = host(frameLayer({ type: data.type }), { locked: data.locked });
            compare(shown(h, "cornersSection"), data.shown);
        }
    }
}
