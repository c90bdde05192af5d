import QtQuick
import QtQuick.Layouts
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 600
    height: 200

    ColumnLayout {
        id: column

        width: 500
        spacing: 0

        NoticeBar {
            id: notice

            text: "Brevolinta 0.3.0 is available: Faster imports and a new <b>export</b> dialog for every album and carousel."

            CButton {
                objectName: "whatsNew"
                text: "What's New"
            }

            CButton {
                objectName: "download"
                text: "Download"
                primary: true
            }

            CButton {
                objectName: "later"
                text: "Later"
                onClicked: notice.visible = false
            }
        }

        Rectangle {
            id: below

            Layout.fillWidth: true
            implicitHeight: 20
        }
    }

    TestCase {
        name: "NoticeBar"
        when: windowShown

        function init() {
            notice.visible = true;
            notice.warning = false;
            Theme.dark = true;
        }

        function test_layout() {
            compare(notice.width, 500);
            compare(notice.height, 38);
            const text = findChild(notice, "noticeText");
            const buttons = ["whatsNew", "download", "later"].map(n => findChild(notice, n));
            verify(text.truncated);
            compare(text.textFormat, Text.PlainText);
            compare(text.color, Theme.text);
            compare(text.font.pixelSize, Theme.fontSmall);
            compare(text.mapToItem(notice, 0, 0).x, Theme.padLarge);
            for (let i = 0; i < 3; ++i)
                compare(buttons[i].width, buttons[i].implicitWidth);
            fuzzyCompare(buttons[1].x, buttons[0].x + buttons[0].width + 8, 1);
            fuzzyCompare(buttons[2].x, buttons[1].x + buttons[1].width + 8, 1);
            const last = buttons[2];
            fuzzyCompare(last.mapToItem(notice, last.width, 0).x, 500 - Theme.padLarge, 1);
            fuzzyCompare(buttons[0].mapToItem(notice, 0, 0).x, text.mapToItem(notice, text.width, 0).x + 12, 1);
            const rule = findChild(notice, "noticeRule");
            compare(rule.width, 500);
            compare(rule.height, 1);
            compare(rule.y, 37);
            compare(rule.color, Theme.line);
        }

        function test_tint_data() {
            return [
                { tag: "accent dark", warning: false, dark: true, colour: () => Theme.accent, alpha: 0.16 },
                { tag: "accent light", warning: false, dark: false, colour: () => Theme.accent, alpha: 0.10 },
                { tag: "danger dark", warning: true, dark: true, colour: () => Theme.danger, alpha: 0.18 },
                { tag: "danger light", warning: true, dark: false, colour: () => Theme.danger, alpha: 0.10 }
            ];
        }

        function test_tint(data) {
            notice.warning = data.warning;
            Theme.dark = data.dark;
            const c = data.colour();
            compare(notice.color, Qt.rgba(c.r, c.g, c.b, data.alpha));
            Theme.dark = true;
        }

        function test_showAndDismiss() {
            compare(below.y, 38);
            mouseClick(findChild(notice, "later"));
            verify(!notice.visible);
            tryCompare(below, "y", 0, Waits.limit);
            notice.visible = true;
            tryCompare(below, "y", 38, Waits.limit);
        }
    }
}
