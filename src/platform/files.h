// Files shared with the host and kept for the user: owner-only permissions,
// and replacement that never leaves a half-written file behind (a temporary
// file in the same directory, flushed to disk, renamed over the old one).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

// A failed file operation with the system's error number, so that callers can
// tell a denied access or a missing file from other failures.
class FileError : public base::Error {
 public:
  FileError(std::string op, std::string path, int errnum);
  // A failure the system has no error number for ("not a regular file").
  FileError(std::string op, std::string path, int errnum, std::string reason);
  // For example "open /home/u/.velmora/config.json: permission denied".
  std::string Message() const override;
  const std::string& Op() const { return op_; }
  const std::string& Path() const { return path_; }
  int Errno() const { return errno_; }
  // The failure in words when the system has no error number for it.
  const std::string& Reason() const { return reason_; }

 private:
  std::string op_;
  std::string path_;
  int errno_;
  std::string reason_;
};

// An error number in words ("permission denied"), the same on every
// system; "error number N" for one without words of its own.
std::string ErrnoWords(int errnum);

// Access was denied (EACCES or EPERM).
bool IsPermissionError(const base::Err& err);
// The file or one of its directories does not exist.
bool IsNotExist(const base::Err& err);
// The file already exists (a create-only write found one).
bool IsExist(const base::Err& err);
// A bounded wait ran out (a lock another process held all along).
bool IsTimedOut(const base::Err& err);
// The path is a symbolic link where none is followed (FinalLink).
bool IsSymlink(const base::Err& err);

// Whether the path can be examined at all (file, directory or link).
bool PathExists(const std::string& path);

// Creates the directory and any missing parents, each with permission 0700
// whatever the umask. Succeeds when the directory already exists.
// Directories and files this program makes in a directory of another user
// (a run as root with a user's configuration home) are given to that user,
// here and in every other function that creates one, so that the user's own
// runs can still open them.
//
// home, in this and the functions below that take it, is the configuration
// home the path lies in (see CheckNoForeignLinks). When this process does
// not act as its owner, the path is reached from home one part at a time,
// each opened relative to the part before it without following a link,
// and a link is passed only when what was opened through it belongs to
// the owner. The file is then opened, made, renamed or locked relative to
// the directory descriptor so reached, never by its path again: a part
// swapped for a link after the walk cannot redirect it. A file read so
// must itself belong to the owner (judged by fstat on the descriptor read
// from). Empty, or a process that acts as the owner: no such rule.
base::Err MakeDirs(const std::string& dir, const std::string& home = {});

// Far above any file this program reads; a larger one is refused rather than
// read until memory runs out.
inline constexpr size_t kMaxFileSize = size_t{64} << 20;

// What a file operation does with a path whose last part is a symbolic link.
enum class FinalLink {
  kFollow,  // works on the file the link ends at; the link stays
  // Works on the name itself: a read of a link fails with an IsSymlink
  // error, a replace puts a file in the link's place, a move moves the link.
  // For the plug-in's own files, where a link planted by someone else must
  // not turn a save into a write somewhere else (a run as root, say).
  kNotFollowed,
};

// The whole content of a regular file of at most maxSize bytes. Anything
// else (a pipe, a device, a directory, a larger file) is an error that says
// so, and is never waited on or read.
base::Result<std::string> ReadFile(const std::string& path, size_t maxSize = kMaxFileSize,
                                   FinalLink link = FinalLink::kFollow, const std::string& home = {});

// Checks, without opening it, that the path names a regular file (links
// followed) of at most maxSize bytes. For files that a library opens and
// reads on its own: a pipe or a device would hold it forever, an endless or
// huge file for as long as it reads. Errors are FileErrors: IsNotExist when
// nothing is there, else "not a regular file" or "larger than N bytes".
base::Err CheckRegularFile(const std::string& path, size_t maxSize);

// Whether the path names a character device (links followed): a terminal,
// or a device such as /dev/null. Writing to one never waits for a reader.
bool IsCharacterDevice(const std::string& path);

// Whether the path names the null device (links followed): reads end at
// once, writes go nowhere. Containers often mount it over files they empty.
bool IsNullDevice(const std::string& path);

// Checks that the path names a directory (links followed): IsNotExist when
// nothing is there, else "not a directory".
base::Err CheckDirectory(const std::string& path);

// The file a chain of symbolic links ends at; the path itself when it is not
// a link. The end need not exist.
std::string ResolveSymlinks(const std::string& path);

// When the file's content last changed (links followed); none when it
// cannot be examined.
std::optional<std::chrono::system_clock::time_point> ModifiedAt(const std::string& path);

