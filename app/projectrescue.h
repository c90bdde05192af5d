#pragma once

#include "foundation.h"

#include <QString>

namespace brevo
{

class ProjectSession;

// Writes everything the session holds in memory into a new project file at
// path, without touching the session's own file: the way out when that file
// can no longer be written. The copy gets a new identity.
Status writeRescueCopy(const ProjectSession& session, const QString& path);

} // namespace brevo
