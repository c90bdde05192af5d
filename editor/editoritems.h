#pragma once

namespace brevo
{

// Makes the editor's items (PreviewItem, KeyState, StrokePreview) known to
// the interface's QML module; call before its engine loads anything.
void registerEditorItems();

} // namespace brevo
