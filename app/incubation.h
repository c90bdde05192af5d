#pragma once

class QQmlEngine;

namespace brevo
{

// Objects made asynchronously (a view's rows beyond the visible ones, the
// designs gallery's cards) are made a few milliseconds at a time between the
// window's other work, rather than in the window's own slices of most of a
// frame, which under the threaded render loop hold the interface that long.
// Call before the engine loads anything.
void makeObjectsInShortSlices(QQmlEngine* engine);

} // namespace brevo
