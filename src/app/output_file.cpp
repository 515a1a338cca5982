#include "app/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/store/file_io.h"

namespace throng {

namespace fs = std::filesystem;

namespace {

std::string reason(int err) {
    return std::strerror(err);
}

// Where writing `file` lands: the path itself, or the end of the chain of links it starts
// (a dangling link names where the file is made). An error text when the chain can't be
// followed or something other than a regular file stands at its end.
struct Destination {
    fs::path target;
    std::optional<mode_t> mode; // of the regular file there; none when absent
    std::optional<std::string> problem;
};

Destination destinationOf(const fs::path& file) {
    Destination d;
    d.target = file;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(d.target.c_str(), &st) != 0) {
            if (errno != ENOENT) d.problem = reason(errno);
            return d;
        }
        if (S_ISREG(st.st_mode)) {
            d.mode = st.st_mode & 07777;
            return d;
        }
        if (!S_ISLNK(st.st_mode)) {
            d.problem = d.target == file
                            ? std::string(fileKindName(st.st_mode)) + " is there, not a regular file"
                            : "it links to " + d.target.string() + ", " + fileKindName(st.st_mode) +
                                  ", not a regular file";
            return d;
        }
        if (hops == 40) break;
        std::error_code ec;
        const fs::path next = fs::read_symlink(d.target, ec);
        if (ec) {
            d.problem = "the link can't be read (" + ec.message() + ")";
            return d;
        }
        d.target = next.is_absolute() ? next : d.target.parent_path() / next;
    }
    d.problem = "a link that can't be followed (" + reason(ELOOP) + ")";
    return d;
}

fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A file made fresh beside `target` under a name no one else uses; never opened through a
// link, since O_EXCL refuses any name that exists. -1 with errno set when none can be made.
int createTemp(const fs::path& target, fs::path& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folderOf(target) / (target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(counter++));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::optional<std::string> outputProblem(const fs::path& file) {
    const Destination d = destinationOf(file);
    if (d.problem) return d.problem;
    fs::path temp;
    const int fd = createTemp(d.target, temp);
    if (fd < 0) return "can't create a file in " + folderOf(d.target).string() + " (" + reason(errno) + ")";
    ::close(fd);
    ::unlink(temp.c_str());
    return std::nullopt;
}

std::optional<std::string> writeOutputFile(const fs::path& file, std::string_view text) {
    const Destination d = destinationOf(file);
    if (d.problem) return d.problem;
    fs::path temp;
    const int fd = createTemp(d.target, temp);
    if (fd < 0) return "can't create a file in " + folderOf(d.target).string() + " (" + reason(errno) + ")";
    if (d.mode) ::fchmod(fd, *d.mode);
    int err = writeAll(fd, text);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && std::rename(temp.c_str(), d.target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return reason(err);
    }
    syncFolder(folderOf(d.target)); // for a crash to come; the file is written either way
    return std::nullopt;
}

} // namespace throng
