/*
 * Cuts the text of an SQL script into single statements and runs them one after another on a
 * connection. The splitter scans the text once, dropping comments, copying quoted text whole and
 * handing each finished statement to a local step that also obeys SET TERM. Running stops at the
 * first failure, and the statement's first line, then the file name, are put in front of the
 * engine's message on the way out.
 */
#include "platform/db/uSqlScript.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uSysUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A letter right after the word spoils the match: COMMIT matches, COMMITTED does not.
bool StartsWithWord(const std::string& s, const char* word)
{
    std::string t = UpperCase(Trim(s));
    std::string w = word;
    return t.compare(0, w.size(), w) == 0 && (t.size() == w.size() || t[w.size()] <= ' ');
}

}  // namespace

std::vector<std::string> SplitSqlScript(const std::string& script)
{
    std::vector<std::string> out;
    std::string term = ";";
    std::string cur;
    size_t i = 0, n = script.size();
    auto flush = [&]() {
        std::string stmt = Trim(cur);
        cur.clear();
        if (stmt.empty()) return;
        if (StartsWithWord(stmt, "SET TERM")) {
            // SET TERM <new> <old>: the first token after TERM becomes the terminator.
            std::istringstream in(stmt);
            std::string set, termWord, next;
            in >> set >> termWord >> next;
            // For "SET TERM ^ ;" the old terminator has already been cut off, so the text here is
            // "SET TERM ^" and next is "^".
            if (!next.empty()) term = next;
            return;
        }
        if (StartsWithWord(stmt, "COMMIT")) return;
        out.push_back(stmt);
    };
    while (i < n) {
        char c = script[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    // A doubled quote is an escaped one: 'it''s' stays one literal, so a
                    // terminator inside it cuts nothing.
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = std::min(n, j + 1);
            cur.append(script, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            size_t j = script.find('\n', i);
            // The line break itself is kept, so the words before and after the comment stay apart.
            i = j == std::string::npos ? n : j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            size_t j = script.find("*/", i + 2);
            i = j == std::string::npos ? n : j + 2;
        } else if (script.compare(i, term.size(), term) == 0) {
            // "SET TERM ^ ;" itself ends with the old terminator.
            i += term.size();
            flush();
        } else {
            cur += c;
            ++i;
        }
    }
    // Yields a last statement that has no terminator.
    flush();
    return out;
}

void RunSqlScript(TSQLConnection& conn, const std::string& script)
{
    for (const std::string& stmt : SplitSqlScript(script)) {
        try {
            conn.Execute(stmt);
        } catch (const Exception& e) {
            std::string first = stmt.substr(0, stmt.find('\n'));
            throw EDatabaseError(first + "\r\n" + e.Message());
        }
    }
}

void RunSqlFolder(TSQLConnection& conn, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".sql") files.push_back(e.path());
    // Directory order is unspecified. Names compare as text, so 10.sql runs before 2.sql.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            RunSqlScript(conn, ss.str());
        } catch (const Exception& e) {
            throw EDatabaseError(f.filename().string() + ": " + e.Message());
        }
    }
}
