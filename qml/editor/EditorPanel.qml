import QtQuick
import Brevolinta

// Stand-in for the right-hand adjustment panel: the members the page, its
// canvas and its keys read, write and call.
Rectangle {
    id: panel

    property string tat: ""
    property bool picking: false
    property bool maskPicking: false
    property string pickKind: "object"
    property string pickOp: "add"
    property bool angleTool: false
    readonly property bool brushInHand: false
    property real brushSize: 0.05
    property real brushFeather: 0.5
    property real brushFlow: 1.0
    property real brushDensity: 1.0
    property real brushSmooth: 0.2
    property bool brushAuto: false
    property bool maskErase: false
    property string removeMode: "ai"
    property string cloneSide: "right"
    property real cropAspect: 0
    property string cropGuide: "thirds"
    property int cropGuideFlip: 0
    property var readout: ({})

    signal syncRequested

    function goToPanel(direction) {
    }

    function nextCropGuide() {
        const guides = ["thirds", "grid", "diagonal", "triangle", "golden", "spiral", "centre", "none"];
        cropGuide = guides[(guides.indexOf(cropGuide) + 1) % guides.length];
    }

    function nudgeSelect(direction) {
    }

    function nudgeValue(direction, big) {
    }

    function startMask(kind) {
        picking = false;
        app.editor.tool = "mask";
        app.editor.addMask(kind);
    }

    function swapCropOrientation() {
    }

    function toggleWhiteBalancePicker() {
        app.editor.tool = "none";
        picking = !picking;
    }

    color: Theme.edPanel

    Connections {
        target: app.editor
        ignoreUnknownSignals: true

        function onToolChanged() {
            if (app.editor.tool !== "none")
                panel.tat = "";
            if (app.editor.tool !== "crop")
                panel.angleTool = false;
        }
    }
}
