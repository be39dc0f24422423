#pragma once
// Runs DDL scripts written for the isql tool: statements end with the
// terminator (";" unless changed by "SET TERM <new> <old>", which procedure
// and trigger bodies use), outside quotes and comments. COMMIT lines are
// skipped, since every statement is committed as it runs.

#include <string>
#include <vector>

class TSQLConnection;

std::vector<std::string> SplitSqlScript(const std::string& script);
// Runs each statement in a transaction of its own; the first failure raises
// EDatabaseError with the statement's first line and the engine's message.
void RunSqlScript(TSQLConnection& conn, const std::string& script);
// Runs the *.sql files of a folder in name order.
void RunSqlFolder(TSQLConnection& conn, const std::string& folder);
