#pragma once
// The program's two trace logs and the line appender under them. Every
// layer writes them (the connection layer notes the transactions it finds
// left open), so they sit below all of them; the shell's utilities unit
// offers them to its callers as before.

#include <string>

// Appends "[DD/MM/YYYY - hh:mm:ss]: msg" to "<program folder><program
// name>.Log" when that file already exists (creating it switches the log on).
// Never raises.
void GravaLogTXT(const std::string& msg);
// Appends "[DD/MM/YYYY - hh:mm:ss:zzz]: msg" to "<program folder>Debug.txt"
// when that file already exists. Raises EInOutError when the existing file
// cannot be opened or written.
void DebugTXT(const std::string& msg);

// Appends one line to a file in a single write, so that concurrent writers'
// lines stay whole. With mayCreate false a missing file (or folder) is not an
// error: the line is simply not written, and the result is false. A file
// that cannot be opened or written raises EInOutError.
bool AppendLine(const std::string& path, const std::string& line, bool mayCreate);
