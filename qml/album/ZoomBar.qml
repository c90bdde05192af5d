import QtQuick
import Brevolinta

// The quiet pill under the canvas while the view can zoom: stepping through
// the carousel's slides, zoom out and in, the size against the exported
// pixels, and Fit. It moves the view only, never the document.
Rectangle {
    id: bar

    objectName: "zoomBar"

    // The spread canvas whose view the bar drives.
    property Item canvas: null
    // The carousel's slide strip, which holds the chosen slide.
    property Item strip: null
    property bool carousel: false
    // The pointer is over the canvas area.
    property bool areaHovered: false
    readonly property bool zoomHover: barHover.hovered
    readonly property int slides: carousel && app.social.current && app.social.current.slides > 0 ? app.social.current.slides : 0
    readonly property int slide: strip ? strip.slide : 0

    function showSlide(k: int) {
        strip.slide = k;
        canvas.showSlide(k, 1);
    }

    implicitWidth: zoomRow.implicitWidth + 16
    implicitHeight: 38
    radius: height / 2
    color: Qt.rgba(0.09, 0.09, 0.10, 0.72)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.16)
    opacity: areaHovered || zoomHover ? 1 : 0.72

    Behavior on opacity {
        NumberAnimation {
            duration: Theme.durationMedium
        }
    }

    HoverHandler {
        id: barHover
    }

    component Separator: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 18
        color: Qt.rgba(1, 1, 1, 0.18)
    }

    Row {
        id: zoomRow

        objectName: "zoomRow"
        anchors.centerIn: parent
        spacing: 2

        GlassTool {
            objectName: "previousSlide"
            visible: bar.slides > 1
            enabled: bar.slide > 0
            iconName: "left"
            tip: "Previous slide"
            onClicked: bar.showSlide(bar.slide - 1)
        }

        GlassLabel {
            objectName: "slideNumber"
            visible: bar.slides > 1
            text: (bar.slide + 1) + " / " + bar.slides
            tip: "Zoom to this slide"
            onClicked: bar.canvas.showSlide(bar.slide, 1)
        }

        GlassTool {
            objectName: "nextSlide"
            visible: bar.slides > 1
            enabled: bar.slide < bar.slides - 1
            iconName: "right"
            tip: "Next slide"
            onClicked: bar.showSlide(bar.slide + 1)
        }

        Separator {
            visible: bar.slides > 1
        }

        // The thresholds sit just inside the canvas's limits of 0.25 and 16,
        // so the button greys once the last press has been clamped to them.
        GlassLabel {
            objectName: "zoomOut"
            enabled: bar.canvas !== null && bar.canvas.zoom > 0.26
            text: "−"
            tip: "Zoom out (Ctrl+−)"
            onClicked: bar.canvas.zoomBy(0.8)
        }

        GlassLabel {
            objectName: "zoomPercent"
            text: (bar.canvas ? Math.round(bar.canvas.scalePercent) : 100) + "%"
            tip: "Click for actual pixels (100%)"
            onClicked: bar.canvas.zoomToPercent(100)
        }

        GlassLabel {
            objectName: "zoomIn"
            enabled: bar.canvas !== null && bar.canvas.zoom < 15.9
            text: "+"
            tip: "Zoom in (Ctrl++)"
            onClicked: bar.canvas.zoomBy(1.25)
        }

        Separator {}

        GlassLabel {
            objectName: "zoomFit"
            on: bar.canvas !== null && bar.canvas.zoom === 1
            text: "Fit"
            tip: "Fit everything in the window (Ctrl+0)"
            onClicked: bar.canvas.resetView()
        }
    }
}
