#pragma once

#include <QQuickStyle>
#include <QQuickWindow>

namespace brevo
{

// How the program's windows draw text: from the font's hinted glyphs at the
// size shown. At interface sizes that is crisper than the scalable default,
// cheaper for a software rasteriser to draw every frame, and cheaper to
// prepare the first time a glyph shows. The canvases draw their own text;
// a text item that is turned asks for the scalable kind itself, and the
// popups' brief scale-in leaves their glyphs as they are. Set before the
// first window is made.
inline void useProgramText()
{
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

// The controls' style and the text, for the program and for whatever shows
// its windows the way it does.
inline void useProgramLook()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    useProgramText();
}

} // namespace brevo