// Whether this process could store the file at the path (links followed):
// the file, when it exists, is writable, on a file system that takes writes,
// or else its directory takes a new file. For a save that must not be found
// impossible after something that cannot be undone (a refresh token spent).
// With home (see MakeDirs) a save that the home's rule would refuse (a link
// kept at the path whose end lies in a directory of someone else's) is
// found impossible here already.
base::Err CheckWritable(const std::string& path, const std::string& home = {});

// A run whose user does not own the configuration home (root with a user's
// HOME) must not be led by that owner's links to files of someone else.
// Checks each part of path below home, opened one at a time without
// following links relative to the part before it: a link is allowed only
// when what it leads to belongs to the owner of home. Nothing to check when
// this process acts as that owner, or path is not below home. Parts that do
// not exist end the check. The error names the part and says why.
// The check alone leaves the path to be walked again; the functions that
// take a home (MakeDirs, ReadFile, WriteFileAtomic, RenameNoReplace,
// FileLock::Acquire) hold to the same rule without that gap.
base::Err CheckNoForeignLinks(const std::string& home, const std::string& path);

// For tests only: called by every function given a home this process does
// not own, once the directory of its file has been reached and before
// anything in it is opened, made, renamed or locked, so that a test can
// swap a part of the path for a link at exactly that moment. Empty: none.
void SetReachedHookForTesting(std::function<void()> hook);

enum class WriteMode {
  kReplace,     // replace the file if it exists
  kCreateOnly,  // fail with an IsExist error if it exists
};

// Writes the content to the file at once: a temporary file in the same
// directory is written, flushed to disk and renamed over the target. A new
// file gets permission 0600; a replaced one keeps the owner, group and
// permission bits the file has right before the rename (a change made while
// the save was under way stands), and one this process may not write is
// refused as an in-place write would be. With FinalLink::kFollow a symlinked
// target is replaced at the end of the link, so the link itself stays; a
// link whose end is missing is an IsNotExist error and nothing is created.
// With kNotFollowed a link is replaced by the new file. Temporary files of the same name
// that a killed save left behind are removed first. Errors name the path
// given, never the temporary file.
//
// Others may change the file while its new content is made and synced (the
// host writes it in place, without a lock). recheck, when given, is asked
// right before the rename: nothing when the content written still stands,
// or the content to write instead, made from the file as it is now. The
// question is asked again after each sync; the last rebuild is renamed into
// place at once and synced after, so that neither a sync nor anything slower
// lies between the caller's last read and the rename. An error from recheck
// abandons the save.
//
// report, when given, says whether an in-place write is allowed (see
// SaveReport) and receives what the save did besides writing. With home
// (see MakeDirs) a link kept at the path is written through only to a
// directory that belongs to the home's owner.
struct SaveReport {
  // In: when no new file can be renamed over the old one (a directory this
  // user may not write, a file mounted on its own as a container gets it),
  // the file is rewritten in place instead, after the same recheck. That
  // write is not crash-safe: a crash in the middle leaves the file cut
  // short, which readers then wait for or refuse.
  bool allowInPlace = false;
  // Out: the file was rewritten in place.
  bool wroteInPlace = false;
  // Out: how often recheck gave a rebuild.
  int rebuilds = 0;
  // Out: the sync after the rename failed. The new content is in place and
  // the save counts as done; only its durability against a power loss is
  // in doubt.
  base::Err lateSync;
};
using Recheck = std::function<base::Result<std::optional<std::string>>()>;
base::Err WriteFileAtomic(const std::string& path, std::string_view content,
                          WriteMode mode = WriteMode::kReplace, const Recheck& recheck = {},
                          FinalLink link = FinalLink::kFollow, SaveReport* report = nullptr,
                          const std::string& home = {});

// Moves a file to a new name in the same file system, replacing nothing: fails
// with an IsExist error when the new name is taken. A link is moved itself.
// home: see MakeDirs.
base::Err RenameNoReplace(const std::string& from, const std::string& to, const std::string& home = {});

// For the system-specific halves of WriteFileAtomic: what each system does
// to the temporary file it holds open.
struct TempFileSteps {
  std::function<base::Err(std::string_view bytes)> write;  // after what is written so far
  std::function<base::Err()> truncate;                     // empties it; writing starts over
  std::function<base::Err()> sync;                         // to disk
};

// The part of WriteFileAtomic every system shares: writes the content to the
// temporary file and syncs it, then asks recheck (when given) and writes each
// rebuild in its place, as WriteFileAtomic describes. unsynced tells whether
// the last rebuild still waits for its sync, which then follows the rename;
// rebuilds, when given, counts the rebuilds.
base::Err WriteTempContent(std::string_view content, const Recheck& recheck, const TempFileSteps& steps,
                           bool& unsynced, int* rebuilds = nullptr);

}  // namespace platform
