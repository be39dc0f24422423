/*
 * Finds the program's folders, handles paths as text, and reads, writes and lists files through
 * POSIX calls. Folder and name overrides sit in globals under one mutex; while they are empty, the
 * answers derive from the running executable's path. WriteFileBytes replaces a file by way of a
 * temporary beside it, whose name records the writing process. RemoveOrphanedWriteTemporaries
 * later reads that name back to delete leftovers of processes that have ended, so both sides must
 * keep the same name format.
 */
#include "platform/uFiles.h"

#include "platform/uSysUtils.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the three strings below. It is not recursive, so no function may call another one that
// locks it while holding it.
std::mutex gProgramMutex;
std::string gProgramFolder;     // "" = folder of the executable
std::string gProgramName;       // "" = real name
std::string gExecutableFolder;  // "" = folder of the executable

std::string ErrorText(int err)
{
    char buf[256];
    // GNU strerror_r returns the message, which may not be buf
    return std::string(strerror_r(err, buf, sizeof buf));
}

}  // namespace

std::string ProgramPath()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return std::string(buf, size_t(n));
}

std::string ProgramFolder()
{
    {
        // The inner block releases the lock before ExecutableFolder takes the same mutex; holding
        // it across that call would deadlock.
        std::lock_guard<std::mutex> lock(gProgramMutex);
        if (!gProgramFolder.empty()) return gProgramFolder;
    }
    return ExecutableFolder();
}

void SetProgramFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gProgramMutex);
    // An empty folder stays empty to cancel the override; adding the delimiter would turn it into
    // "/", the root folder.
    gProgramFolder = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

std::string ExecutableFolder()
{
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        if (!gExecutableFolder.empty()) return gExecutableFolder;
    }
    return ExtractFilePath(ProgramPath());
}

void SetExecutableFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gProgramMutex);
    gExecutableFolder = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

// The order is a priority, since FindFileInFolders stops at the first hit: executable's folder,
// shared folder, then program folder.
std::vector<std::string> ProgramFileFolders()
{
    const std::string executavel = ExecutableFolder();
    std::vector<std::string> folders{executavel};
    // <prefix>/bin/ -> <prefix>/share/kivosat/
    const std::string semBarra = ExcludeTrailingPathDelimiter(executavel);
    // The trailing delimiter had to go first: the file name of "/usr/bin/" is empty, that of
    // "/usr/bin" is "bin", and its path part is "/usr/".
    if (ExtractFileName(semBarra) == "bin")
        folders.push_back(ExtractFilePath(semBarra) + "share" + PathDelim + "kivosat" + PathDelim);
    const std::string programa = ProgramFolder();
    bool repetida = false;
    // Without overrides the program folder is the executable's folder, which is already in the
    // list.
    for (const std::string& f : folders) repetida = repetida || f == programa;
    if (!repetida) folders.push_back(programa);
    return folders;
}

std::string FindFileInFolders(const std::vector<std::string>& folders, const std::string& name)
{
    for (const std::string& f : folders)
        if (FileExists(PathCombine(f, name))) return PathCombine(f, name);
    return "";
}

std::string ProgramName()
{
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        if (!gProgramName.empty()) return gProgramName;
    }
    return ChangeFileExt(ExtractFileName(ProgramPath()), "");
}

void SetProgramName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(gProgramMutex);
    gProgramName = name;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a folder is not a file here and a dangling link does not
    // exist.
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates missing parents first by calling itself: for "a/b/c" it makes "a", then "a/b", then
// "a/b/c". The recursion stops at an existing folder or when a relative path has no parent part
// left.
bool ForceDirectories(const std::string& path)
{
    std::string p = ExcludeTrailingPathDelimiter(path);
    if (p.empty()) return false;
    if (DirectoryExists(p)) return true;
    std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(p));
    if (!parent.empty() && parent != p && !ForceDirectories(parent)) return false;
    if (mkdir(p.c_str(), 0777) == 0) return true;
    // Another process may have created the folder since the test above; that counts as success,
    // but a file of that name does not.
    return errno == EEXIST && DirectoryExists(p);
}

void CriarPasta(const std::string& path)
{
    if (ForceDirectories(path)) return;
    // Saved at once, because the calls that build the message can change errno.
    const int erro = errno;
    throw Exception("Não foi possível criar a pasta " + path + ": " +
                    (FileExists(ExcludeTrailingPathDelimiter(path)) || erro == 0 || erro == EEXIST
                         ? std::string("um arquivo tem esse nome")
                         : std::string(std::strerror(erro))));
}

