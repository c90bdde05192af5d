import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The histogram, the capture facts and the Basic section driving the real
// editor controller on photographs that carry capture facts.
Item {
    id: root

    width: 400
    height: 1400

    LiveShotRig {
        id: rig
    }

    QtObject {
        id: app

        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 0
        }
        property QtObject editor: rig.editor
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

        name: "EditorSectionsLive"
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

        function temperatureRow() {
            return find(named("basicSection"), i => i.editorRow !== undefined && i.name === "temperature");
        }

        function init() {
            failOnWarning(/TypeError/);
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function test_histogramDragStoresOneStep() {
            verify(rig.addTaggedJpeg());
            tryVerify(() => app.editor.histogram.r !== undefined, 30000);
            const zones = named("histogramZones");
            const area = named("histogramDrag");
            const before = rig.steps();
            // The exposure strip, a tenth of the width to the right: about a stop.
            const x = Math.round(zones.width / 2);
            const dx = Math.round(zones.width / 10);
            mousePress(area, x, 20);
            mouseMove(area, x + dx / 2, 20);
            mouseMove(area, x + dx, 20);
            mouseRelease(area, x + dx, 20);
            fuzzyCompare(app.editor.values.exposure, dx / (zones.width / 2) * 5, 1e-6);
            compare(rig.steps(), before + 1);
            compare(rig.lastLabel(), "Exposure");
            // A press and release in place stores nothing.
            mouseClick(area, x, 20);
            compare(rig.steps(), before + 1);
        }

        function test_jpegShowsItsCaptureFacts() {
            verify(rig.addTaggedJpeg());
            compare(["iso", "focal", "aperture", "shutter"].map(k => named("shot_" + k).text), ["ISO 400", "50 mm", "f / 2.8", "1/250 sec"]);
            verify(!named("rawSummary").visible);
            compare(temperatureRow().label, "Temp");
        }

        function test_tungstenOnJpeg() {
            verify(rig.addTaggedJpeg());
            const chip = named("wbChip");
            compare(chip.text, "As Shot \u21d5");
            const menu = findChild(chip, "wbMenu");
            mouseClick(chip);
            tryVerify(() => menu.opened, Waits.limit);
            const before = rig.steps();
            mouseClick(menu.itemAt(6));
            fuzzyCompare(app.editor.values.temperature, -86.25, 0.01);
            compare(app.editor.values.tint, 0);
            compare(chip.text, "Custom \u21d5");
            compare(rig.steps(), before + 1);
            compare(rig.lastLabel(), "White Balance");
        }

        function test_rawReadsKelvin() {
            verify(rig.addRaw());
            tryVerify(() => app.editor.rawInfo.isRaw === true, Waits.limit);
            const row = temperatureRow();
            const number = named("sliderValue", row);
            compare(row.label, "Temp (K)");
            compare(number.text, "5500 K");
            app.editor.setValue("temperature", 1);
            compare(number.text, "5560 K");
            app.editor.setValue("temperature", 100);
            compare(number.text, "60000 K");
            app.editor.setValue("temperature", 0);
            const summary = named("rawSummary");
            verify(summary.visible);
            compare(summary.text, "ISO 400  \u00b7  50 mm  \u00b7  f/2.8  \u00b7  1/250 s");
        }
    }
}
