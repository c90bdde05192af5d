import QtQuick
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 720
    height: 400

    TestCase {
        name: "SplashContent"
        when: windowShown

        Component {
            id: splashComponent

            SplashContent {}
        }

        function test_version_data() {
            return [{ tag: "empty", version: "", text: "Version " }, { tag: "set", version: "0.2.16", text: "Version 0.2.16" }];
        }

        function test_version(data) {
            const splash = createTemporaryObject(splashComponent, root, { version: data.version });
            compare(splash.implicitWidth, 720);
            compare(splash.implicitHeight, 400);
            const line = findChild(splash, "splashVersion");
            compare(line.text, data.text);
            compare(line.x + line.width, 720 - 28);
            compare(line.y, 400 - 38);
        }

        function test_descriptionWraps() {
            const splash = createTemporaryObject(splashComponent, root, { width: 720, height: 400 });
            const description = findChild(splash, "splashDescription");
            compare(description.width, 380);
            verify(description.lineCount > 2);
            splash.width = 600;
            compare(description.width, 260);
        }

        function test_sweepRestartsFromStart() {
            const splash = createTemporaryObject(splashComponent, root, { width: 720, height: 400 });
            const sweep = findChild(splash, "splashSweep");
            compare(sweep.width, 180);
            compare(sweep.height, 3);
            tryVerify(() => sweep.x > 0, Waits.limit);
            splash.running = false;
            const stopped = sweep.x;
            verify(stopped > -180);
            splash.running = true;
            tryVerify(() => sweep.x < stopped, Waits.limit);
        }
    }
}
