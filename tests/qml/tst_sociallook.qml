import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The photo style pop-up against a stand-in social controller that records
// every write of a photo-style value.
Item {
    id: root

    width: 800
    height: 700

    AppStandIn {
        id: app
    }

    SocialLookPopup {
        id: look
    }

    TestCase {
        name: "SocialLook"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError|ReferenceError/);
            app.reset();
            look.open();
            tryCompare(look, "opened", true, Waits.limit);
        }

        function cleanup() {
            look.close();
            tryCompare(look, "visible", false, Waits.limit);
        }

        function part(name, within) {
            const item = findChild(within ?? look.contentItem, name);
            verify(item, name);
            return item;
        }

        // Replaces the box's text as a user would and, unless told not to,
        // finishes the edit with Return.
        function typeInto(box, text, finish) {
            mouseClick(box);
            box.selectAll();
            if (text === "")
                keyClick(Qt.Key_Backspace);
            for (const ch of text)
                keyClick(ch);
            if (finish ?? true)
                keyClick(Qt.Key_Return);
        }

        function test_numbers_data() {
            return [
                { tag: "margin below range", field: "marginField", typed: "-5", written: ["marginPx=0"], shown: "0" },
                { tag: "corners above range", field: "cornersField", typed: "450", written: ["radiusPx=400"], shown: "400" },
                { tag: "border with comma", field: "borderField", typed: "2,5", written: ["borderPx=2.5"], shown: "2.5" },
                { tag: "spacing keeps decimals", field: "spacingField", typed: "12.4", written: ["spacingPx=12.4"], shown: "12" },
                { tag: "empty box", field: "marginField", typed: "", written: ["marginPx=0"], shown: "0" },
                { tag: "not a number", field: "marginField", typed: "12px", written: [], shown: "24" },
                { tag: "same value", field: "spacingField", typed: "12", written: [], shown: "12" }
            ];
        }

        function test_numbers(data) {
            const box = part("numberInput", part(data.field));
            typeInto(box, data.typed);
            compare(app.social.looksWritten, data.written);
            compare(box.text, data.shown);
        }

        function test_colour_data() {
            return [
                { tag: "upper case", typed: "#ABCDEF", written: ["borderColor=#abcdef"], shown: "#abcdef" },
                { tag: "short form", typed: "#abc", written: [], shown: "#ffffff" }
            ];
        }

        function test_colour(data) {
            const box = part("colorInput", part("borderColorField"));
            typeInto(box, data.typed);
            compare(app.social.looksWritten, data.written);
            compare(box.text, data.shown);
        }

        function test_fieldsFollowTheController() {
            app.social.radiusPx = 36;
            app.social.borderColor = "#1c1c1c";
            compare(part("numberInput", part("cornersField")).text, "36");
            compare(part("colorInput", part("borderColorField")).text, "#1c1c1c");
        }

        function test_applyToAllRestylesOnceAndStays() {
            // An edit in progress is finished by the click, before the restyle.
            typeInto(part("numberInput", part("cornersField")), "20", false);
            mouseClick(part("restyleButton"));
            compare(app.social.looksWritten, ["radiusPx=20"]);
            compare(app.log.filter(line => line === "social.restyle()").length, 1);
            verify(look.opened);
        }

        function test_closing_data() {
            return [
                { tag: "click beside", how: "outside", open: true },
                { tag: "Escape", how: "escape", open: false },
                { tag: "Done", how: "done", open: false }
            ];
        }

        function test_closing(data) {
            if (data.how === "outside")
                mouseClick(root, 5, 5);
            else if (data.how === "escape")
                keyClick(Qt.Key_Escape);
            else
                mouseClick(part("doneButton"));
            tryCompare(look, "visible", data.open, Waits.limit);
            compare(app.log.filter(line => line === "social.restyle()").length, 0);
        }
    }
}
