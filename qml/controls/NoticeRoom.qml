import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Brevolinta

// The room of the notices above a page. No control moves under the pointer
// when a notice comes or goes (a double-click on Dismiss would land on what
// moved up, a click on the toolbar on what moved down):
// - a notice that comes while the pointer is on the page below shows at once
//   over the page's top, and takes its room once the pointer is on a notice
//   or away from the page;
// - a notice that goes leaves its place blank, taking clicks, while the
//   pointer is on it or rests on the page below; once the pointer moves on
//   the page or leaves, the room takes the notices' height, so no empty
//   room stays above a page being worked on.
Item {
    id: room

    // The hover handler of the page the room stands in: what of its target
    // lies from the room's top down is what the room's height moves.
    property HoverHandler pageHover: null
    // The pointer is over what the room's height moves.
    property bool belowHovered: pageHover !== null && pageHover.hovered
                                && pageHover.point.scenePosition.y - parentTop() >= startsAt
    // Where the room begins in its parent. A column leaves an item of no
    // height where it last stood: there the room begins after what precedes it.
    readonly property real startsAt: {
        if (!(parent instanceof Column))
            return y;
        const items = parent.children;
        let at = parent.topPadding;
        for (let i = 0; i < items.length && items[i] !== room; ++i) {
            if (items[i].visible && items[i].width > 0 && items[i].height > 0)
                at = items[i].y + items[i].height + parent.spacing;
        }
        return at;
    }
    // The gap above the first notice, kept only while one shows, and the
    // gaps between notices, as a column's spacing would be.
    property real gapAbove: 0
    property real spacing: 0
    // Growing moves nothing under the pointer where the room ends what
    // scrolls above it, or opens below what was just clicked: there only
    // shrinking waits (a view slides back to keep its end in place).
    property bool growsAtOnce: false
    default property alias notices: column.data
    // Over the notices, over the page or over a place a notice left.
    readonly property bool held: cover.hovered || belowHovered
    // A shrink waits while the pointer rests where it was on the page below
    // when the room began to wait: its next move there ends the wait.
    property bool resting: false
    property point restingAt: Qt.point(-1, -1)
    readonly property point pointerAt: pageHover !== null ? pageHover.point.scenePosition : Qt.point(-1, -1)
    // Summed here rather than read from the column, which lays out only at
    // the next frame.
    readonly property real wanted: {
        let sum = 0;
        let shown = 0;
        for (let i = 0; i < column.children.length; ++i) {
            const notice = column.children[i];
            if (notice.visible && notice.height > 0) {
                sum += notice.height;
                ++shown;
            }
        }
        return shown > 0 ? gapAbove + sum + (shown - 1) * spacing : 0;
    }
    // The height the layout gives the room.
    property real given: 0
    // How far down the room's place reaches on screen, over the page when
    // the notices want more than they are given.
    property real reach: 0
    // Until the window first shows, nothing is under the pointer to move.
    property bool shown: false
    // The colour of a place a notice left: the host's background.
    property color blank: Theme.panel

    // Where the room's parent begins in the scene, summed up the tree (no
    // item there is scaled or turned) rather than mapped, so that a binding
    // on it follows each of them moving: a still pointer brings no new point
    // when a layout moves the room under it, and after a scroll only at the
    // next frame.
    function parentTop() {
        let top = 0;
        for (let up = parent; up; up = up.parent)
            top += up.y;
        return top;
    }

    function follow() {
        if (!shown) {
            takeNow();
            return;
        }
        // Growing moves the page below: not while the pointer is on it
        // (rather than on a notice that lies over it).
        if (wanted > given && (growsAtOnce || !(belowHovered && !cover.hovered)))
            given = wanted;
        // Shrinking moves the page up to where the pointer is: not while it
        // is on a place a notice left or rests on the page below.
        if (wanted < given && !cover.hovered) {
            if (!belowHovered) {
                given = wanted;
            } else if (!resting) {
                resting = true;
                restingAt = pointerAt;
            }
        }
        if (wanted >= given || !belowHovered)
            resting = false;
        // A place a notice left stays under the pointer, blank.
        reach = cover.hovered ? Math.max(reach, wanted, given) : Math.max(wanted, given);
    }

    // Where everything moves anyway (another page, chrome shown or hidden).
    function takeNow() {
        given = wanted;
        reach = wanted;
        resting = false;
    }

    Layout.fillWidth: true
    // Given outright: a layout takes an item's height for a zero implicit one.
    Layout.preferredHeight: given
    implicitHeight: given
    // Drawn over the page when the notices reach past their room.
    z: 2
    onWantedChanged: follow()
    onHeldChanged: follow()
    onPointerAtChanged: {
        if (!resting || (pointerAt.x === restingAt.x && pointerAt.y === restingAt.y))
            return;
        resting = false;
        if (!cover.hovered)
            given = Math.min(given, wanted);
        follow();
    }
    // A page coming into view moves everything anyway.
    onVisibleChanged: takeNow()
    Component.onCompleted: takeNow()

    Connections {
        target: room.Window.window
        enabled: !room.shown

        function onFrameSwapped() {
            room.shown = true;
        }
    }

    Item {
        id: cover

        readonly property alias hovered: coverHover.hovered

        objectName: "noticeCover"
        width: room.width
        height: room.reach
        clip: true

        HoverHandler {
            id: coverHover

            onHoveredChanged: room.follow()
        }

        // Blank where a notice went: the click meant for it goes nowhere.
        Rectangle {
            objectName: "noticeLeftPlace"
            y: room.wanted
            width: parent.width
            height: Math.max(0, room.reach - room.wanted)
            visible: height > 0
            color: room.blank

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
        }

        // Notices that lie over the page hide what is under them.
        Rectangle {
            y: room.given
            width: parent.width
            height: Math.max(0, room.wanted - room.given)
            visible: height > 0
            color: room.blank
        }

        Column {
            id: column

            y: room.gapAbove
            width: room.width
            spacing: room.spacing
        }

        // Where notices lie over the page, a line parts them from it.
        Rectangle {
            y: room.wanted - height
            width: parent.width
            height: 1
            visible: room.wanted > room.given
            color: Theme.line
        }
    }
}
