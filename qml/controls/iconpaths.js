.pragma library

// The icons' path data on a 24-unit grid, one table that every Icon shares.
var paths = {
    "home": "M4 11 L12 4 L20 11 M6 10 V20 H18 V10",
    "library": "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z",
    "folder": "M3 6.5 A1.5 1.5 0 0 1 4.5 5 H9 L11 7 H19.5 A1.5 1.5 0 0 1 21 8.5 V17.5 A1.5 1.5 0 0 1 19.5 19 H4.5 A1.5 1.5 0 0 1 3 17.5 Z",
    "album": "M12 6.5 C10 5 7 4.5 3 5 V18.5 C7 18 10 18.5 12 20 C14 18.5 17 18 21 18.5 V5 C17 4.5 14 5 12 6.5 Z M12 6.5 V20",
    "sliders": "M4 6 H7 M11 6 H20 M7 6 A2 2 0 1 0 11 6 A2 2 0 1 0 7 6 M4 12 H13 M17 12 H20 M13 12 A2 2 0 1 0 17 12 A2 2 0 1 0 13 12 M4 18 H5 M9 18 H20 M5 18 A2 2 0 1 0 9 18 A2 2 0 1 0 5 18",
    "collage": "M4 4 H20 V20 H4 Z M13 4 V20 M4 11 H13 M13 14 H20",
    "carousel": "M7 5 H17 V19 H7 Z M3 7 V17 M21 7 V17",
    "template": "M4 4 H20 V11 H4 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z",
    "history": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 M12 7 V12 L15.5 14",
    "settings": "M12 3 L19.8 7.5 V16.5 L12 21 L4.2 16.5 V7.5 Z M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9",
    "sun": "M12 8 A4 4 0 1 0 12 16 A4 4 0 1 0 12 8 M12 2.5 V4.5 M12 19.5 V21.5 M2.5 12 H4.5 M19.5 12 H21.5 M5.3 5.3 L6.7 6.7 M17.3 17.3 L18.7 18.7 M5.3 18.7 L6.7 17.3 M17.3 6.7 L18.7 5.3",
    "moon": "M19.5 14.5 A8 8 0 1 1 9.5 4.5 A6.5 6.5 0 0 0 19.5 14.5 Z",
    "plus": "M12 5 V19 M5 12 H19",
    "import": "M12 4 V15 M7.5 10.5 L12 15 L16.5 10.5 M4 15 V19 H20 V15",
    "check": "M5 12 L10 17 L19 7",
    "search": "M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 M15.2 15.2 L20 20",
    "trash": "M4 7 H20 M9.5 7 V4.5 H14.5 V7 M6 7 L7 20 H17 L18 7 M10 11 V16 M14 11 V16",
    "copy": "M9 9 H20 V20 H9 Z M15 9 V4 H4 V15 H9",
    "sidebar": "M3 5 H21 V19 H3 Z M9 5 V19",
    "warning": "M12 4 L21 20 H3 Z M12 10 V14 M12 17 V17.4",
    "close": "M6 6 L18 18 M18 6 L6 18",
    "reveal": "M11 5 H5 V19 H19 V13 M14 4 H20 V10 M20 4 L11 13",
    "shield": "M12 3 L19.5 6 V11.5 C19.5 16 16.5 19.5 12 21 C7.5 19.5 4.5 16 4.5 11.5 V6 Z",
    "photo": "M3 5 H21 V19 H3 Z M3 16 L8.5 10.5 L13 15 L15.5 12.5 L21 18 M16 7.5 A1.5 1.5 0 1 0 16 10.5 A1.5 1.5 0 1 0 16 7.5",
    "info": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 M12 11 V16.5 M12 7.8 V8.2",
    "star": "M12 3.5 L14.6 9 L20.5 9.7 L16.2 13.8 L17.3 19.7 L12 16.8 L6.7 19.7 L7.8 13.8 L3.5 9.7 L9.4 9 Z",
    "flag": "M5 21 V4 M5 4 H17 L14.5 8.5 L17 13 H5",
    "rotateRight": "M20 12 A8 8 0 1 1 12 4 C14.3 4 16.4 5 18 6.6 L20 8.5 M20 4 V8.5 H15.5",
    "rotateLeft": "M4 12 A8 8 0 1 0 12 4 C9.7 4 7.6 5 6 6.6 L4 8.5 M4 4 V8.5 H8.5",
    "undo": "M9 14 L4 9 L9 4 M4 9 H14.5 A5.5 5.5 0 0 1 14.5 20 H11",
    "redo": "M15 14 L20 9 L15 4 M20 9 H9.5 A5.5 5.5 0 0 0 9.5 20 H13",
    "tag": "M3 4 V12.5 L11.5 21 L21 11.5 L12.5 3 H4 A1 1 0 0 0 3 4 Z M7.5 7.3 V7.7",
    "bin": "M3 5 H21 V9 H3 Z M5 9 V19 H19 V9 M10 13 H14",
    "left": "M15 5 L8 12 L15 19",
    "right": "M9 5 L16 12 L9 19",
    "sortAsc": "M12 20 V4 M6 10 L12 4 L18 10",
    "sortDesc": "M12 4 V20 M6 14 L12 20 L18 14",
    "link": "M9.5 8 H7 A4 4 0 0 0 7 16 H9.5 M14.5 8 H17 A4 4 0 0 1 17 16 H14.5 M8 12 H16",
    "cropTool": "M6 2 V18 H22 M2 6 H18 V22",
    "healTool": "M4 20 H20 M8 17 L4 13 L12 5 L19 12 L14 17 Z M8 9 L15 16",
    "maskTool": "M12 4 A8 8 0 1 0 12 20 A8 8 0 1 0 12 4",
    "dropper": "M3 21 L4.5 19.5 M4.5 19.5 V17 L12.5 9 M4.5 19.5 H7 L15 11.5 M11 7.5 L16.5 13 M13.8 9.7 L17.6 5.9 A2 2 0 0 1 20.4 8.7 L16.6 12.5",
    "sparkle": "M12 3 C12.6 8.5 15.5 11.4 21 12 C15.5 12.6 12.6 15.5 12 21 C11.4 15.5 8.5 12.6 3 12 C8.5 11.4 11.4 8.5 12 3 Z",
    "person": "M12 4 A4 4 0 1 0 12 12 A4 4 0 1 0 12 4 M4.5 20.5 C5.5 16.5 8.5 14.5 12 14.5 C15.5 14.5 18.5 16.5 19.5 20.5",
    "beforeAfter": "M3 5 H10 V19 H3 Z M14 5 H21 V19 H14 Z M12 3 V21",
    "more": "M5 12 H5.01 M12 12 H12.01 M19 12 H19.01",
    "panelBottom": "M3 5 H21 V19 H3 Z M3 14 H21",
    "panelRight": "M3 5 H21 V19 H3 Z M15 5 V19",
    "cursor": "M5.5 3 V18.5 L9.5 14.8 L12.2 21 L14.8 19.9 L12.1 13.8 L17.5 13.5 Z",
    "hand": "M7 14 V8.5 A1.5 1.5 0 0 1 10 8.5 V12 M10 11.5 V5.5 A1.5 1.5 0 0 1 13 5.5 V11.5 M13 11.5 V6.5 A1.5 1.5 0 0 1 16 6.5 V12 M16 12 V9.5 A1.5 1.5 0 0 1 19 9.5 V15 C19 18.5 16.5 21 13 21 H12 C10 21 8.7 20.2 7.5 19 L4.2 15.3 A1.5 1.5 0 0 1 6.4 13.3 L7 14"
};