bool DeleteFile(const std::string& path) { return !path.empty() && unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to)
{
    // Like the system's own rename: an existing target is not replaced.
    struct stat st;
    // rename would silently replace an existing target, hence this test. lstat also sees a
    // dangling link as existing.
    if (lstat(to.c_str(), &st) == 0) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string ExtractFilePath(const std::string& path)
{
    size_t at = path.rfind(PathDelim);
    // The delimiter stays on the folder part, so path and file name joined again give the original
    // text.
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ExtractFileName(const std::string& path)
{
    size_t at = path.rfind(PathDelim);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind(PathDelim);
    // A dot before the last delimiter belongs to a folder: "/conf.d/hosts" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind(PathDelim);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    // Only the last extension changes: "a.tar.gz" with ".zip" becomes "a.tar.zip".
    return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == PathDelim) return path;
    // An empty path becomes "/", so callers for whom empty has a meaning test for it first.
    return path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    // Stops at one character, so the root "/" survives.
    std::string p = path;
    while (p.size() > 1 && p.back() == PathDelim) p.pop_back();
    return p;
}

std::string PathCombine(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    // Leading delimiters are dropped, so "/x.txt" combined with "/data" gives "/data/x.txt" and
    // not a doubled delimiter.
    size_t first = name.find_first_not_of(PathDelim);
    std::string rest = first == std::string::npos ? std::string() : name.substr(first);
    return IncludeTrailingPathDelimiter(folder) + rest;
}

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // Both slashes are refused on this platform too, and a zero byte would cut the name short in
    // system calls.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::string ReadFileBytes(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError("Cannot open file \"" + path + "\". " + ErrorText(errno));
    std::string out;
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before any data arrived; just try again.
            if (errno == EINTR) continue;
            int err = errno;
            close(fd);
            throw EInOutError("Cannot read file \"" + path + "\". " + ErrorText(err));
        }
        // Reading until 0 instead of trusting a file size also suits files that report size 0,
        // such as those under /proc.
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    close(fd);
    return out;
}

// Writes straight into the target, creating it when missing, so a failure midway leaves the part
// already written.
static void WriteAll(const std::string& path, const std::string& bytes, int flags)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) throw EInOutError("Cannot open file \"" + path + "\". " + ErrorText(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            close(fd);
            throw EInOutError("Cannot write file \"" + path + "\". " + ErrorText(err));
        }
        // write may take fewer bytes than asked; the loop goes on from where it stopped.
        done += size_t(n);
    }
    // Some file systems report a failed write only at close.
    if (close(fd) != 0) throw EInOutError("Cannot write file \"" + path + "\". " + ErrorText(errno));
}

// Writes a temporary in the target's own folder, flushes it and renames it over the target, so a
// reader opening the path gets the old contents or the new, not a mixture. The folder must
// therefore allow creating files. mode, reduced by the umask, applies only when the target is new.
void WriteFileBytes(const std::string& path, const std::string& bytes, int mode)
{
    struct stat antes;
    const bool existia = stat(path.c_str(), &antes) == 0;
    static std::atomic<unsigned> serie{0};
    // The process id separates processes and the counter separates calls within one, threads
    // included; O_EXCL below refuses a name already taken. WriteTemporaryOwner parses this form.
    const std::string temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serie.fetch_add(1));
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) throw EInOutError("Cannot open file \"" + path + "\". " + ErrorText(errno));
    // Ends by throwing, so nothing after a call to it runs. errno is kept first because close and
    // unlink may overwrite it.
    auto falha = [&](const char* what) {
        int err = errno;
        close(fd);
        unlink(temp.c_str());
        throw EInOutError(std::string(what) + " file \"" + path + "\". " + ErrorText(err));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            falha("Cannot write");
        }
        done += size_t(n);
    }
    // The rename puts a new file in place of the old one, so the old permission bits are copied
    // over; the mask drops the file type.
    if (existia && fchmod(fd, antes.st_mode & 07777) != 0) falha("Cannot write");
    // Flushed before the rename; otherwise a crash could leave the final name pointing at
    // incomplete contents.
    if (fsync(fd) != 0) falha("Cannot write");
    // falha is not used here because it would close again: Linux gives up the descriptor even when
    // close fails, and its number may already belong to another thread's file.
    if (close(fd) != 0) {
        int err = errno;
        unlink(temp.c_str());
        throw EInOutError("Cannot write file \"" + path + "\". " + ErrorText(err));
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(temp.c_str());
        throw EInOutError("Cannot write file \"" + path + "\". " + ErrorText(err));
    }
}
void AppendFileBytes(const std::string& path, const std::string& bytes) { WriteAll(path, bytes, O_APPEND); }

