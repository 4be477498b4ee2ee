/*
 * Reads, writes, copies and measures files on top of POSIX descriptors. Calls that take UTF-16
 * paths go through ResolvePath first, while those taking a std::string use it as a file-system
 * path unchanged. Reading and copying both open their source through OpenRegularFile, so the type
 * check happens in one place, and both writers share WriteAll. Failures come back as return
 * values, and each function closes the descriptors it opened unless it hands them to the caller.
 */
#include "platform/sys/FileSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/sys/FilePath.h"

bool WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t length = bytes.size();
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // no progress would loop for ever
      return false;
    }
    data += n;
    length -= size_t(n);
  }
  return true;
}

// The temporary file sits in the target's folder because rename cannot cross file systems. For
// "/etc/x" it is "/etc/.x." plus six random characters; for a bare "x" the folder is ".".
int ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, bool flush) {
  if (path.empty()) return ENOENT;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  // fchmod sets the mode exactly, as the umask does not apply to it. The chain stops at the first
  // failure, so errno still belongs to that step.
  if (fchmod(fd, mode_t(mode)) != 0 || !WriteAll(fd, bytes) || (flush && fsync(fd) != 0)) err = errno;
  // close can report a late write error, so it must come before the rename; an earlier error is
  // kept.
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) unlink(temp.c_str());
  return err;
}

namespace {

// Reads `fd` to its end in chunks handed to `take` (false from it stops the
// reading); false when a read fails or `take` stopped it.
template <typename Take>
bool ReadChunks(int fd, Take&& take) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!take(buffer, size_t(n))) return false;
  }
}

// Serves both public overloads. When it fails after opening, `out` may hold part of the data.
template <typename Bytes>
bool ReadAll(const std::string& path, Bytes* out, uint64_t limit, int extraFlags) {
  const int fd = OpenRegularFile(path, extraFlags);
  if (fd < 0) return false;
  struct stat st {};
  // The limit is checked before the resize, so an oversized file costs no memory.
  bool ok = fstat(fd, &st) == 0 && uint64_t(st.st_size) <= limit;
  if (ok) {
    try {
      // The size known, the data are read straight into `out`, in one read
      // as a rule; what a file that grows meanwhile adds comes in chunks.
      out->resize(size_t(st.st_size));
      size_t got = 0;
      while (ok && got < out->size()) {
        const ssize_t n = read(fd, reinterpret_cast<char*>(out->data()) + got, out->size() - got);
        if (n == 0) break;
        if (n < 0 && errno != EINTR) ok = false;
        if (n > 0) got += size_t(n);
      }
      // A file that shrank since fstat ends early; this drops the unfilled tail.
      out->resize(got);
      if (ok)
        ok = ReadChunks(fd, [&](const char* data, size_t n) {
          // The file may grow while it is read: the limit holds all the same.
          if (uint64_t(out->size()) + n > limit) return false;
          out->insert(out->end(), data, data + n);
          return true;
        });
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  close(fd);
  return ok;
}

}  // namespace

int OpenRegularFile(const std::string& path, int extraFlags) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // errno is set after close, which could overwrite it. If fstat failed, st is still zeroed and
    // the answer is ENXIO.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    close(fd);
    errno = error;
    return -1;
  }
  // O_NONBLOCK was needed only to get past the open; callers expect ordinary blocking reads.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularFileStream(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns the descriptor, and fclose releases both.
  if (!f) close(fd);
  return f;
}

bool ReadRegularFile(const std::string& path, std::string* out, uint64_t limit, int extraFlags) {
  return ReadAll(path, out, limit, extraFlags);
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>* out, uint64_t limit, int extraFlags) {
  return ReadAll(path, out, limit, extraFlags);
}

// Follows links and does not check the type; `size` may be null to test only whether the status
// can be read.
bool GetFileSize(std::u16string_view path, uint64_t* size) {
  const NativePath native = ResolvePath(path);
  if (!native.ok) return false;
  struct stat st;
  if (stat(native.path.c_str(), &st) != 0) return false;
  if (size) *size = uint64_t(st.st_size);
  return true;
}

MakeFolderResult MakeFolder(std::u16string_view path) {
  const NativePath native = ResolvePath(path);
  if (!native.ok) return MakeFolderResult::Failed;
  if (mkdir(native.path.c_str(), 0777) == 0) return MakeFolderResult::Created;
  return errno == EEXIST ? MakeFolderResult::Exists : MakeFolderResult::Failed;
}

bool CopyFileNew(std::u16string_view source, std::u16string_view target) {
  const NativePath from = ResolvePath(source);
  const NativePath to = ResolvePath(target);
  if (!from.ok || !to.ok) return false;
  const int in = OpenRegularFile(from.path);
  if (in < 0) return false;
  // With O_EXCL an existing target makes the open fail, and the return comes before the unlink
  // below, so that file is never removed.
  const int out = open(to.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = ReadChunks(in, [&](const char* data, size_t n) { return WriteAll(out, std::string_view(data, n)); });
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) unlink(to.path.c_str());
  return ok;
}

WString RunningProgramPath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long result silently and adds no terminator. A result filling the whole buffer
  // may be cut, so it counts as failure.
  if (n <= 0 || size_t(n) >= path.size()) return WString();
  path.resize(size_t(n));
  return WString::FromUtf8(path);
}
