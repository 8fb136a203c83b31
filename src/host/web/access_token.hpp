// The secret every request must carry when the server listens beyond loopback: read once
// from a file of the user's own (never from the command line, where ps shows it), and
// compared in constant time.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace host::web {

// Fewer characters than this are too easily guessed by a client that may try as often as
// it likes.
inline constexpr std::size_t kMinTokenLength = 16;

class AccessToken {
public:
    // The file's first line. Refused: a file others may read or write (anyone who can read
    // it can watch; ssh refuses a private key on the same grounds), one that is not a
    // regular file, and a token that is short or holds anything but printable ASCII.
    static base::Result<AccessToken> read(const std::string& path);

    // Whether `given` is the token; the time taken depends on the token's length only.
    bool matches(std::string_view given) const;

private:
    explicit AccessToken(std::string secret) : secret_(std::move(secret)) {}
    std::string secret_;
};

}  // namespace host::web
