import QtQuick
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 600
    height: 300

    Toast {
        id: toast

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }

    Component {
        id: freeToast

        Toast {}
    }

    TestCase {
        name: "Toast"
        when: windowShown

        readonly property var timer: findChild(toast, "toastTimer")
        readonly property var label: findChild(toast, "toastText")
        readonly property var dot: findChild(toast, "toastDot")

        function init() {
            timer.stop();
            toast.opacity = 0;
            tryCompare(toast, "visible", false, Waits.limit);
        }

        function test_hiddenAtFirst() {
            compare(toast.opacity, 0);
            verify(!toast.visible);
            compare(toast.z, 100);
        }

        function test_kinds_data() {
            return [
                { tag: "message", error: undefined, isError: false, interval: 3500 },
                { tag: "error", error: true, isError: true, interval: 7000 },
                { tag: "one is not an error", error: 1, isError: false, interval: 3500 },
                { tag: "text is not an error", error: "true", isError: false, interval: 3500 }
            ];
        }

        function test_kinds(data) {
            toast.show("Saved “Wedding”.", data.error);
            compare(toast.isError, data.isError);
            compare(label.text, "Saved “Wedding”.");
            compare(timer.interval, data.interval);
            verify(timer.running);
            verify(!timer.repeat);
            tryCompare(toast, "opacity", 1, Waits.limit);
            compare(toast.border.color, data.isError ? Theme.danger : Theme.lineStrong);
            compare(dot.color, data.isError ? Theme.danger : Theme.accent);
            timer.triggered();
            tryCompare(toast, "visible", false, Waits.limit);
        }

        function test_newMessageReplaces_data() {
            return [
                { tag: "error after message", first: false, second: true, interval: 7000 },
                { tag: "message after error", first: true, second: false, interval: 3500 }
            ];
        }

        function test_newMessageReplaces(data) {
            toast.show("First", data.first);
            tryCompare(toast, "opacity", 1, Waits.limit);
            // A stopped timer shows that the second message starts its own time.
            timer.stop();
            toast.show("Second", data.second);
            compare(label.text, "Second");
            compare(toast.isError, data.second);
            compare(timer.interval, data.interval);
            verify(timer.running);
            verify(toast.visible);
        }

        function test_showStopsAFadeOut() {
            toast.show("First");
            tryCompare(toast, "opacity", 1, Waits.limit);
            timer.triggered();
            tryVerify(() => toast.opacity < 1, Waits.limit);
            toast.show("Second");
            tryCompare(toast, "opacity", 1, Waits.limit);
            verify(toast.visible);
        }

        function test_tapHides() {
            toast.show("Tap me");
            tryCompare(toast, "opacity", 1, Waits.limit);
            mouseClick(toast);
            tryCompare(toast, "visible", false, Waits.limit);
            timer.triggered();
            compare(toast.opacity, 0);
        }

        function test_width() {
            toast.show("Short");
            compare(toast.width, label.implicitWidth + 44);
            compare(label.x, 26);
            compare(label.width, toast.width - 40);
            compare(toast.height, label.height + 20);
            compare(label.lineCount, 1);
            compare(label.textFormat, Text.PlainText);
            toast.show("A long message ".repeat(20));
            compare(toast.width, root.width - 80);
            verify(label.lineCount > 1);
            compare(toast.height, label.height + 20);
            verify(toast.height > 2 * label.font.pixelSize + 20);
        }

        function test_widthWithoutParent() {
            const free = freeToast.createObject(null);
            free.show("A long message ".repeat(60));
            compare(free.width, 600);
            free.destroy();
        }
    }
}
