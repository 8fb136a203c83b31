// Every file FFmpeg's libraries read for one source, opened by us under one policy: the
// source itself, kept open for the source's life, and any file a demuxer opens on its
// behalf (through the container's io_open), each held to the same rule and to bounds.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;

namespace media {

// What one source may open. A local file source opens its file, and a demuxer may open
// regular files in the file's own folder (or below it), a few at a time and a few per pass.
// A source of another kind (a stream at a URL, say) is a policy of its own.
struct OpenPolicy {
    std::string top;               // the file the operator named
    std::filesystem::path within;  // where nested files must be; empty: nowhere
    int max_depth = 2;             // nested files open at once (each level keeps its parent open)
    int max_opens = 16;            // nested opens per pass through the source
    bool lists_of_files = false;   // playlists and concatenation lists (HLS, concat, DASH, IMF)

    static OpenPolicy local_file(const std::string& path);

    // The local path a demuxer's URL stands for when the policy lets it be opened, by its
    // name alone (no file is looked at); otherwise why not.
    base::Result<std::string> nested_path(const std::string& url) const;
};

class SourceIo {
public:
    explicit SourceIo(OpenPolicy policy) : policy_(std::move(policy)) {}
    ~SourceIo();
    SourceIo(const SourceIo&) = delete;
    SourceIo& operator=(const SourceIo&) = delete;

    const OpenPolicy& policy() const { return policy_; }

    // The source's own file, opened once without waiting (a FIFO put in its place never
    // blocks) and checked to be a regular file; later calls go back to its first byte, so
    // that a source starts again without opening anything by name.
    base::Result<AVIOContext*> open_top();

    // Routes the container's own opens through this object; a new pass starts counting.
    void attach(AVFormatContext& container);

    // Why the last nested open was refused, empty when none was.
    const std::string& refusal() const { return refusal_; }

    // Opens and closes nested files for a container attached to a SourceIo.
    static int io_open(AVFormatContext* container, AVIOContext** pb, const char* url, int flags,
                       AVDictionary** options);
    static int io_close(AVFormatContext* container, AVIOContext* pb);

private:
    int open_nested(AVIOContext** pb, const char* url, int flags);

    OpenPolicy policy_;
    AVIOContext* top_ = nullptr;
    int open_now_ = 0;
    int opened_ = 0;
    std::string refusal_;
};

// A regular file opened for reading without waiting on it, or why not ("not a regular file").
base::Result<int> open_regular_file(const std::string& path);

}  // namespace media
