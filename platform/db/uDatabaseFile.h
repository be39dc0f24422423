#pragma once

#include "db/uSqlConnection.h"

// Turns the engine's forced writes (every page written through to the disk
// at once) of a database on or off. The account of settings must own the
// database; nobody else may have it open. The database is left closed.
void SetForcedWrites(const TSQLConnectionSettings& settings, bool forcedWrites);