function pathFor(name) {
    return Object.prototype.hasOwnProperty.call(paths, name) ? paths[name] : "";
}

// A colour as the icon provider's ids spell it: rrggbb, or aarrggbb when
// see-through.
function hex(color) {
    return String(Qt.color(color)).slice(1);
}

// The icon provider's id of one look of an icon; empty when it would show
// nothing. The line width goes in grid units, so that it is `stroke` px
// after scaling.
function iconId(name, size, stroke, color, filled) {
    const data = pathFor(name);
    if (data === "" || size <= 0 || Qt.color(color).a === 0)
        return "";
    return (stroke * 24 / size) + "/" + hex(color) + "/" + (filled ? 1 : 0) + "/" + data.replace(/ /g, "_");
}

// The icon provider's address of one look of an icon; empty when it would
// show nothing.
function address(name, size, stroke, color, filled) {
    const id = iconId(name, size, stroke, color, filled);
    return id === "" ? "" : "image://icon/" + id;
}

// The icon provider's address of a rounded badge of w × h px with its border
// inside its edge and `count` icons of `size` px over it, the first at x, y and
// each next `step` px to the right; `icon` is an icon id.
function badge(w, h, radius, fill, border, borderWidth, count, step, size, x, y, icon) {
    return "image://icon/badge/" + w + "x" + h + "/" + radius + "/" + hex(fill) + "/" + hex(border) + "/" + borderWidth + "/" + count + "/" + step + "/" + size + "/" + x + "/" + y + "/" + icon;
}
