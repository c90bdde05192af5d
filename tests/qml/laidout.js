.pragma library

// Whether item and every item in it are laid out: none waits for the polish
// that a frame runs before it draws. The test case's isPolishScheduled is
// handed in.
function whole(isPolishScheduled, item) {
    if (isPolishScheduled(item))
        return false;
    const children = item.children;
    for (let i = 0; i < children.length; ++i) {
        if (!whole(isPolishScheduled, children[i]))
            return false;
    }
    return true;
}
