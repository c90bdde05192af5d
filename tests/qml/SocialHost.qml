import QtQuick
import Brevolinta

// Stands in for the designer page in carousel mode: places the carousel
// tools, binds them as the page does and answers their requests. What the
// page would do beyond them lands in `log`, in order.
Item {
    id: host

    property alias bar: bar
    property alias dialog: dialog
    property alias strip: strip
    property alias layoutsPopup: layoutsPopup
    // Placed where the page has its canvas (screenshots give a real one).
    property alias canvas: canvasLoader.sourceComponent
    property var log: []

    signal socialExportRequested(string format, bool archive)

    function record(entry) {
        log = log.concat([entry]);
    }

    function showSlide(slide, count) {
        record("showSlide(" + slide + "," + count + ")");
    }

    SocialBar {
        id: bar

        x: Theme.pad
        width: host.width - 2 * Theme.pad
        visible: app.social.kind === "carousel"
        mode: "carousel"
        slide: strip.slide
        onNewRequested: dialog.openFor("carousel", false)
        onRenameRequested: dialog.openFor("carousel", true)
        onDesignsRequested: host.record("designs")
        onLayoutsRequested: {
            host.record("layouts(" + strip.slide + ")");
            layoutsPopup.openFor(strip.slide);
        }
        onLookRequested: host.record("look")
        onExportRequested: (format, archive) => host.socialExportRequested(format, archive)
    }

    Loader {
        id: canvasLoader

        anchors.top: bar.bottom
        anchors.topMargin: 10
        anchors.bottom: strip.top
        width: host.width
    }

    SlideStrip {
        id: strip

        anchors.bottom: host.bottom
        width: host.width
        height: host.height < 760 ? 100 : 128
        visible: app.social.kind === "carousel"
        onSlideChosen: k => host.showSlide(k, 1)
        onSlideChanged: {
            host.record("follow(" + strip.slide + ")");
            layoutsPopup.follow(strip.slide);
        }
    }

    SlideLayoutsPopup {
        id: layoutsPopup
    }

    NewDocumentDialog {
        id: dialog

        onCreated: pickDesign => {
            if (pickDesign)
                host.record("designs");
        }
    }

    Connections {
        target: app.social

        function onSlideRequested(slide, count) {
            host.showSlide(slide, count);
        }
    }
}
