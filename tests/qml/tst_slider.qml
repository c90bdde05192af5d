import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 600
    height: 300

    // A host as the panels build one: the model follows `moved`, and every
    // signal is logged in order.
    Component {
        id: hostComponent

        CSlider {
            property real model: 0
            property var log: []

            x: 20
            y: 20
            width: 240
            value: model
            onMoved: v => {
                log.push("moved " + v);
                model = v;
            }
            onCommitted: log.push("committed")
        }
    }

    Component {
        id: wheelComponent

        MouseArea {
            property int wheels: 0

            width: 300
            height: 100
            onWheel: wheel => {
                ++wheels;
                wheel.accepted = true;
            }

            CSlider {
                objectName: "wheelSlider"
                y: 20
                width: 240
            }
        }
    }

    TestCase {
        name: "CSlider"
        when: windowShown

        function host(props) {
            return createTemporaryObject(hostComponent, root, props || {});
        }

        function part(slider, name) {
            return findChild(slider, name);
        }

        function test_valueText_data() {
            return [
                { tag: "row positive", props: { editorRow: true, model: 0.35, decimals: 2 }, text: "+ 0.35" },
                { tag: "row negative", props: { editorRow: true, model: -20 }, text: "\u2013 20" },
                { tag: "row zero", props: { editorRow: true, model: 0 }, text: "0" },
                { tag: "row unsigned", props: { editorRow: true, model: 50, signed: false }, text: "50" },
                { tag: "row unsigned negative", props: { editorRow: true, model: -50, signed: false }, text: "50" },
                { tag: "row small negative rounds to zero", props: { editorRow: true, model: -0.3 }, text: "\u2013 0" },
                { tag: "row sign before rounding", props: { editorRow: true, model: -0.004, decimals: 2 }, text: "\u2013 0.00" },
                { tag: "row suffix", props: { editorRow: true, model: 112, signed: false, suffix: " %" }, text: "112 %" },
                { tag: "row half away from zero", props: { editorRow: true, model: -2.5 }, text: "\u2013 3" },
                { tag: "stacked signed", props: { model: 12, suffix: " %" }, text: "+12 %" },
                { tag: "stacked unsigned", props: { model: 12, suffix: " %", signed: false }, text: "12 %" },
                { tag: "stacked negative", props: { model: -4.5, decimals: 1 }, text: "-4.5" },
                { tag: "stacked negative unsigned", props: { model: -4.5, decimals: 1, signed: false }, text: "-4.5" },
                { tag: "stacked small negative", props: { model: -0.3 }, text: "-0" },
                { tag: "stacked large", props: { model: 12345.5, to: 20000, decimals: 1 }, text: "+12345.5" },
                { tag: "stacked value text", props: { model: 5, valueText: "5500 K" }, text: "5500 K" },
                { tag: "row value text", props: { model: 5, valueText: "<b>5500 K</b>", editorRow: true }, text: "<b>5500 K</b>" }
            ];
        }

        function test_valueText(data) {
            const slider = host(data.props);
            const text = part(slider, "sliderValue");
            compare(text.text, data.text);
            compare(text.textFormat, Text.PlainText);
        }

        function test_colours_data() {
            return [
                { tag: "row at default", props: { editorRow: true }, label: () => Theme.edText, value: () => Theme.edText },
                { tag: "row changed", props: { editorRow: true, model: 3 }, label: () => Theme.edTextBright, value: () => Theme.edTextBright },
                { tag: "row ignores stacked colours", props: { editorRow: true, model: 3, labelColor: "red", valueColor: "red" }, label: () => Theme.edTextBright, value: () => Theme.edTextBright },
                { tag: "row lit label", props: { editorRow: true, rowLabelColor: Theme.edAccent }, label: () => Theme.edAccent, value: () => Theme.edText },
                { tag: "stacked at default", props: {}, label: () => Theme.textMuted, value: () => Theme.textFaint },
                { tag: "stacked changed", props: { model: -1 }, label: () => Theme.textMuted, value: () => Theme.text },
                { tag: "stacked own colours", props: { model: 1, labelColor: "#ff0000", valueColor: "#00ff00" }, label: () => Qt.color("#ff0000"), value: () => Qt.color("#00ff00") },
                { tag: "stacked value text follows rule", props: { model: 0, valueText: "Auto" }, label: () => Theme.textMuted, value: () => Theme.textFaint },
                { tag: "stacked ignores row label colour", props: { rowLabelColor: "#ff0000" }, label: () => Theme.textMuted, value: () => Theme.textFaint }
            ];
        }

        function test_colours(data) {
            const slider = host(data.props);
            compare(part(slider, "sliderLabel").color, data.label());
            compare(part(slider, "sliderValue").color, data.value());
            compare(part(slider, "sliderLabel").font.pixelSize, Theme.fontSmall);
            compare(part(slider, "sliderValue").font.pixelSize, Theme.fontSmall);
        }

        function test_layout_data() {
            return [{ tag: "stacked", row: false, height: 38 }, { tag: "editor row", row: true, height: 21 }];
        }

        function test_layout(data) {
            const slider = host({ editorRow: data.row, label: "Exposure", model: 1, width: 400 });
            compare(slider.implicitWidth, 240);
            compare(slider.height, data.height);
            const label = part(slider, "sliderLabel");
            const value = part(slider, "sliderValue");
            const track = part(slider, "sliderTrack");
            if (data.row) {
                compare(label.x + label.width, 0.265 * 400);
                compare(value.x + value.width, 0.885 * 400);
                compare(track.x, 0.29 * 400);
                compare(track.width, 0.43 * 400);
                compare(track.height, 21);
                fuzzyCompare(label.y + label.height / 2, 10.5, 0.5);
            } else {
                compare(label.x, 0);
                compare(label.y, 0);
                compare(value.x + value.width, 400);
                compare(track.width, 400);
                compare(track.height, 20);
                compare(track.y, 18);
            }
        }

        function test_resetByDoubleClick() {
            const slider = host({ label: "Contrast", model: 20, defaultValue: 5 });
            mouseDoubleClickSequence(part(slider, "sliderLabel"));
            compare(slider.log, ["moved 5", "committed"]);
            compare(slider.value, 5);
            mouseDoubleClickSequence(part(slider, "sliderLabel"));
            compare(slider.log, ["moved 5", "committed"]);
        }

        function test_doubleClickOnValueDoesNotReset() {
            const slider = host({ label: "Contrast", model: 20 });
            mouseDoubleClickSequence(part(slider, "sliderValue"));
            compare(slider.log, []);
        }

        function test_resetTip() {
            const slider = host({ label: "Contrast" });
            const label = part(slider, "sliderLabel");
            verify(!label.ToolTip.visible);
            mouseMove(label, 2, 2);
            tryVerify(() => label.ToolTip.visible, Waits.limit);
            compare(label.ToolTip.text, "Double-click to reset");
            compare(label.ToolTip.delay, 900);
            mouseMove(root, 590, 290);
            tryVerify(() => !label.ToolTip.visible, Waits.limit);
        }

        function test_pressWithoutMoveCommits() {
            const slider = host({ model: 0 });
            const handle = part(slider, "sliderHandle");
            mouseClick(handle);
            compare(slider.log, ["committed"]);
        }

        function test_dragSnapsToStep_data() {
            return [
                { tag: "whole steps", step: 5, from: -100, to: 100 },
                { tag: "tenths", step: 0.1, from: -45, to: 45 },
                { tag: "offset range", step: 3, from: 2, to: 100 }
            ];
        }

        function test_dragSnapsToStep(data) {
            const slider = host({ from: data.from, to: data.to, step: data.step, model: data.from, width: 340 });
            const track = part(slider, "sliderTrack");
            mousePress(track, 1, track.height / 2);
            for (let x = 5; x <= 160; x += 7) {
                mouseMove(track, x, track.height / 2);
                // The handle sits on the step it reports.
                fuzzyCompare(track.visualPosition, (track.value - data.from) / (data.to - data.from), 1e-9);
            }
            mouseRelease(track, 160, track.height / 2);
            const moves = slider.log.filter(e => e.startsWith("moved"));
            verify(moves.length > 3);
            for (const e of moves) {
                const steps = (Number(e.slice(6)) - data.from) / data.step;
                fuzzyCompare(steps, Math.round(steps), 1e-6);
            }
            compare(slider.log[slider.log.length - 1], "committed");
            verify(slider.value > data.from);
        }

        function test_clickOnTrackMovesThenCommits() {
            const slider = host({ model: 0, width: 201 });
            const track = part(slider, "sliderTrack");
            mouseClick(track, 150, track.height / 2);
            compare(slider.log.length, 2);
            verify(slider.log[0].startsWith("moved "));
            verify(slider.value > 40);
            compare(slider.log[1], "committed");
        }

        function test_heldHandleIgnoresHost() {
            const slider = host({ model: 0, width: 240 });
            const track = part(slider, "sliderTrack");
            const handle = part(slider, "sliderHandle");
            mousePress(handle);
            mouseMove(track, track.width * 0.75, track.height / 2);
            const held = track.value;
            verify(held > 0);
            slider.model = -80;
            compare(track.value, held);
            compare(part(slider, "sliderValue").text, "-80");
            mouseRelease(track, track.width * 0.75, track.height / 2);
            compare(track.value, -80);
        }

        function test_keysStepAndCommit() {
            const slider = host({ model: 10, step: 2.5, decimals: 1 });
            const track = part(slider, "sliderTrack");
            track.forceActiveFocus(Qt.TabFocusReason);
            keyPress(Qt.Key_Right);
            keyPress(Qt.Key_Right);
            keyRelease(Qt.Key_Right);
            compare(slider.log, ["moved 12.5", "moved 15", "committed"]);
            keyClick(Qt.Key_Left);
            compare(slider.log.slice(3), ["moved 12.5", "committed"]);
            compare(part(slider, "sliderValue").text, "+12.5");
        }

        function test_focusRing() {
            const slider = host({ accent: "#123456" });
            const handle = part(slider, "sliderHandle");
            compare(handle.border.width, 0);
            part(slider, "sliderTrack").forceActiveFocus(Qt.TabFocusReason);
            compare(handle.border.width, 2);
            compare(handle.border.color, Qt.color("#123456"));
        }

        function test_handleLook_data() {
            return [
                { tag: "stacked", row: false, rest: 13, hover: 15, press: 16, colour: () => Theme.text, pressed: () => Qt.color("#123456") },
                { tag: "editor row", row: true, rest: 9, hover: 9, press: 10, colour: () => Theme.edThumb, pressed: () => Theme.edTextBright }
            ];
        }

        function test_handleLook(data) {
            const slider = host({ editorRow: data.row, accent: "#123456", y: 100 });
            const handle = part(slider, "sliderHandle");
            tryCompare(handle, "width", data.rest, Waits.limit);
            compare(handle.color, data.colour());
            mouseMove(handle);
            tryCompare(handle, "width", data.hover, Waits.limit);
            mousePress(handle);
            tryCompare(handle, "width", data.press, Waits.limit);
            compare(handle.color, data.pressed());
            mouseRelease(handle);
            mouseMove(root, 590, 290);
            tryCompare(handle, "width", data.rest, Waits.limit);
        }

        function test_outOfRangeValue_data() {
            return [{ tag: "above", model: 250, x: 1 }, { tag: "below", model: -250, x: 0 }];
        }

        function test_outOfRangeValue(data) {
            const slider = host({ model: data.model, width: 200 });
            const handle = part(slider, "sliderHandle");
            const track = part(slider, "sliderTrack");
            compare(handle.x, data.x * (track.width - handle.width));
            compare(part(slider, "sliderValue").text, data.model > 0 ? "+250" : "-250");
        }

        function test_track_data() {
            return [
                { tag: "plain", colours: [], band: 3, fill: true },
                { tag: "one colour is plain", colours: ["#0000ff"], band: 3, fill: true },
                { tag: "gradient of the first two", colours: ["#0000ff", "#ffff00", "#ff0000"], band: 4, fill: false }
            ];
        }

        function test_track(data) {
            const slider = host({ trackColors: data.colours, model: 50 });
            const band = findChild(slider, "sliderBand");
            compare(band.height, data.band);
            compare(band.radius, data.band / 2);
            compare(!!band.gradient, !data.fill);
            if (!data.fill) {
                compare(band.gradient.orientation, Gradient.Horizontal);
                compare(band.gradient.stops[0].color, Qt.color("#0000ff"));
                compare(band.gradient.stops[1].color, Qt.color("#ffff00"));
            } else {
                compare(band.color, Theme.lineStrong);
            }
            compare(findChild(slider, "sliderFill").visible, data.fill);
            slider.editorRow = true;
            verify(!findChild(slider, "sliderFill").visible);
            if (data.fill)
                compare(band.color, Theme.edTrack);
        }

        function test_fill_data() {
            return [
                { tag: "default at the left end", defaultValue: -100, model: 0, left: 0, right: 0.5 },
                { tag: "centre to the right", defaultValue: 0, model: 50, left: 0.5, right: 0.75 },
                { tag: "centre to the left", defaultValue: 0, model: -50, left: 0.25, right: 0.5 }
            ];
        }

        function test_fill(data) {
            const slider = host({ defaultValue: data.defaultValue, model: data.model, width: 200, accent: "#123456" });
            const fill = findChild(slider, "sliderFill");
            fuzzyCompare(fill.x, data.left * 200, 1e-6);
            fuzzyCompare(fill.x + fill.width, data.right * 200, 1e-6);
            compare(fill.height, 3);
            compare(fill.color, Qt.color("#123456"));
        }

        function test_wheelGoesToTheView() {
            const view = createTemporaryObject(wheelComponent, root);
            const slider = findChild(view, "wheelSlider");
            let moves = 0;
            slider.moved.connect(() => ++moves);
            const track = findChild(slider, "sliderTrack");
            mouseWheel(track, track.width / 2, track.height / 2, 0, -120);
            compare(view.wheels, 1);
            compare(moves, 0);
            compare(track.value, 0);
        }
    }
}
