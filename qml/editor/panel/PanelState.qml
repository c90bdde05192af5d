import QtQuick

// The editor panel's view state, shared by its sections, the tool sections,
// the page and the picture layers, with the panel's mirrors of the editor
// controller. Typed, so the sections' reads and writes are checked.
QtObject {
    property bool picking: false
    readonly property var nudgeOrder: ["temperature", "tint", "exposure", "contrast", "highlights", "shadows", "whites", "blacks", "texture", "clarity", "dehaze", "vibrance", "saturation"]
    property string nudgeName: ""
    // Filled by the rows themselves; read only by the slider keys, so it
    // never announces a change.
    property var sliders: ({})
    property string tat: ""
    property bool histogramOpen: true
    property string histogramMode: "rgb"
    property var readout: ({})
    property string panelTitle: ""
    property bool angleTool: false
    property real cropAspect: 0
    property string cropGuide: "thirds"
    property int cropGuideFlip: 0
    readonly property var cropGuides: [
        { id: "thirds", label: "Thirds" },
        { id: "grid", label: "Grid" },
        { id: "diagonal", label: "Diagonal" },
        { id: "triangle", label: "Triangle" },
        { id: "golden", label: "Golden" },
        { id: "spiral", label: "Spiral" },
        { id: "centre", label: "Centre" },
        { id: "none", label: "None" }
    ]
    property real brushSize: 0.05
    property real brushFeather: 0.5
    property bool maskErase: false
    property string removeMode: "ai"
    property string cloneSide: "right"
    property bool maskPicking: false
    property string pickOp: "add"
    property bool moreMaskSliders: false
    readonly property bool brushInHand: (tool === "remove" && !maskPicking)
        || (tool === "mask" && !maskPicking && activeMaskData !== null && activeMaskData.editKind === "brush")
    property real brushFlow: 1.0
    property real brushDensity: 1.0
    property bool brushAuto: false
    property real brushSmooth: 0.2
    property string pickKind: "object"

    // Mirrors of the editor controller.
    readonly property var v: app.editor.values ?? ({})
    readonly property bool on: app.editor.hasPhoto === true
    readonly property string tool: app.editor.tool ?? "none"
    // Each develop setting's slider range and neutral value, read once from
    // the engine's settings table.
    readonly property var scalarRanges: app.editor.scalarRanges()
    readonly property var maskList: app.editor.masking.masks ?? []
    readonly property var activeMaskData: {
        const index = app.editor.masking.activeMask ?? -1;
        return index >= 0 && index < maskList.length ? maskList[index] : null;
    }

    function swapCropOrientation() {
        if (!on || !(cropAspect > 0))
            return;
        cropAspect = 1 / cropAspect;
        app.editor.setCropAspect(cropAspect);
        app.editor.commit("Crop");
    }
    function toggleWhiteBalancePicker() {
        app.editor.tool = "none";
        picking = !picking;
    }
    function nudgeSelect(direction) {
        if (!on)
            return;
        const count = nudgeOrder.length;
        const index = nudgeOrder.indexOf(nudgeName);
        if (index < 0)
            nudgeName = direction > 0 ? nudgeOrder[0] : nudgeOrder[count - 1];
        else
            nudgeName = nudgeOrder[(index + direction + count) % count];
    }
    function nudgeValue(direction, big) {
        if (!on)
            return;
        if (nudgeName === "")
            nudgeSelect(1);
        const row = sliders[nudgeName];
        if (!row)
            return;
        const step = row.step * (big ? 5 : 1);
        const next = Math.max(row.from, Math.min(row.to, row.value + direction * step));
        // One decimal more than the row shows keeps float noise out of the value.
        const scale = Math.pow(10, row.decimals + 1);
        app.editor.setValue(nudgeName, Math.floor(next * scale + 0.5) / scale);
        app.editor.commit(row.title);
    }
    function toggleTat(target) {
        if (tat === target) {
            tat = "";
            return;
        }
        app.editor.tool = "none";
        picking = false;
        maskPicking = false;
        tat = target;
    }
    function nextCropGuide() {
        const index = cropGuides.findIndex(g => g.id === cropGuide);
        cropGuide = index < 0 ? cropGuides[0].id : cropGuides[(index + 1) % cropGuides.length].id;
    }
    // The range and neutral value of a develop setting; a name the table does
    // not hold, as while a row is being made, gets the slider's own.
    function rangeOf(name) {
        return scalarRanges[name] ?? { from: -100, to: 100, neutral: 0 };
    }
}
