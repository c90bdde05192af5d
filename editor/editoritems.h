#pragma once

namespace brevo
{

// Makes the editor's items (PreviewItem, KeyState) known to the interface's
// QML module; call before its engine loads anything.
void registerEditorItems();

} // namespace brevo
