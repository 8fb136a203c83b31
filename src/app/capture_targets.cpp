#include "app/capture_targets.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

using machine::Target;
using machine::TargetKind;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

base::Failure exists(const std::string& shown)
{
    return {shown + " exists: not overwriting it (-y replaces it)", EEXIST};
}

base::Failure not_a_file(const std::string& shown, const Target& target)
{
    return {shown + ": " + target.what + ", not a file", 0};
}

base::Failure records_on_a_frame(const Options& options, const std::string& frame_file)
{
    return {options.metadata + ": that is where frames go (" + frame_file + "): the records need a file of their own",
            0};
}

const char* stream_name(TargetKind kind)
{
    switch (kind) {
    case TargetKind::standard_output:
        return "standard output";
    case TargetKind::fifo:
        return "a FIFO";
    default:
        return "the null device";
    }
}

// A name that stands for something the records may go to or the frames replace.
base::Result<Target> look(int dirfd, const std::string& name, const std::string& shown)
{
    base::Result<Target> target = machine::look_at_target(dirfd, name);
    if (!target) {
        return base::Failure{shown + ": " + target.error().reason, target.error().code};
    }
    return target;
}

// Where the record file's own name is: its folder (which file that is, when it is there)
// and its name in it.
struct RecordsPlace {
    bool found = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool in(const struct stat& folder) const { return found && device == folder.st_dev && inode == folder.st_ino; }
};

RecordsPlace place_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    RecordsPlace place;
    place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        place = {true, status.st_dev, status.st_ino, std::move(place.name)};
    }
    return place;
}

base::Result<Target> check_records(const Options& options)
{
    base::Result<Target> records = look(AT_FDCWD, options.metadata, options.metadata);
    if (!records) {
        return records;
    }
    if (records->kind == TargetKind::refused) {
        return not_a_file(options.metadata, *records);
    }
    if (records->kind == TargetKind::file && !options.overwrite) {
        return exists(options.metadata);
    }
    return records;
}

// The frames' files of a numbered series that are there already: refused without -y, and
// refused anyway when they are not files (a series writes files only) or when they are the
// record file. The folder is read once, rather than a look-up for each of a million names.
base::Result<void> check_series(const Options& options, const CapturePlan& plan, int folder,
                                const CaptureTargets& targets, const std::string& records_name)
{
    std::unique_ptr<DIR, DirCloser> listing(::opendir(plan.folder.c_str()));
    if (!listing) {
        return base::Failure{plan.folder + ": " + std::strerror(errno), errno};
    }
    const long last = options.start_number + (options.count - 1);
    auto in_the_run = [&](const std::string& name) {
        std::optional<long> number = plan.number_of(name);
        return number && *number >= options.start_number && *number <= last;
    };
    // By its name, there or not yet: the run would make it.
    if (!records_name.empty() && in_the_run(records_name)) {
        return records_on_a_frame(options, plan.shown_folder + records_name);
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!in_the_run(entry->d_name)) {
            continue;
        }
        const std::string shown = plan.shown_folder + entry->d_name;
        // Only a name that may be something else than a file, or that may be the record
        // file under another name, is looked at more closely.
        const bool plain_file = entry->d_type == DT_REG && entry->d_ino != targets.records.inode;
        if (!plain_file) {
            base::Result<Target> target = look(folder, entry->d_name, shown);
            if (!target) {
                return target.error();
            }
            if (target->kind == TargetKind::refused) {
                return not_a_file(shown, *target);
            }
            if (target->is_stream()) {
                return base::Failure{shown + ": " + stream_name(target->kind) +
                                     ", not a file: only a single -o name is written into it"};
            }
            if (target->same_file(targets.records)) {
                return records_on_a_frame(options, shown);
            }
        }
        if (!options.overwrite) {
            return exists(shown);
        }
    }
    if (errno != 0) {
        return base::Failure{plan.folder + ": " + std::strerror(errno), errno};
    }
    return {};
}

}  // namespace

base::Result<CaptureTargets> check_targets(const Options& options, const CapturePlan& plan)
{
    CaptureTargets targets;
    if (!options.metadata.empty()) {
        base::Result<Target> records = check_records(options);
        if (!records) {
            return records.error();
        }
        targets.records = *records;
        // Frame and records in one stream would be neither; the null device takes both.
        if (plan.to_stdout && records->kind == TargetKind::standard_output) {
            return records_on_a_frame(options, "standard output");
        }
    }
    if (plan.to_stdout) {
        return targets;
    }
    const int folder = ::open(plan.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return base::Failure{plan.folder + ": no such folder (folders are never created)", error};
        }
        return base::Failure{plan.shown_name(options.start_number) + ": " + std::strerror(error), error};
    }
    struct stat folder_status {};
    ::fstat(folder, &folder_status);
    // The record file's name when it is in the frames' folder, however that was written.
    RecordsPlace records_place = place_of(options.metadata);
    const std::string records_name =
        !options.metadata.empty() && records_place.in(folder_status) ? std::move(records_place.name) : std::string();
    base::Result<void> checked;
    if (!plan.name.numbered) {
        const std::string& name = plan.name.before;
        const std::string shown = plan.shown_name(options.start_number);
        base::Result<Target> single = look(folder, name, shown);
        if (!single) {
            checked = single.error();
        } else if (single->kind == TargetKind::refused) {
            checked = not_a_file(shown, *single);
        } else if (records_name == name ||
                   (single->kind != TargetKind::null_device && single->same_file(targets.records))) {
            checked = records_on_a_frame(options, shown);
        } else if (single->kind == TargetKind::file && !options.overwrite) {
            checked = exists(shown);
        } else {
            targets.single = *single;
        }
    } else {
        checked = check_series(options, plan, folder, targets, records_name);
    }
    ::close(folder);
    if (!checked) {
        return checked.error();
    }
    return targets;
}

}  // namespace app
