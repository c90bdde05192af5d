#pragma once

#include <QObject>

namespace brevo
{

class AppController;

// Turns the desktop's requests to open a file into project openings.
class FileOpenFilter : public QObject
{
  public:
    explicit FileOpenFilter(AppController* app) : m_app(app) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AppController* m_app;
};

} // namespace brevo
