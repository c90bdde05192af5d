import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges

// The tone curve, colour mixer and colour grading sections against a
// stand-in editor controller that keeps curves, bands and values, stores an
// undo step only for a real change and logs calls.
Item {
    id: root

    width: 400
    height: 1600

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 1
        }
        property QtObject editor: QtObject {
            readonly property var straight: [[0, 0], [1, 1]]
            readonly property var bandNames: ["red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"]
            property bool hasPhoto: true
            property string tool: "none"
            property var values: ({})
            property var curves: ({})
            property var mixer: []
            property var stored: ""
            property var steps: []
            property var crop: ({})
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1
            }
            property var rawInfo: ({ isRaw: false })
            property bool edited: false
            property bool autoSync: false

            signal settingsChanged
            signal previewChanged

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function lightSources() {
                return [];
            }

            function recipe() {
                return JSON.stringify([values, curves, mixer]);
            }

            function start(given) {
                values = given.values ?? {};
                curves = Object.assign({ rgb: straight, red: straight, green: straight, blue: straight }, given.curves ?? {});
                mixer = bandNames.map(name => ({ name: name, hue: 0, saturation: 0, luminance: 0 }));
                stored = recipe();
                steps = [];
                app.log = [];
                settingsChanged();
            }

            function setValue(name, value) {
                app.log.push("setValue(" + name + "," + value + ")");
                if (!hasPhoto || values[name] === value)
                    return;
                const next = Object.assign({}, values);
                next[name] = value;
                values = next;
                settingsChanged();
            }

            function commit(label) {
                app.log.push("commit(" + label + ")");
                if (recipe() === stored)
                    return;
                steps = steps.concat([label]);
                stored = recipe();
            }

            function curvePoints(channel) {
                return (curves[channel] ?? []).map(p => [p[0], p[1]]);
            }

            // Cleans the list as the real controller does.
            function setCurvePoints(channel, points) {
                app.log.push("setCurvePoints(" + channel + ")");
                if (!hasPhoto || curves[channel] === undefined)
                    return;
                const clean = points.filter(p => isFinite(p[0]) && isFinite(p[1]))
                    .map(p => [Math.max(0, Math.min(1, p[0])), Math.max(0, Math.min(1, p[1]))])
                    .sort((a, b) => a[0] - b[0])
                    .filter((p, i, all) => i === 0 || p[0] - all[i - 1][0] > 0.0001);
                const made = clean.length < 2 ? straight : clean;
                if (JSON.stringify(made) === JSON.stringify(curves[channel]))
                    return;
                const next = Object.assign({}, curves);
                next[channel] = made;
                curves = next;
                settingsChanged();
            }

            function curveAt(channel, x) {
                const p = curves[channel];
                if (x <= p[0][0])
                    return p[0][1];
                for (let i = 1; i < p.length; ++i) {
                    if (x <= p[i][0])
                        return p[i - 1][1] + (p[i][1] - p[i - 1][1]) * (x - p[i - 1][0]) / (p[i][0] - p[i - 1][0]);
                }
                return p[p.length - 1][1];
            }

            // Straight segments between the points; "Lights" lifts the RGB curve.
            function curveSamples(channel, n) {
                if (curves[channel] === undefined)
                    return [];
                const lift = channel === "rgb" ? (values.paraLights ?? 0) / 100 * 0.3 : 0;
                const samples = [];
                for (let i = 0; i < n; ++i) {
                    const x = i / (n - 1);
                    samples.push(Math.max(0, Math.min(1, curveAt(channel, x) + lift * Math.sin(Math.PI * x))));
                }
                return samples;
            }

            function setMixerValue(band, component, value) {
                app.log.push("setMixerValue(" + band + "," + component + "," + value + ")");
                // A new list on every step, as the real controller publishes it.
                const next = mixer.map(b => Object.assign({}, b));
                next[band][component] = value;
                mixer = next;
                settingsChanged();
            }

            function groupsEdited(groups) {
                return false;
            }

            function resetGroups(groups, label) {
                app.log.push("resetGroups(" + groups.join("+") + "," + label + ")");
            }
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

        property var panel: null

        name: "EditorCurves"
        when: windowShown

        function find(item, test) {
            if (!item)
                return null;
            if (test(item))
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], test);
                if (found)
                    return found;
            }
            return null;
        }

        function named(name, within) {
            return find(within ?? panel, i => i.objectName === name);
        }

        // Folds "Basic", so the section opened sits inside the window.
        function open(sectionName) {
            const basic = named("basicSection");
            basic.open = false;
            tryVerify(() => !basic.gliding, Waits.limit);
            const section = named(sectionName);
            section.open = true;
            tryVerify(() => !section.gliding, Waits.limit);
            waitForItemPolished(section, Waits.limit);
            return section;
        }

        function curveEditor() {
            return find(open("toneCurveSection"), i => i.dragging !== undefined && i.channel !== undefined);
        }

        // Pixel position of a curve point given as fractions.
        function at(editor, nx, ny) {
            return {
                x: Math.max(1, Math.min(editor.width - 1, nx * editor.width)),
                y: Math.max(1, Math.min(editor.height - 1, (1 - ny) * editor.height))
            };
        }

        function press(editor, from, to) {
            const a = at(editor, from[0], from[1]);
            mousePress(editor, a.x, a.y);
            if (to) {
                const b = at(editor, to[0], to[1]);
                mouseMove(editor, (a.x + b.x) / 2, (a.y + b.y) / 2);
                mouseMove(editor, b.x, b.y);
                return b;
            }
            return a;
        }

        function commits() {
            return app.log.filter(entry => entry.startsWith("commit("));
        }

        function init() {
            failOnWarning(/TypeError/);
            app.editor.hasPhoto = true;
            app.editor.start({});
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            waitForItemPolished(panel, Waits.limit);
        }

        function test_pressOnEmptySpotAddsAndDrags() {
            const editor = curveEditor();
            compare(editor.points, [[0, 0], [1, 1]]);
            const end = press(editor, [0.25, 0.6], [0.3, 0.75]);
            compare(editor.points.length, 3);
            fuzzyCompare(editor.points[1][0], 0.3, 0.01);
            fuzzyCompare(editor.points[1][1], 0.75, 0.01);
            compare(commits(), []);
            mouseRelease(editor, end.x, end.y);
            compare(commits(), ["commit(Tone Curve)"]);
            compare(app.editor.steps, ["Tone Curve"]);
            compare(editor.dragging, -1);
        }

        function test_dragLimits_data() {
            return [
                { tag: "first point only rises", from: [0, 0], to: [0.3, 0.2], index: 0, point: [0, 0.2] },
                { tag: "last point only falls", from: [0.985, 0.985], to: [0.6, 0.7], index: 2, point: [1, 0.7] },
                { tag: "inner stops short on the left", from: [0.5, 0.5], to: [0, 0.5], index: 1, point: [0.02, 0.5] },
                { tag: "inner stops short on the right", from: [0.5, 0.5], to: [1, 0.4], index: 1, point: [0.98, 0.4] }
            ];
        }

        function test_dragLimits(data) {
            app.editor.start({ curves: { rgb: [[0, 0], [0.5, 0.5], [1, 1]] } });
            const editor = curveEditor();
            const end = press(editor, data.from, data.to);
            const point = editor.points[data.index];
            fuzzyCompare(point[0], data.point[0], 0.004);
            fuzzyCompare(point[1], data.point[1], 0.004);
            compare(editor.points.length, 3);
            mouseRelease(editor, end.x, end.y);
            compare(app.editor.steps, ["Tone Curve"]);
        }

        function test_doubleClick_data() {
            return [
                { tag: "inner point goes", spot: [0.5, 0.4], points: [[0, 0], [1, 1]], steps: ["Tone Curve"] },
                { tag: "end point stays", spot: [1, 1], points: [[0, 0], [0.5, 0.4], [1, 1]], steps: [] },
                { tag: "empty spot adds and takes away", spot: [0.8, 0.2], points: [[0, 0], [0.5, 0.4], [1, 1]], steps: ["Tone Curve", "Tone Curve"] }
            ];
        }

        function test_doubleClick(data) {
            app.editor.start({ curves: { rgb: [[0, 0], [0.5, 0.4], [1, 1]] } });
            const editor = curveEditor();
            const spot = at(editor, data.spot[0], data.spot[1]);
            mouseDoubleClickSequence(editor, spot.x, spot.y);
            compare(app.editor.curves.rgb, data.points);
            compare(editor.points, data.points);
            compare(app.editor.steps, data.steps);
        }

        function test_rgbCurveFollowsTheSamples() {
            const editor = curveEditor();
            const surface = named("curveSurface", editor);
            const column = Math.round(surface.width * 24 / 64);
            // The line is smoothed: some pixel of the column near y is close to the tint.
            const lit = y => {
                const data = surface.getContext("2d").getImageData(column, Math.round(y) - 2, 1, 5).data;
                for (let k = 0; k < 5; ++k) {
                    const off = Math.abs(data[4 * k] / 255 - editor.tint.r) + Math.abs(data[4 * k + 1] / 255 - editor.tint.g)
                        + Math.abs(data[4 * k + 2] / 255 - editor.tint.b);
                    if (data[4 * k + 3] > 0 && off < 0.6)
                        return true;
                }
                return false;
            };
            const diagonal = surface.height * (1 - 24 / 64);
            tryVerify(() => lit(diagonal), Waits.limit);
            app.editor.setValue("paraLights", 60);
            const bent = surface.height * (1 - app.editor.curveSamples("rgb", 65)[24]);
            verify(diagonal - bent > 10);
            tryVerify(() => lit(bent), Waits.limit);
            verify(!lit(diagonal));
            compare(editor.points, [[0, 0], [1, 1]]);
        }

        function test_wheelPicks_data() {
            // 96 px across: radius 45 around (48, 48).
            return [
                { tag: "centre", x: 48, y: 48, hue: 0, strength: 0 },
                { tag: "rim below", x: 48, y: 93, hue: 90, strength: 100 },
                { tag: "left", x: 30, y: 48, hue: 180, strength: 40 },
                { tag: "corner", x: 0, y: 0, hue: 225, strength: 100 },
                { tag: "edge right", x: 95, y: 48, hue: 0, strength: 100 }
            ];
        }

        function test_wheelPicks(data) {
            const wheel = createTemporaryObject(wheelComponent, root);
            const spy = createTemporaryObject(spyComponent, test, { target: wheel });
            mousePress(wheel, data.x, data.y);
            compare(spy.count, 1);
            const hue = spy.signalArguments[0][0];
            const strength = spy.signalArguments[0][1];
            fuzzyCompare(hue, data.hue, 1e-9);
            fuzzyCompare(strength, data.strength, 1e-9);
            mouseRelease(wheel, data.x, data.y);
            const marker = named("wheelMarker", wheel);
            tryVerify(() => Math.abs(marker.x + 7 - (48 + Math.cos(hue * Math.PI / 180) * strength / 100 * 45)) < 0.01, Waits.limit);
            tryVerify(() => Math.abs(marker.y + 7 - (48 + Math.sin(hue * Math.PI / 180) * strength / 100 * 45)) < 0.01, Waits.limit);
            compare(marker.color.a, strength > 0 ? 1 : 0);
        }

        function test_gradeWheelSetsHueThenStrength() {
            const wheel = named("gradeWheel_Shadow", open("colorGradingSection"));
            mousePress(wheel, 10, wheel.height / 2);
            verify(app.editor.values.cgShadowSat > 50);
            const calls = app.log.filter(entry => entry.startsWith("setValue("));
            compare(calls.length, 2);
            verify(calls[0].startsWith("setValue(cgShadowHue,"));
            verify(calls[1].startsWith("setValue(cgShadowSat,"));
            compare(commits(), []);
            mouseRelease(wheel, 10, wheel.height / 2);
            compare(commits(), ["commit(Color Grading)"]);
            compare(app.editor.steps, ["Color Grading"]);
        }

        function test_wheelNeverGivesAFullTurn() {
            const wheel = createTemporaryObject(wheelComponent, root);
            const spy = createTemporaryObject(spyComponent, test, { target: wheel });
            // A hair above three o'clock: the angle rounds to -0.0000… degrees.
            wheel.pick(wheel.width, wheel.height / 2 - 1e-14);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], 0);
        }

        function test_wheelDoubleClickResets() {
            const wheel = named("gradeWheel_Mid", open("colorGradingSection"));
            mouseDoubleClickSequence(wheel, 20, 30);
            compare(app.editor.values.cgMidHue, 0);
            compare(app.editor.values.cgMidSat, 0);
            compare(app.log.slice(-4), ["setValue(cgMidHue,0)", "setValue(cgMidSat,0)", "commit(Color Grading)", "commit(Color Grading)"]);
            compare(app.editor.steps, ["Color Grading", "Color Grading"]);
        }

        function test_lightness_data() {
            return [
                { tag: "rounds up", value: 11.6, tip: "Shadows luminance: 12" },
                { tag: "half rounds upward", value: -12.5, tip: "Shadows luminance: -12" }
            ];
        }

        function test_lightness(data) {
            app.editor.start({ values: { cgShadowLum: data.value } });
            const slider = named("gradeLuminance_Shadow", open("colorGradingSection"));
            compare(slider.value, data.value);
            compare(slider.tip, data.tip);
            // A double-click returns it to the middle.
            mouseDoubleClickSequence(slider, slider.width / 4, slider.height / 2);
            compare(app.editor.values.cgShadowLum, 0);
            compare(app.editor.steps.slice(-1), ["Color Grading"]);
        }

        function test_lightnessDragStoresOneStep() {
            const slider = named("gradeLuminance_High", open("colorGradingSection"));
            const x = slider.width / 2;
            mousePress(slider, x, 10);
            mouseMove(slider, x + 10, 10);
            mouseMove(slider, x + 17, 10);
            compare(app.editor.steps, []);
            mouseRelease(slider, x + 17, 10);
            verify(app.editor.values.cgHighLum > 0);
            compare(app.editor.steps, ["Color Grading"]);
        }

        function test_curveReset_data() {
            return [
                { tag: "straight", channel: "red", curves: {}, enabled: false },
                { tag: "end raised", channel: "red", curves: { red: [[0, 0.1], [1, 1]] }, enabled: true },
                { tag: "three points", channel: "red", curves: { red: [[0, 0], [0.5, 0.5], [1, 1]] }, enabled: true },
                { tag: "other channel bent", channel: "rgb", curves: { red: [[0, 0], [0.5, 0.6], [1, 1]] }, enabled: false }
            ];
        }

        function test_curveReset(data) {
            app.editor.start({ curves: data.curves });
            const section = open("toneCurveSection");
            mouseClick(named("tab_" + data.channel, section));
            const reset = named("curveReset", section);
            compare(reset.enabled, data.enabled);
            if (!data.enabled)
                return;
            app.editor.curves = Object.assign({}, app.editor.curves, { green: [[0, 0.2], [1, 1]] });
            mouseClick(reset);
            compare(app.editor.curves.red, [[0, 0], [1, 1]]);
            compare(app.editor.curves.green, [[0, 0.2], [1, 1]]);
            compare(app.editor.steps, ["Reset Curve"]);
            verify(!reset.enabled);
        }

        function test_blackAndWhiteMixesLuminance() {
            const section = open("colorMixerSection");
            mouseClick(named("tab_hue", section));
            mouseClick(named("mixerTarget", section));
            compare(panel.tat, "hue");
            app.editor.setValue("blackWhite", 1);
            tryVerify(() => named("tab_hue", section) === null, Waits.limit);
            const only = named("tab_luminance", section);
            compare(only.text, "Black & White mix");
            compare(panel.tat, "luminance");
            const row = named("mixerRow_0", section);
            dragRow(row, 20);
            verify(app.editor.mixer[0].luminance > 0);
            verify(app.log.some(entry => entry.startsWith("setMixerValue(0,luminance,")));
            app.editor.setValue("blackWhite", 0);
            tryVerify(() => named("tab_hue", section) !== null, Waits.limit);
            compare(named("tab_luminance", section).text, "Luminance");
            verify(Qt.colorEqual(named("tab_luminance", section).color, "white"));
        }

        function test_mixerTargetFollowsTheTabs() {
            const section = open("colorMixerSection");
            panel.toggleTat("curve");
            mouseClick(named("tab_hue", section));
            compare(panel.tat, "curve");
            mouseClick(named("mixerTarget", section));
            compare(panel.tat, "hue");
            mouseClick(named("tab_saturation", section));
            compare(panel.tat, "saturation");
            mouseClick(named("mixerTarget", section));
            compare(panel.tat, "");
        }

        function dragRow(slider, dx) {
            const track = named("sliderTrack", slider);
            const handle = named("sliderHandle", slider);
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            mouseMove(track, x + dx / 2, track.height / 2);
            mouseMove(track, x + dx, track.height / 2);
            mouseRelease(track, x + dx, track.height / 2);
        }

        function test_mixerRowSurvivesANewList() {
            const section = open("colorMixerSection");
            const row = named("mixerRow_2", section);
            compare(row.label, "Yellow");
            const track = named("sliderTrack", row);
            const x = named("sliderHandle", row).x + 4;
            mousePress(track, x, track.height / 2);
            mouseMove(track, x + 12, track.height / 2);
            mouseMove(track, x + 24, track.height / 2);
            verify(app.editor.mixer[2].saturation > 0);
            compare(named("mixerRow_2", section), row);
            verify(track.pressed);
            mouseRelease(track, x + 24, track.height / 2);
            compare(commits(), ["commit(Colour Mixer)"]);
            compare(app.editor.steps, ["Colour Mixer"]);
            compare(row.value, app.editor.mixer[2].saturation);
        }

        function test_mixerTracks_data() {
            return [
                { tag: "hue", tab: "hue", colors: ["#5aad6a", "#4c8cd8"] },
                { tag: "saturation", tab: "saturation", colors: ["#808080", "#49b3b3"] },
                { tag: "luminance", tab: "luminance", colors: [Qt.darker("#49b3b3", 2.6), Qt.lighter("#49b3b3", 1.7)] }
            ];
        }

        function test_mixerTracks(data) {
            const section = open("colorMixerSection");
            mouseClick(named("tab_" + data.tab, section));
            const aqua = named("mixerRow_4", section);
            compare(aqua.label, "Aqua");
            verify(Qt.colorEqual(aqua.trackColors[0], data.colors[0]));
            verify(Qt.colorEqual(aqua.trackColors[1], data.colors[1]));
        }

        function test_shortMixerListLeavesRowsEmpty() {
            app.editor.mixer = app.editor.mixer.slice(0, 3);
            const section = open("colorMixerSection");
            compare(named("mixerRow_2", section).label, "Yellow");
            compare(named("mixerRow_5", section).label, "");
            compare(named("mixerRow_5", section).value, 0);
        }

        function test_blendingReturnsToFifty() {
            app.editor.start({ values: { cgBlending: 70 } });
            const section = open("colorGradingSection");
            const blending = find(section, i => i.editorRow !== undefined && i.label === "Blending");
            compare(blending.value, 70);
            mouseDoubleClickSequence(named("sliderLabel", blending));
            compare(app.editor.values.cgBlending, 50);
            compare(app.editor.steps, ["Blending"]);
        }

        function test_withoutPhotographNothingMoves() {
            app.editor.hasPhoto = false;
            const editor = curveEditor();
            const spot = at(editor, 0.3, 0.6);
            mouseClick(editor, spot.x, spot.y);
            const wheel = named("gradeWheel_Shadow", open("colorGradingSection"));
            mouseClick(wheel, 10, 10);
            compare(wheel.opacity, 0.4);
            compare(app.log, []);
        }
    }

    Component {
        id: wheelComponent

        ColorWheel {
            id: wheel

            width: 96
            height: 96
            onMoved: (h, s) => {
                wheel.hue = h;
                wheel.strength = s;
            }
        }
    }

    Component {
        id: spyComponent

        SignalSpy {
            signalName: "moved"
        }
    }
}
