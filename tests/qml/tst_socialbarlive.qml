import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The carousel tool bar and the new carousel dialog in the stand-in designer
// page, on the real application controller with a temporary project of drawn
// photographs.
Item {
    id: root

    // The host's tools find the controller by this name, as the context property.
    readonly property QtObject app: rig.app

    width: 1300
    height: 800

    LiveAppRig {
        id: rig
    }

    SocialHost {
        id: host

        anchors.fill: parent
    }

    TestCase {
        name: "SocialBarLive"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
            verify(rig.serveCanvas());
            verify(rig.addPhotos(5));
            compare(app.photos.count, 5);
        }

        function cleanup() {
            host.dialog.close();
            tryCompare(host.dialog, "visible", false, Waits.limit);
        }

        function part(name) {
            const item = findChild(host.dialog.contentItem, name) ?? findChild(host.bar, name);
            verify(item, name);
            return item;
        }

        function type(text) {
            for (const ch of text)
                keyClick(ch);
        }

        function test_1_createMakesTheFirstCarousel() {
            app.photos.clearSelection();
            host.dialog.openFor("carousel", false);
            tryCompare(host.dialog, "opened", true, Waits.limit);
            verify(!host.dialog.autoFill);
            mouseClick(part("createCarouselButton"));
            tryCompare(host.dialog, "visible", false, Waits.limit);
            compare(app.social.kind, "carousel");
            compare(app.social.current.name, "Carousel 1");
            compare(app.undoText, "Undo New Carousel");
            verify(host.bar.visible);
            tryCompare(part("documentPicker"), "displayText", "Carousel 1", Waits.limit);
            compare(part("presetPicker").currentValue, "portrait");
            compare(host.bar.slides, 5);
        }

        function test_2_slideCountAddsASlide() {
            const input = findChild(part("slideCount"), "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            type("6");
            keyClick(Qt.Key_Return);
            compare(app.social.current.slides, 6);
            compare(host.bar.slides, 6);
            compare(rig.lastStep(), "Number of Slides");
            compare(input.text, "6");
        }

        function test_3_fillingNamesInAStepOfItsOwn() {
            app.photos.select(0, false, false);
            app.photos.select(4, false, true);
            compare(app.photos.selectedCount, 5);
            mouseClick(part("newButton"));
            tryCompare(host.dialog, "opened", true, Waits.limit);
            verify(host.dialog.autoFill);
            type("Road Trip");
            mouseClick(part("createCarouselButton"));
            tryCompare(host.dialog, "visible", false, Waits.limit);
            compare(app.social.current.name, "Road Trip");
            compare(app.social.current.photoCount, 5);
            compare(rig.lastStep(), "Rename");
            app.undo();
            compare(app.social.current.name, "Carousel 2");
            compare(rig.lastStep(), "Auto Build Carousel");
            tryCompare(part("documentPicker"), "displayText", "Carousel 2", Waits.limit);
        }
    }
}
