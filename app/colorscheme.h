#pragma once

#include <QObject>

#include <memory>

namespace brevo
{

// Whether the desktop prefers a light or a dark interface.
class ColorScheme : public QObject
{
    Q_OBJECT

  public:
    using QObject::QObject;

    virtual bool isLight() const = 0;

  signals:
    void changed();
};

// Follows the desktop portal's appearance setting; without a portal, or when
// it states no preference, judges by the lightness of the window colour.
std::unique_ptr<ColorScheme> desktopColorScheme();

} // namespace brevo
