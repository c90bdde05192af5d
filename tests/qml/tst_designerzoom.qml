import QtQuick
import QtTest
import Brevolinta
import BrevoTest

// The designer's view controls: the zoom bar and pinch of free editing and the
// carousel, and the wheel and round buttons that step spreads in the fixed album.
Item {
    id: root

    width: 1400
    height: 900

    AppStandIn {
        id: app
    }

    // A real album for the rows that need the canvas to zoom.
    LiveAlbumRig {
        id: rig
    }

    // Narrow enough that one slide of the album fills more of the view than the whole.
    Item {
        id: narrow

        width: 700
        height: 900
    }

    Component {
        id: pageComponent

        AlbumPage {
            anchors.fill: parent
        }
    }

    TestCase {
        id: test

        property var page: null

        name: "DesignerZoom"
        when: windowShown

        function init() {
            app.reset();
        }

        function makePage(props, parent) {
            page = createTemporaryObject(pageComponent, parent || root, props);
            verify(page);
            return page;
        }

        function part(name) {
            return findChild(page, name);
        }

        // The canvas area once the page's split views have laid it out.
        function area() {
            const holder = part("canvasHolder");
            tryVerify(() => holder.width > 400 && holder.height >= 200, Waits.limit, "the canvas area is laid out");
            return holder;
        }

        // A page in free editing whose canvas views the real album.
        function zoomingPage() {
            makePage({ freeEdit: true });
            const canvas = part("canvas");
            canvas.controller = rig.album;
            canvas.resetView();
            compare(canvas.zoom, 1);
            area();
            return canvas;
        }

        function test_controlsFollowTheLock_data() {
            return [
                { tag: "fixed album", props: {}, bar: false, navigation: true },
                { tag: "free editing", props: { freeEdit: true }, bar: true, navigation: false },
                { tag: "carousel", kind: "carousel", props: { mode: "carousel" }, bar: true, navigation: false },
                { tag: "free editing without an album", noAlbum: true, props: { freeEdit: true }, bar: false, navigation: false }
            ];
        }

        function test_controlsFollowTheLock(data) {
            app.social.kind = data.kind || "";
            app.album.hasAlbum = !data.noAlbum;
            makePage(data.props);
            const holder = area();
            const bar = part("zoomBar");
            compare(bar.visible, data.bar);
            compare(part("pinch").enabled, !page.locked);
            compare(part("spreadNavigation") !== null, data.navigation);
            compare(part("spreadWheel") !== null, data.navigation);
            if (data.bar) {
                compare(bar.y + bar.height, holder.height - 14);
                verify(Math.abs(bar.x + bar.width / 2 - holder.width / 2) <= 0.5, "centred");
                compare(bar.height, 38);
            }
            if (page.mode !== "album")
                return;
            // Either way the lock goes, the controls follow.
            page.freeEdit = !page.freeEdit;
            compare(bar.visible, !data.bar && !data.noAlbum);
            tryCompare(part("spreadNavigationLoader"), "status", data.navigation ? Loader.Null : Loader.Ready, Waits.limit);
            compare(part("pinch").enabled, !page.locked);
        }

        function test_zoomButtonsStopAtTheLimits_data() {
            return [
                { tag: "out", button: "zoomOut", factor: 0.8, limit: 0.25, presses: 7 },
                { tag: "in", button: "zoomIn", factor: 1.25, limit: 16, presses: 13 }
            ];
        }

        function test_zoomButtonsStopAtTheLimits(data) {
            const canvas = zoomingPage();
            const button = part(data.button);
            for (let i = 1; i <= data.presses; ++i) {
                verify(button.enabled, "live before press " + i);
                mouseClick(button);
                const free = Math.pow(data.factor, i);
                const expected = data.factor < 1 ? Math.max(data.limit, free) : Math.min(data.limit, free);
                verify(Math.abs(canvas.zoom - expected) < 1e-9, "press " + i + ": " + canvas.zoom + " for " + expected);
            }
            compare(canvas.zoom, data.limit);
            verify(!button.enabled);
            compare(button.opacity, 0.35);
        }

        function test_fitIsChosenOnlyAtTheWholeView() {
            const canvas = zoomingPage();
            const fit = part("zoomFit");
            verify(fit.on);
            mouseClick(part("zoomIn"));
            verify(!fit.on);
            mouseClick(part("zoomOut"));
            compare(canvas.zoom, 1);
            verify(fit.on);
            mouseClick(part("zoomIn"));
            mouseClick(part("zoomIn"));
            mouseClick(fit);
            compare(canvas.zoom, 1);
            verify(fit.on);
        }

        function test_percentShowsActualPixels() {
            const canvas = zoomingPage();
            const label = part("zoomPercent");
            verify(label.text !== "100%", label.text);
            mouseClick(label);
            verify(Math.abs(canvas.scalePercent - 100) < 1e-6, canvas.scalePercent);
            compare(label.text, "100%");
        }

        function test_pinchFollowsTheFingers() {
            const canvas = zoomingPage();
            const pinch = part("pinch");
            const x = canvas.width * 0.4;
            const y = canvas.height * 0.45;
            const under = canvas.toSpread(x, y);
            pinch.follow(1.5, x, y);
            pinch.follow(2, x, y);
            verify(Math.abs(canvas.zoom - 2) < 1e-9, canvas.zoom);
            const now = canvas.toSpread(x, y);
            verify(Math.abs(now.x - under.x) < 1e-6 && Math.abs(now.y - under.y) < 1e-6, "the point between the fingers stays put");
            pinch.follow(1, x, y);
            verify(Math.abs(canvas.zoom - 1) < 1e-9, canvas.zoom);
        }

        function test_slideControls_data() {
            return [
                { tag: "third of five", slides: 5, slide: 2, shown: true, label: "3 / 5", previous: true, next: true },
                { tag: "first of five", slides: 5, slide: 0, shown: true, label: "1 / 5", previous: false, next: true },
                { tag: "last of five", slides: 5, slide: 4, shown: true, label: "5 / 5", previous: true, next: false },
                { tag: "single post", slides: 1, slide: 0, shown: false }
            ];
        }

        function test_slideControls(data) {
            app.social.kind = "carousel";
            app.social.current = { slides: data.slides };
            makePage({ mode: "carousel", browserOpen: false }, narrow);
            const canvas = part("canvas");
            canvas.controller = rig.album;
            const strip = part("strip");
            strip.slide = data.slide;
            area();
            const previous = part("previousSlide");
            const label = part("slideNumber");
            const next = part("nextSlide");
            compare(label.visible, data.shown);
            compare(previous.visible, data.shown);
            compare(next.visible, data.shown);
            if (!data.shown)
                return;
            compare(label.text, data.label);
            compare(previous.enabled, data.previous);
            compare(next.enabled, data.next);
            // Each arrow chooses the neighbouring slide and zooms in on it.
            const arrow = data.previous ? previous : next;
            const to = data.slide + (data.previous ? -1 : 1);
            mouseClick(arrow);
            compare(strip.slide, to);
            verify(canvas.zoom > 1, "zoomed to the slide");
            canvas.resetView();
            mouseClick(label);
            compare(strip.slide, to);
            verify(canvas.zoom > 1, "zoomed to the slide again");
        }

        function test_wheelStepsSpreads_data() {
            const down = [0, -120];
            const up = [0, 120];
            return [
                { tag: "one notch", from: 1, turns: [down], to: 1 },
                { tag: "two notches down", from: 1, turns: [down, down], to: 2 },
                { tag: "two notches up", from: 1, turns: [up, up], to: 0 },
                { tag: "four notches down", from: 0, turns: [down, down, down, down], to: 2 },
                { tag: "held at the last", from: 2, turns: [down, down], to: 2 },
                { tag: "held at the first", from: 0, turns: [up, up], to: 0 },
                { tag: "turning back cancels", from: 1, turns: [down, up, down], to: 1 },
                { tag: "touch pad deltas add up", from: 1, turns: [[0, -80], [0, -80], [0, -80]], to: 2 },
                { tag: "sideways", from: 1, turns: [[-240, 30]], to: 2 },
                { tag: "with Shift", from: 1, turns: [down, down], modifiers: Qt.ShiftModifier, to: 1 },
                { tag: "with Ctrl", from: 1, turns: [down, down], modifiers: Qt.ControlModifier, to: 1 }
            ];
        }

        function test_wheelStepsSpreads(data) {
            app.album.currentSpread = data.from;
            makePage({});
            const holder = area();
            for (const turn of data.turns)
                mouseWheel(holder, holder.width / 2, holder.height / 2, turn[0], turn[1], Qt.NoButton, data.modifiers || Qt.NoModifier);
            compare(app.album.currentSpread, data.to);
        }

        function test_spreadButtons_data() {
            return [
                { tag: "first spread", spreads: 3, current: 0, hover: true, previous: false, next: true },
                { tag: "middle spread", spreads: 3, current: 1, hover: true, previous: true, next: true },
                { tag: "last spread", spreads: 3, current: 2, hover: true, previous: true, next: false },
                { tag: "one spread", spreads: 1, current: 0, hover: true, previous: false, next: false },
                { tag: "pointer elsewhere", spreads: 3, current: 1, hover: false, previous: false, next: false }
            ];
        }

        function test_spreadButtons(data) {
            app.album.spreadCount = data.spreads;
            app.album.currentSpread = data.current;
            makePage({});
            const holder = area();
            if (data.hover)
                mouseMove(holder, holder.width / 2, holder.height / 2);
            else
                mouseMove(page, page.width - 2, page.height - 2);
            const previous = part("previousSpread");
            const next = part("nextSpread");
            tryCompare(previous, "visible", data.previous, Waits.limit);
            tryCompare(next, "visible", data.next, Waits.limit);
            const middle = holder.curY + holder.spreadH / 2;
            for (const button of [previous, next]) {
                compare(button.width, 40);
                compare(button.height, 40);
                verify(button.round);
                compare(button.y, middle - 20);
            }
            compare(previous.x, 14);
            compare(next.x, holder.width - 54);
            compare(previous.tip, "Previous spread (Page Up)");
            compare(next.tip, "Next spread (Page Down)");
            const shown = data.next ? next : data.previous ? previous : null;
            if (!shown)
                return;
            mouseClick(shown);
            compare(app.album.currentSpread, data.current + (shown === next ? 1 : -1));
        }
    }
}