// Returns the writer's process id, or 0 when the name does not have the form: "nota.xml.tmp1234-7"
// gives 1234, "nota.tmp" gives 0.
int WriteTemporaryOwner(const std::string& fileName)
{
    // "<name>.tmp<pid>-<n>", as WriteFileBytes makes it.
    const size_t tmp = fileName.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0) return 0;
    const size_t hifen = fileName.find('-', tmp + 4);
    if (hifen == std::string::npos) return 0;
    auto digitos = [&](size_t de, size_t ate) {
        // Ten digits hold the largest 32-bit counter, 4294967295, and keep stoll from overflowing;
        // the process id's own range is tested below.
        if (de >= ate || ate - de > 10) return false;
        for (size_t i = de; i < ate; ++i)
            if (fileName[i] < '0' || fileName[i] > '9') return false;
        return true;
    };
    if (!digitos(tmp + 4, hifen) || !digitos(hifen + 1, fileName.size())) return 0;
    const long long pid = std::stoll(fileName.substr(tmp + 4, hifen - tmp - 4));
    return pid > 0 && pid <= 0x7fffffff ? int(pid) : 0;
}

namespace {

// Names are collected relative to root. A temporary is deleted only when kill with signal 0, which
// sends nothing, fails with ESRCH, meaning no such process. A failure for lack of permission means
// the process exists, so the file stays.
void RemoveOrphanedIn(const std::string& root, const std::string& relative, bool recursive,
                      std::vector<std::string>& removed)
{
    const std::string folder = relative.empty() ? root : PathCombine(root, relative);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Subfolders are visited after closedir, so one directory handle is open at a time however
    // deep the tree goes.
    std::vector<std::string> subfolders;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = PathCombine(folder, name);
        struct stat st;
        // lstat: a link is neither followed into nor removed.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive) subfolders.push_back(relative.empty() ? name : PathCombine(relative, name));
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const int pid = WriteTemporaryOwner(name);
        if (pid <= 0) continue;
        // Its writer still running may be writing it right now.
        if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        // Only files really deleted are reported; a failed unlink is passed over.
        if (unlink(path.c_str()) == 0) removed.push_back(relative.empty() ? name : PathCombine(relative, name));
    }
    closedir(dir);
    for (const std::string& s : subfolders) RemoveOrphanedIn(root, s, recursive, removed);
}

}  // namespace

std::vector<std::string> RemoveOrphanedWriteTemporaries(const std::string& folder, bool recursive)
{
    std::vector<std::string> removed;
    if (folder.empty()) return removed;
    const std::string root = ExcludeTrailingPathDelimiter(folder);
    RemoveOrphanedIn(root.empty() ? folder : root, "", recursive, removed);
    return removed;
}

namespace {

// Packs the bytes of one character into one value, so that "?" stands for a whole character. The
// value is not the code point: 0xC3 0x87 becomes 0xC387, which is enough to compare for equality.
char32_t NextChar(const std::string& s, size_t& i)
{
    unsigned char c = (unsigned char)s[i++];
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    char32_t cp = c;
    while (i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80) cp = (cp << 8) | (unsigned char)s[i++];
    return cp;
}

std::u32string Chars(const std::string& s)
{
    // Accented letters fold too, so that "AÇÃO.TXT" matches "ação.txt".
    std::string upper = AnsiUpperCase(s);
    std::u32string out;
    size_t i = 0;
    while (i < upper.size()) out += NextChar(upper, i);
    return out;
}

}  // namespace

// Walks name and mask together and remembers the last star; on a mismatch that star takes one more
// character and matching resumes after it. With "a.b.txt" and "*.txt" the first dot matches, "B"
// then fails against "T", and the star grows until it covers "a.b".
bool MatchesMask(const std::string& name, const std::string& mask)
{
    // "*.*" names every file, with or without an extension, as on the
    // system's file system.
    if (mask == "*" || mask == "*.*") return true;
    const std::u32string n = Chars(name), m = Chars(mask);
    size_t ni = 0, mi = 0, starM = std::u32string::npos, starN = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == U'?' || m[mi] == n[ni])) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m[mi] == U'*') {
            starM = mi++;
            starN = ni;
        } else if (starM != std::u32string::npos) {
            mi = starM + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == U'*') ++mi;
    // Once the name is used up only stars may remain: "ab" fits "ab*" but not "ab?".
    return mi == m.size();
}

// A folder that cannot be opened gives an empty list, just like an empty one. Entries come in the
// order the system returns them, unsorted, and the mask applies to folders too.
std::vector<TFileEntry> ListFolder(const std::string& folder, const std::string& mask)
{
    std::vector<TFileEntry> entries;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return entries;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!MatchesMask(name, mask)) continue;
        bool isDir;
        // The entry type usually spares a stat call. Links, and file systems that report no type,
        // need one, so a link to a folder is listed as a folder.
        if (e->d_type == DT_DIR) isDir = true;
        else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            isDir = DirectoryExists(PathCombine(folder, name));
        else
            isDir = false;
        entries.push_back({name, isDir});
    }
    closedir(dir);
    return entries;
}
