import QtQuick

// Stands in for the auto-build controller: every option it shows, the counts
// and groups the test sets, and each call and write in `log`, in order.
QtObject {
    property var styles: [
        { name: "Classic", description: "Calm pages, one to four photographs." },
        { name: "Story", description: "Large openers, then busier pages." }
    ]
    property string style: "Classic"
    property int spreads: 0
    property int photoCount: 0
    property string source: "view"
    property string grouping: "time"
    property int gapMinutes: 20
    property string diversity: "balanced"
    property bool skipRejected: true
    property bool skipDuplicates: false
    property bool splitMonochrome: false
    property bool replace: true
    property var preview: ({})
    property var timeline: []
    property bool running: false
    property int progressDone: 0
    property int progressTotal: 0
    property string phase: "looking"
    property string considers: "shape and orientation, capture time"
    property string ignores: "faces"
    property var log: []

    signal built(int spreads)

    function record(entry) {
        log = log.concat([entry]);
    }

    onStyleChanged: record("style=" + style)
    onSpreadsChanged: record("spreads=" + spreads)
    onPhotoCountChanged: record("photoCount=" + photoCount)
    onSourceChanged: record("source=" + source)
    onGroupingChanged: record("grouping=" + grouping)
    onGapMinutesChanged: record("gapMinutes=" + gapMinutes)
    onDiversityChanged: record("diversity=" + diversity)
    onSkipRejectedChanged: record("skipRejected=" + skipRejected)
    onSkipDuplicatesChanged: record("skipDuplicates=" + skipDuplicates)
    onSplitMonochromeChanged: record("splitMonochrome=" + splitMonochrome)
    onReplaceChanged: record("replace=" + replace)

    function refresh() {
        record("refresh()");
    }

    function toggleCut(id) {
        record("toggleCut(" + id + ")");
    }

    function clearCuts() {
        record("clearCuts()");
    }

    function build() {
        record("build()");
    }

    function cancel() {
        record("cancel()");
    }

    function shuffleSpread() {
        record("shuffleSpread()");
        return true;
    }
}
