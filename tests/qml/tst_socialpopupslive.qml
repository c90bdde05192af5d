import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The designs gallery and the photo style pop-up on the real application
// controller with a temporary project of three drawn photographs.
Item {
    id: root

    // The pop-ups find the controller by this name, as the context property.
    readonly property QtObject app: rig.app

    width: 1200
    height: 800

    LiveAppRig {
        id: rig
    }

    CarouselDesignsPopup {
        id: gallery
    }

    SocialLookPopup {
        id: look
    }

    TestCase {
        name: "SocialPopupsLive"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
            verify(rig.addPhotos(3));
        }

        // A new carousel of two slides, with every photograph selected.
        function openCarousel() {
            app.photos.selectAll();
            verify(app.social.create("carousel", "Trip", "portrait", 2) !== "");
        }

        function cleanup() {
            gallery.close();
            look.close();
            tryCompare(gallery, "visible", false, Waits.limit);
            tryCompare(look, "visible", false, Waits.limit);
        }

        function typeInto(box, text) {
            mouseClick(box);
            box.selectAll();
            if (text === "")
                keyClick(Qt.Key_Backspace);
            for (const ch of text)
                keyClick(ch);
        }

        function idsFor(search) {
            typeInto(findChild(gallery.contentItem, "designSearch"), search);
            compare(gallery.query, search);
            return gallery.items.map(design => design.id);
        }

        function test_wordsMatchInAnyOrderAndCase() {
            gallery.open();
            tryCompare(gallery, "opened", true, Waits.limit);
            const ids = idsFor("NOIR story");
            verify(ids.length > 0);
            verify(ids.length < app.social.designCount);
            for (const design of gallery.items)
                verify(/noir/i.test(design.name) && /story/i.test(design.name + " " + design.category), design.name);
            compare(idsFor("story noir"), ids);
            idsFor("");
            compare(gallery.items.length, app.social.designCount);
        }

        function test_applyingCommitsOneStep() {
            openCarousel();
            gallery.open();
            tryCompare(gallery, "opened", true, Waits.limit);
            const flow = findChild(gallery.contentItem, "designFlow");
            // The cards are made between frames: click one once it is whole.
            tryVerify(() => {
                const place = findChild(flow, "cardPlace");
                return place !== null && place.status === Loader.Ready;
            }, Waits.limit);
            const card = findChild(flow, "cardPlace").item;
            compare(card.objectName, "designCard");
            mouseClick(card);
            tryVerify(() => findChild(gallery.contentItem, "designWarning").visible, Waits.limit);
            mouseClick(findChild(gallery.contentItem, "applyDesign"));
            tryCompare(gallery, "visible", false, Waits.limit);
            compare(rig.lastStep(), "Apply Design");
            compare(app.social.current.slides, card.design.slides);
        }

        function test_applyToAllGivesEveryFrameTheLook() {
            openCarousel();
            verify(app.social.applyDesign(app.social.designs("Photo Dump", "")[0].id));
            const steps = rig.steps();
            look.open();
            tryCompare(look, "opened", true, Waits.limit);
            typeInto(findChild(findChild(look.contentItem, "cornersField"), "numberInput"), "40");
            keyClick(Qt.Key_Return);
            typeInto(findChild(findChild(look.contentItem, "borderField"), "numberInput"), "2");
            mouseClick(findChild(look.contentItem, "restyleButton"));
            compare(rig.lastStep(), "Frame Style");
            compare(rig.steps(), steps + 1);
            compare([app.social.radiusPx, app.social.borderPx], [40, 2]);
            verify(look.opened);
        }
    }
}
