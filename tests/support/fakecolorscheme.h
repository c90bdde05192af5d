#pragma once

#include "colorscheme.h"

namespace brevo::test
{

// A desktop whose light or dark preference the test sets.
class FakeColorScheme final : public ColorScheme
{
  public:
    bool isLight() const override { return m_light; }
    void setLight(bool light)
    {
        m_light = light;
        emit changed();
    }

  private:
    bool m_light = false;
};

} // namespace brevo::test
