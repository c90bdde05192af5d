import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The curve editor and the grade wheels driving the real editor controller
// on a temporary project with a drawn photograph.
Item {
    id: root

    width: 400
    height: 1600

    LiveEditorRig {
        id: editorRig
    }

    QtObject {
        id: app

        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 0
        }
        property QtObject editor: editorRig.editor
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

        name: "EditorCurvesLive"
        when: windowShown

        function named(name, within) {
            return findChild(within ?? panel, name);
        }

        function labels() {
            return app.editor.history.map(entry => entry.label);
        }

        function open(sectionName) {
            const section = named(sectionName);
            section.open = true;
            tryVerify(() => !section.gliding, Waits.limit);
            tryVerify(() => LaidOut.whole(isPolishScheduled, section), 20000, "laid out");
            return section;
        }

        function initTestCase() {
            verify(editorRig.addPhoto());
        }

        function init() {
            failOnWarning(/TypeError/);
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function test_curveDragStoresOneStep() {
            const section = open("toneCurveSection");
            const editor = named("curveSurface", section).parent;
            const before = labels().length;
            mousePress(editor, editor.width * 0.3, editor.height * 0.6);
            mouseMove(editor, editor.width * 0.32, editor.height * 0.5);
            mouseMove(editor, editor.width * 0.35, editor.height * 0.4);
            mouseRelease(editor, editor.width * 0.35, editor.height * 0.4);
            const points = app.editor.curvePoints("rgb");
            compare(points.length, 3);
            fuzzyCompare(points[1][0], 0.35, 0.01);
            fuzzyCompare(points[1][1], 0.6, 0.01);
            compare(editor.points, points);
            compare(labels().length, before + 1);
            compare(labels()[0], "Tone Curve");
            verify(named("curveReset", section).enabled);
            mouseClick(named("curveReset", section));
            compare(app.editor.curvePoints("rgb"), [[0, 0], [1, 1]]);
            compare(labels()[0], "Reset Curve");
        }

        function test_wheelDragStoresOneStep() {
            const section = open("colorGradingSection");
            const wheel = named("gradeWheel_High", section);
            const before = labels().length;
            mousePress(wheel, wheel.width / 2, wheel.height / 2 + 10);
            mouseMove(wheel, wheel.width / 2 - 10, wheel.height / 2 + 20);
            mouseMove(wheel, wheel.width / 2 - 20, wheel.height / 2 + 20);
            mouseRelease(wheel, wheel.width / 2 - 20, wheel.height / 2 + 20);
            fuzzyCompare(app.editor.values.cgHighHue, 135, 1);
            verify(app.editor.values.cgHighSat > 50);
            compare(labels().length, before + 1);
            compare(labels()[0], "Color Grading");
        }

        function test_gradingResetBringsBlendingBack() {
            const section = open("colorGradingSection");
            app.editor.setValue("cgBlending", 80);
            app.editor.setValue("cgMidSat", 40);
            app.editor.commit("Color Grading");
            const mark = named("panelReset", section);
            tryVerify(() => mark.visible, Waits.limit);
            mouseClick(mark);
            compare(labels()[0], "Reset Color Grading");
            compare(app.editor.values.cgBlending, 50);
            compare(app.editor.values.cgMidSat, 0);
        }
    }
}
