/*
 * Loads the shared secret from a file and compares what clients give with it. read() opens the
 * file, judges the open descriptor, takes the text, cuts it to its first line and then tests
 * characters and length; a token comes out only when each test passed. matches() works on that
 * stored secret and changes nothing.
 */
#include "host/web/access_token.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::web {
namespace {

// A token is one line: a file much longer than that is not one.
constexpr std::size_t kMaxFileBytes = 4096;

base::Failure failure(const std::string& path, const std::string& why, int error = 0)
{
    return base::Failure{"--serve-token: " + path + ": " + why, error};
}

}  // namespace

base::Result<AccessToken> AccessToken::read(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return failure(path, std::strerror(error), error);
    }
    struct stat st {};
    std::string text;
    std::string problem;
    // Asked of the descriptor, not the path, so the mode tested is that of the very file read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = "other users may read or change it; make it yours alone (chmod 600)";
    } else {
        char buffer[kMaxFileBytes + 1];
        ssize_t got = 0;
        while (text.size() <= kMaxFileBytes && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        if (got < 0) {
            problem = std::strerror(errno);
        }
    }
    ::close(fd);
    if (!problem.empty()) {
        return failure(path, problem);
    }
    if (const std::size_t line_end = text.find('\n'); line_end != std::string::npos) {
        text.resize(line_end);
    }
    if (text.ends_with('\r')) {
        text.pop_back();
    }
    // Bytes from 0x80 up fail whether char is signed or not: negative they are below the space,
    // positive above '~'.
    if (std::any_of(text.begin(), text.end(), [](char c) { return c <= ' ' || c > '~'; })) {
        return failure(path, "the token may hold only printable ASCII, without spaces");
    }
    if (text.size() < kMinTokenLength) {
        return failure(path, "the token needs " + std::to_string(kMinTokenLength) +
                                 " characters or more (head -c 24 /dev/urandom | base64 makes one)");
    }
    return AccessToken(std::move(text));
}

bool AccessToken::matches(std::string_view given) const
{
    // Every character of the secret is looked at, whatever the first difference.
    unsigned difference = given.size() == secret_.size() ? 0U : 1U;
    // OR never clears a bit: one extra character after a correct secret leaves the 1 set by the
    // length test.
    for (std::size_t i = 0; i < secret_.size(); ++i) {
        const char other = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(secret_[i] ^ other);
    }
    return difference == 0;
}

}  // namespace host::web
