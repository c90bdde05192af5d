import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The slide strip and the slide layouts pop-up in the stand-in designer page,
// on the real application controller with a temporary project of drawn
// photographs and the real canvas pictures.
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
        name: "SlideStripLive"
        when: windowShown

        function cell(i) {
            return findChild(host.strip, "slideCell" + i);
        }

        function gridCell(i) {
            const grid = findChild(host.layoutsPopup.contentItem, "slideLayoutGrid");
            let found = null;
            tryVerify(() => (found = findChild(grid, "layoutCell" + i)) !== null, Waits.limit);
            return found;
        }

        // The colour in the middle of the slide's cell, as drawn on screen.
        function shownColour(i) {
            const frame = findChild(cell(i), "slideFrame");
            const centre = frame.mapToItem(host.strip, frame.width / 2, frame.height / 2);
            return grabImage(host.strip).pixel(Math.round(centre.x), Math.round(centre.y));
        }

        function near(colour, expected) {
            return (colour.r - expected.r) ** 2 + (colour.g - expected.g) ** 2 + (colour.b - expected.b) ** 2 < 0.01;
        }

        function initTestCase() {
            verify(rig.app !== null);
            verify(rig.serveCanvas());
            verify(rig.addPhotos(3));
        }

        function init() {
            verify(app.social.create("carousel", "", "portrait", 3) !== "");
            compare(app.social.kind, "carousel");
            host.strip.slide = 0;
            host.log = [];
        }

        function cleanup() {
            host.layoutsPopup.close();
            tryCompare(host.layoutsPopup, "visible", false, Waits.limit);
            verify(app.social.remove());
        }

        function test_cellsShowTheirSlidesColour() {
            verify(rig.paintSlides(["#ff0000", "#00ff00", "#0000ff"]));
            compare(host.strip.source, app.album.spreads[0].thumb);
            const expected = [Qt.rgba(1, 0, 0, 1), Qt.rgba(0, 1, 0, 1), Qt.rgba(0, 0, 1, 1)];
            for (let i = 0; i < 3; ++i) {
                const picture = findChild(cell(i), "slidePicture");
                tryCompare(picture, "status", Image.Ready, Waits.limit);
                compare(String(picture.source), host.strip.source);
            }
            for (let i = 0; i < 3; ++i)
                tryVerify(() => near(shownColour(i), expected[i]), 5000, "slide " + (i + 1) + " shows " + shownColour(i));
        }

        function test_plusAddsASlide() {
            host.strip.slide = 1;
            host.log = [];
            const steps = rig.steps();
            mouseClick(findChild(host.strip, "addSlideButton"));
            compare(app.social.current.slides, 4);
            compare(rig.steps(), steps + 1);
            compare(rig.lastStep(), "Add Slide");
            compare(host.strip.slide, 1);
            compare(host.log, ["showSlide(2,1)"]);
            tryVerify(() => cell(3) !== null, Waits.limit);
        }

        function test_layoutsForASlideWithPhotographs() {
            app.photos.selectAll();
            compare(app.social.placeOnSlides(app.social.marginPx), 3);
            host.strip.slide = 1;
            mouseClick(findChild(host.bar, "slideLayoutButton"));
            const popup = host.layoutsPopup;
            tryCompare(popup, "opened", true, Waits.limit);
            compare(popup.slide, 1);
            verify(popup.items.length > 1);
            compare(findChild(popup.contentItem, "slideLayoutsSummary").text, popup.items.length + " layouts for 1 photograph, the least cropped first.");
            const steps = rig.steps();
            const chosen = popup.items[1].id;
            mouseClick(gridCell(1));
            compare(rig.steps(), steps + 1);
            compare(rig.lastStep(), "Slide Layout");
            compare(popup.currentId, chosen);
            // Choosing another slide in the strip leaves the window open on it.
            mouseClick(cell(2), 10, 20);
            compare(host.strip.slide, 2);
            verify(popup.visible);
            compare(popup.slide, 2);
            compare(popup.currentId, "");
            compare(host.log.slice(-1), ["showSlide(2,1)"]);
        }
    }
}
