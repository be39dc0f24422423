#pragma once
// Files, folders and the program's own location.

#include <string>
#include <vector>

inline constexpr char PathDelim = '/';

// The program's folder (its INI file, databases, logs and documents) with a
// trailing separator: the executable's folder, unless the "--folder"
// start-up option (or a test) points it elsewhere.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);  // "" = folder of the executable
// The executable's file name without its extension ("KIVOSat").
std::string ProgramName();
void SetProgramName(const std::string& name);  // "" = real name
// Full path of the executable.
std::string ProgramPath();
// Folder of the executable with a trailing separator: where the program's
// own files (its report templates) are installed beside it. Tests that run
// the program inside another executable point it at the program's build
// folder.
std::string ExecutableFolder();
void SetExecutableFolder(const std::string& folder);  // "" = the executable's own
// The folders that may hold a file of the program's own, in the order they
// are looked in: the executable's folder, the shared-data folder of an
// installed program ("<prefix>/share/kivosat/" for "<prefix>/bin/"), then
// the program's folder when "--folder" put it elsewhere (a file there
// serves an installation whose program lacks it). Each with a trailing
// separator, none twice.
std::vector<std::string> ProgramFileFolders();
// The first of the folders that holds the file (folder + name); "" when none does.
std::string FindFileInFolders(const std::vector<std::string>& folders, const std::string& name);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);  // false on failure
// The same, raising "Não foi possível criar a pasta <path>: <why>" when the
// folder cannot be made (a file of that name included).
void CriarPasta(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
std::string ExtractFilePath(const std::string& path);  // with trailing separator
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);  // ".txt"
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
// Joins folder and name with one separator.
std::string PathCombine(const std::string& folder, const std::string& name);
// A file name with no folder part, no "..", no separator and no NUL.
bool IsPlainFileName(const std::string& name);

// Whole file as bytes; raise EInOutError.
std::string ReadFileBytes(const std::string& path);
// Replaces the file as a whole: the bytes go to a temporary file beside it,
// reach the disk, and the temporary file is renamed over the old one, so a
// crash leaves the old file or the new one, never a truncated one. The file
// keeps the permissions it had; a new one gets mode (subject to the umask
// when mode is the default).
void WriteFileBytes(const std::string& path, const std::string& bytes, int mode = 0666);
// The temporary file a WriteFileBytes of a killed process left beside its
// target: "<name>.tmp<pid>-<n>", decimal pid and counter. Answers the pid
// (0 for any other name).
int WriteTemporaryOwner(const std::string& fileName);
// Removes the temporary files of WriteFileBytes left in the folder (and,
// with recursive, in its subfolders; symbolic links are not followed) by a
// process that no longer runs: never one of this process or of a process
// alive, which may be writing it right now. Only regular files of exactly
// that name shape go. Answers the removed paths, relative to the folder
// (none when it does not exist).
std::vector<std::string> RemoveOrphanedWriteTemporaries(const std::string& folder, bool recursive);
void AppendFileBytes(const std::string& path, const std::string& bytes);

// Wildcard match of a file name against a DOS-style mask ("*.xml", "IntPos.*",
// "?"), case-insensitive as on the system's file system.
bool MatchesMask(const std::string& name, const std::string& mask);

struct TFileEntry {
    std::string name;  // without folder
    bool isDirectory;
};
// Entries of a folder (without "." and ".."), in the order the file system
// gives them, matching the mask.
std::vector<TFileEntry> ListFolder(const std::string& folder, const std::string& mask = "*");
