#pragma once

#include "platform/db/uSqlConnection.h"

// Sets options the engine keeps in a database file itself: forced writes
// (every page written through to the disk at once) and, when pageBuffers is
// above 0, the pages of the file the engine caches while it is open. The
// account of settings must own the database; nobody else may have it open.
// The database is left closed.
void SetDatabaseFileOptions(const TSQLConnectionSettings& settings, bool forcedWrites, int pageBuffers = 0);
