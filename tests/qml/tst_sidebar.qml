import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 400
    height: 700

    Component {
        id: navComponent

        NavItem {
            iconName: "sliders"
            label: "Photo Editor"
            unavailableReason: "open a project first"
        }
    }

    Component {
        id: sidebarComponent

        Sidebar {
            height: 700
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "Sidebar"
        when: windowShown

        function init() {
            mouseMove(root, 390, 690);
            spy.clear();
        }

        function cleanup() {
            Theme.dark = true;
        }

        function test_navItemTooltip_data() {
            return [
                { tag: "open, available", collapsed: false, available: true, shown: false, text: "Photo Editor" },
                { tag: "collapsed, available", collapsed: true, available: true, shown: true, text: "Photo Editor" },
                { tag: "open, unavailable", collapsed: false, available: false, shown: true, text: "Photo Editor — open a project first" },
                { tag: "collapsed, unavailable", collapsed: true, available: false, shown: true, text: "Photo Editor — open a project first" }
            ];
        }

        function test_navItemTooltip(data) {
            const item = createTemporaryObject(navComponent, root, { collapsed: data.collapsed, available: data.available });
            compare(item.implicitWidth, data.collapsed ? 40 : 196);
            compare(item.implicitHeight, 34);
            compare(item.ToolTip.text, data.text);
            compare(item.ToolTip.delay, 400);
            verify(!item.ToolTip.visible);
            mouseMove(item, item.width / 2, item.height / 2);
            tryCompare(item.ToolTip, "visible", data.shown, Waits.limit);
            if (data.shown) {
                tryCompare(item.ToolTip.toolTip, "visible", true, Waits.limit);
                compare(item.ToolTip.toolTip.text, data.text);
            }
            mouseMove(root, 390, 690);
            tryCompare(item.ToolTip, "visible", false, Waits.limit);
        }

        function test_navItemDimmingAndTaps_data() {
            return [{ tag: "available", available: true, opacity: 1, taps: 1 }, { tag: "unavailable", available: false, opacity: 0.38, taps: 0 }];
        }

        function test_navItemDimmingAndTaps(data) {
            const item = createTemporaryObject(navComponent, root, { available: data.available });
            compare(findChild(item, "navContent").opacity, data.opacity);
            spy.target = item;
            spy.signalName = "triggered";
            mouseClick(item);
            compare(spy.count, data.taps);
        }

        function test_navItemBackground() {
            const item = createTemporaryObject(navComponent, root, {});
            const background = findChild(item, "navBackground");
            compare(background.border.width, 0);
            tryCompare(background, "color", Qt.rgba(0, 0, 0, 0), Waits.limit);
            mouseMove(item, 20, 10);
            tryCompare(background, "color", Theme.hover, Waits.limit);
            item.selected = true;
            compare(background.border.width, 1);
            const tint = alpha => Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, alpha);
            tryCompare(background, "color", tint(0.14), Waits.limit);
            compare(background.border.color, tint(0.28));
            Theme.dark = false;
            tryCompare(background, "color", tint(0.12), Waits.limit);
            item.selected = false;
            item.available = false;
            tryCompare(background, "color", Qt.rgba(0, 0, 0, 0), Waits.limit);
        }

        function test_placesWithoutProject_data() {
            return [
                { tag: "home", page: "home", available: true },
                { tag: "library", page: "library", available: false },
                { tag: "editor", page: "editor", available: false },
                { tag: "album", page: "album", available: false },
                { tag: "social", page: "social", available: false },
                { tag: "templates", page: "templates", available: true },
                { tag: "history", page: "history", available: false },
                { tag: "projects", page: "projects", available: true },
                { tag: "settings", page: "settings", available: true }
            ];
        }

        function test_placesWithoutProject(data) {
            const sidebar = createTemporaryObject(sidebarComponent, root, {});
            spy.target = sidebar;
            spy.signalName = "navigate";
            const place = findChild(sidebar, "nav_" + data.page);
            compare(place.available, data.available);
            compare(findChild(place, "navContent").opacity, data.available ? 1 : 0.38);
            mouseClick(place);
            compare(spy.count, data.available ? 1 : 0);
            sidebar.hasProject = true;
            verify(place.available);
            mouseClick(place);
            compare(spy.count, data.available ? 2 : 1);
            compare(spy.signalArguments[spy.count - 1][0], data.page);
        }

        function test_table() {
            const sidebar = createTemporaryObject(sidebarComponent, root, {});
            compare(sidebar.built.map(p => p.page).join(), "home,library,editor,album,social,templates,history,projects");
            compare(sidebar.built.map(p => p.icon).join(), "home,library,sliders,album,carousel,template,history,folder");
            compare(sidebar.built.map(p => p.label).join(), "Home,Library,Photo Editor,Album,Carousel,Templates,Export History,Projects");
            compare(findChild(sidebar, "nav_editor").ToolTip.text, "Photo Editor — open a project first");
        }

        function test_selection_data() {
            return [
                { tag: "carousel marks social", current: "carousel", selected: "social" },
                { tag: "social", current: "social", selected: "social" },
                { tag: "settings", current: "settings", selected: "settings" },
                { tag: "home", current: "home", selected: "home" },
                { tag: "unknown", current: "nowhere", selected: "" }
            ];
        }

        function test_selection(data) {
            const sidebar = createTemporaryObject(sidebarComponent, root, { current: data.current, hasProject: true });
            for (const page of ["home", "library", "editor", "album", "social", "templates", "history", "projects", "settings"])
                compare(findChild(sidebar, "nav_" + page).selected, page === data.selected, page);
            if (data.selected === "")
                return;
            spy.target = sidebar;
            spy.signalName = "navigate";
            mouseClick(findChild(sidebar, "nav_" + data.selected));
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], data.selected);
        }

        function test_collapse() {
            const sidebar = createTemporaryObject(sidebarComponent, root, {});
            compare(sidebar.width, 212);
            const logo = findChild(sidebar, "sidebarLogo");
            compare(logo.x, 6);
            sidebar.collapsed = true;
            tryCompare(sidebar, "width", 56, Waits.limit);
            verify(findChild(sidebar, "nav_home").collapsed);
            compare(logo.x + logo.width / 2, (56 - 16) / 2);
            sidebar.collapsed = false;
            tryCompare(sidebar, "width", 212, Waits.limit);
        }
    }
}
